/*
 * Starts TFTP servers as child processes for Linux tests: in.tftpd when running as root, otherwise
 * the project's Python server script, and dnsmasq in its TFTP mode on the fixed port kPort. Each
 * server serves a TempDir root, has its output sent to /dev/null, and counts as ready once its UDP
 * port can no longer be bound. runInOwnNetworkNamespace gives a test its own loopback, either on a
 * worker thread as root or in a forked child inside new user and network namespaces.
 */
#include "support/TftpdHpa.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace qel::test {

namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kStandIn = QEL_SOURCE_DIR "/scripts/demo_printer.py";

// posix_spawn does not search PATH, so argv[0] must be a full path such as kPython or kBinary. The
// child inherits this environment, and -1 means the spawn failed.
pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void stop(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    // SIGTERM gets 200 polls of 10 ms, two seconds in all. After that, SIGKILL and a blocking
    // waitpid reap the child so no zombie is left.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// True while something holds the UDP port on the loopback address.
bool portTaken(std::uint16_t port, const std::string& address = "127.0.0.1") {
    // Probes by binding the same address and port. Only EADDRINUSE counts as taken, any other bind
    // failure reads as free, and a successful bind is released at once.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    sa.sin_port = htons(port);
    const bool taken =
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return taken;
}

} // namespace

std::uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Binding port 0 lets the kernel choose a free loopback port. The socket is closed before
    // returning, so the port can be taken again before a server binds it.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

