// POSIX side of the network platform layer (Linux, the BSDs, macOS).

#include "core/net/NetPlatform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// Handed to execve in spawnDetached so the spawned command sees this process's environment.
extern char** environ;

namespace qel::netsys {

namespace {

// Handle carries the descriptor number itself; this turns it back into an int for the system
// calls.
int fd(Handle socket) {
    return static_cast<int>(socket);
}

// Only the port is byte-swapped; the address is stored as it is, so it must already be in network
// order, as resolveIpv4 and receiveFrom produce it.
sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(endpoint.port);
    sa.sin_addr.s_addr = endpoint.address;
    return sa;
}

bool isExecutable(const char* path) {
    return ::access(path, X_OK) == 0;
}

} // namespace

// POSIX sockets need no library start-up, so this always succeeds and leaves nothing to clean up.
StartResult startLibrary() {
    return StartResult::Ok;
}

Handle openUdpSocket() {
    // SOCK_CLOEXEC keeps the socket from leaking into commands started through spawnDetached's
    // execve.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return s < 0 ? kInvalidHandle : static_cast<Handle>(s);
}

bool bindAnyPort(Handle socket) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port; localPort reads the chosen one back afterwards.
    local.sin_port = 0;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(fd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool makeNonBlocking(Handle socket) {
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd(socket), F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd(socket), F_SETFL, flags | O_NONBLOCK) == 0;
}

int closeSocket(Handle socket) {
    return ::close(fd(socket));
}

std::uint16_t localPort(Handle socket) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // On failure 0 is returned, which callers cannot tell apart from a socket with no port yet.
    if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        return 0;
    }
    return ntohs(sa.sin_port);
}

WaitResult waitReadable(Handle socket, std::chrono::milliseconds timeout) {
    pollfd p{};
    p.fd = fd(socket);
    p.events = POLLIN;
    // A negative timeout becomes 0, one immediate check, rather than reaching poll as -1, which
    // would wait forever.
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    const int r = ::poll(&p, 1, static_cast<int>(ms));
    if (r > 0) {
        return WaitResult::Readable;
    }
    if (r == 0) {
        return WaitResult::TimedOut;
    }
    // A signal during the wait gives EINTR, reported as Interrupted so the caller can check for a
    // cancel and wait again.
    return errno == EINTR ? WaitResult::Interrupted : WaitResult::Failed;
}

int sendTo(Handle socket, const std::uint8_t* data, std::size_t length, const Endpoint& to) {
    const sockaddr_in sa = toSockaddr(to);
    const ssize_t n =
        ::sendto(fd(socket), data, length, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return n < 0 ? -1 : static_cast<int>(n);
}

int receiveFrom(Handle socket, std::uint8_t* area, std::size_t capacity, Endpoint& from) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t n = 0;
    // Interrupted receives are retried at once; a non-blocking socket with nothing queued ends the
    // loop with EAGAIN.
    do {
        n = ::recvfrom(fd(socket), area, capacity, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : -1;
    }
    from.address = sa.sin_addr.s_addr;
    from.port = ntohs(sa.sin_port);
    // A datagram longer than capacity is cut and its extra bytes dropped; n is then capacity.
    return static_cast<int>(n);
}

std::uint32_t resolveIpv4(const std::string& hostText) {
    in_addr a{};
    if (::inet_pton(AF_INET, hostText.c_str(), &a) == 1) {
        return a.s_addr;
    }
    // An empty string is refused before getaddrinfo sees it.
    if (hostText.empty()) {
        return kNoAddress;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(hostText.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return kNoAddress;
    }
    std::uint32_t result = kNoAddress;
    // The first IPv4 entry wins; the list is freed on every path after a successful lookup.
    for (const addrinfo* i = list; i != nullptr; i = i->ai_next) {
        if (i->ai_family == AF_INET && i->ai_addr != nullptr) {
            sockaddr_in sa{};
            std::memcpy(&sa, i->ai_addr, sizeof sa);
            result = sa.sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(list);
    return result;
}

// Returns true once the intermediate child exits with 0, meaning the worker was forked; whether
// execve then succeeded is not reported.
bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    // Everything the children use is prepared here: between fork and exec
    // only async-signal-safe calls are allowed.
    std::vector<char*> args;
    // One extra slot for the nullptr that terminates execve's argument array.
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    // Two forks: the middle child exits at once, so the process that runs
    // the command is adopted by the system and never becomes our zombie.
    const pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        const pid_t worker = ::fork();
        if (worker == 0) {
            ::setsid(); // out of the terminal's process group: Ctrl+C is ours alone
            // Standard input, output and error go to /dev/null; if it cannot be opened, the
            // inherited ones stay.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // Closed only when it is not one of the three descriptors it was just copied onto.
                if (null > 2) {
                    ::close(null);
                }
            }
            ::execve(args[0], args.data(), environ);
            ::_exit(127);
        }
        ::_exit(worker < 0 ? 1 : 0);
    }
    int status = 0;
    // Waits only for the intermediate child, which exits at once; EINTR restarts the wait.
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) {
            return errno == ECHILD; // SIGCHLD ignored: the system reaped it already
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Looks for ip at absolute paths first, then arp, because execve does not search PATH; an empty
// command means none was found.
std::vector<std::string> arpFlushCommand() {
    for (const char* ip : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (isExecutable(ip)) {
            return {ip, "neigh", "flush", "all"};
        }
    }
    for (const char* arp : {"/usr/sbin/arp", "/sbin/arp"}) {
        if (isExecutable(arp)) {
            return {arp, "-a", "-d"}; // BSD and macOS: delete every entry
        }
    }
    return {};
}

} // namespace qel::netsys