namespace {

// Waits until the server holds `port`; false when it died or took too long.
bool awaitListening(pid_t pid, std::uint16_t port, const std::string& address = "127.0.0.1") {
    // 300 rounds of 10 ms give the server three seconds. A child that has already exited is reaped
    // here and ends the wait at once.
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        if (portTaken(port, address)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

// Gives every user read, write and search rights on the root, so the server can read and create
// files there whatever user it runs under.
void openToEveryone(const std::string& folder) {
    ::chmod(folder.c_str(), 0777);
}

bool TftpdHpa::real() {
    return ::geteuid() == 0 && ::access(kBinary, X_OK) == 0;
}

bool TftpdHpa::available() {
    return real() || (::access(kPython, X_OK) == 0 && ::access(kStandIn, R_OK) == 0);
}

namespace {

// The server's command line: in.tftpd where it can serve, else the
// project's own server, said once per test program.
std::vector<std::string> serverCommand(const std::string& root, const std::string& address,
                                       std::uint16_t port) {
    // -L keeps in.tftpd in the foreground so the spawned pid is the one to stop, -l makes it
    // listen on its own, -c lets write requests create files, and -a gives the address and port.
    if (TftpdHpa::real()) {
        return {TftpdHpa::kBinary, "-L", "-l", "-c", "-s", "-a",
                address + ":" + std::to_string(port), root};
    }
    // The static lambda runs only on the first call in this process, so the note is printed once
    // however many servers start.
    static const bool said = [] {
        std::cerr << "note: tftpd-hpa serves only as root; the project's own loopback server "
                     "(scripts/demo_printer.py) stands in for it\n";
        return true;
    }();
    (void)said;
    return {kPython, kStandIn, root, std::to_string(port), address};
}

} // namespace

TftpdHpa::TftpdHpa() {
    openToEveryone(root_.path().string());
    // Up to five ports are tried, because a freshly chosen port can be taken before the server
    // binds it. A failed spawn ends the loop, since a failed spawn does not depend on the port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = freeUdpPort();
        const pid_t pid = spawn(serverCommand(root_.path().string(), "127.0.0.1", port));
        if (pid < 0) {
            break;
        }
        if (awaitListening(pid, port)) {
            pid_ = pid;
            port_ = port;
            return;
        }
        stop(pid);
    }
    throw std::runtime_error("the TFTP server did not start");
}

TftpdHpa::TftpdHpa(const std::string& address, std::uint16_t port) {
    openToEveryone(root_.path().string());
    // This check comes first because awaitListening only tests whether the port is held. With
    // another holder already on the port, it would report success even if this server never bound
    // it.
    if (portTaken(port, address)) {
        throw std::runtime_error("port " + std::to_string(port) + " is taken on " + address);
    }
    const pid_t pid = spawn(serverCommand(root_.path().string(), address, port));
    if (pid < 0 || !awaitListening(pid, port, address)) {
        stop(pid);
        throw std::runtime_error("the TFTP server did not start on " + address);
    }
    pid_ = pid;
    port_ = port;
}

TftpdHpa::~TftpdHpa() {
    stop(pid_);
}

void TftpdHpa::put(const std::string& name, const std::vector<std::uint8_t>& bytes,
                   bool replaceable) const {
    const std::string file = path(name);
    writeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ::chmod(file.c_str(), replaceable ? 0666 : 0644);
}

std::vector<std::uint8_t> TftpdHpa::get(const std::string& name) const {
    const std::string bytes = readFile(path(name));
    return {bytes.begin(), bytes.end()};
}

bool DnsmasqTftp::available() {
    return ::access(kBinary, X_OK) == 0;
}

DnsmasqTftp::DnsmasqTftp(const std::string& root) {
    // kPort is fixed, so any holder in the current network namespace stops the start with a clear
    // message.
    if (portTaken(kPort)) {
        throw std::runtime_error("port 69 is taken in this namespace");
    }
    // --no-daemon: in the foreground, and without changing user or groups,
    // which the root of a user namespace may not do.
    pid_ = spawn({kBinary, "--no-daemon", "--conf-file=/dev/null", "--port=0", "--enable-tftp",
                  "--tftp-root=" + root, "--listen-address=127.0.0.1", "--bind-interfaces",
                  "--pid-file", "--log-facility=/dev/null"});
    if (pid_ < 0 || !awaitListening(pid_, kPort)) {
        stop(pid_);
        pid_ = -1;
        throw std::runtime_error("dnsmasq did not start");
    }
}

DnsmasqTftp::~DnsmasqTftp() {
    stop(pid_);
}

namespace {

// Brings the namespace's loopback up; false with a reason when it cannot.
bool loopbackUp(std::string* why) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // SIOCGIFFLAGS reads the flags of lo, then the comma expression adds IFF_UP and writes the
    // flags back. A new network namespace starts with lo down, so without this nothing could reach
    // 127.0.0.1.
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP),
                     ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
    ::close(fd);
    if (!up) {
        *why = std::string("loopback up: ") + std::strerror(errno);
    }
    return up;
}

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// The ordinary user's way: a child process makes a user namespace (where it
// is root, mapped to this user) with a network namespace, and runs `body`
// there. The setup's failure comes back through a pipe; the body's failures
// were printed by the child and are counted here as one.
bool runInChildNamespace(const std::function<void()>& body, std::string* why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string reason;
        // Inside the new user namespace this process is root. setgroups must be denied before
        // gid_map may be written, and each map makes id 0 stand for the caller's own uid or gid.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            reason = std::string("unshare(CLONE_NEWUSER | CLONE_NEWNET): ") + std::strerror(errno);
        } else if (!writeProcFile("/proc/self/setgroups", "deny") ||
                   !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                   !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            reason = std::string("user namespace maps: ") + std::strerror(errno);
        } else {
            loopbackUp(&reason);
        }
        // A setup failure reaches the parent through the pipe, and the child exits with 2. On
        // success the write end is closed before body runs, so the parent's read sees end of file.
        if (!reason.empty()) {
            (void)!::write(fds[1], reason.data(), reason.size());
            ::_exit(2);
        }
        ::close(fds[1]);
        body();
        // _exit skips static destructors and atexit handlers, so output is flushed by hand. The
        // exit code carries whether GoogleTest recorded a failure in this child.
        const bool failed = ::testing::Test::HasFailure();
        std::fflush(nullptr);
        ::_exit(failed ? 1 : 0);
    }
    ::close(fds[1]);
    std::string reason;
    char buffer[256];
    ssize_t n = 0;
    // Reads until end of file, which comes once the child closes its write end, either before body
    // or by exiting.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        reason.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!reason.empty()) {
        *why = reason;
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the run in the test's own namespaces failed (its messages are above)";
    }
    return true;
}

} // namespace

bool runInOwnNetworkNamespace(const std::function<void()>& body, std::string* why) {
    if (::geteuid() != 0) {
        return runInChildNamespace(body, why);
    }
    bool ok = false;
    // The worker thread unshares so that the calling thread keeps its network namespace. ok is set
    // just before body runs, so it reports only whether setup succeeded.
    std::thread worker([&] {
        // A network namespace belongs to the thread that made it: sockets
        // and processes this thread creates live in it.
        if (::unshare(CLONE_NEWNET) != 0) {
            *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        if (!loopbackUp(why)) {
            return;
        }
        ok = true;
        body();
    });
    worker.join();
    return ok;
}

} // namespace qel::test
