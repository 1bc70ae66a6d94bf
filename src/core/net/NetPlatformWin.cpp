// Windows side of the network platform layer: Winsock 2.

#include "core/net/NetPlatform.h"

#include "core/text/Cp932.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qel::netsys {

namespace {

// Handle holds the SOCKET value unchanged; this only casts it back.
SOCKET sock(Handle socket) {
    return static_cast<SOCKET>(socket);
}

sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(endpoint.port);
    sa.sin_addr.s_addr = endpoint.address;
    return sa;
}

// Registered with atexit by startLibrary so the one successful WSAStartup there is balanced when
// the process exits.
void cleanupLibrary() {
    ::WSACleanup();
}

// Console control events arrive on a thread of their own and interrupt no
// wait; interruptWaits() counts them and the waits look at the count.
std::atomic<unsigned> g_interrupts{0};
// Longest single WSAPoll, so an interrupt is noticed within about 50 ms.
constexpr std::chrono::milliseconds kWaitSlice{50};

// One argument of a command line as the C runtime's parser splits it again.
std::wstring quotedArgument(const std::wstring& arg) {
    // Text with no space, tab or quote passes bare; an empty argument is quoted as "" so it does
    // not vanish.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        // Backslashes are only counted here, because their meaning depends on what follows them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Before a quote the run is doubled and one more escapes the quote: a\"b becomes
            // "a\\\"b".
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

} // namespace

StartResult startLibrary() {
    // The function-local lock makes concurrent first calls start Winsock once; later calls return
    // Ok without another WSAStartup.
    static std::mutex lock;
    static bool started = false;
    const std::lock_guard<std::mutex> guard(lock);
    if (started) {
        return StartResult::Ok;
    }
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return StartResult::LibraryFailed;
    }
    // If cleanup cannot be registered, the start-up is undone so no Winsock reference is left
    // unbalanced.
    if (std::atexit(cleanupLibrary) != 0) {
        ::WSACleanup();
        return StartResult::CleanupRegistrationFailed;
    }
    started = true;
    return StartResult::Ok;
}

Handle openUdpSocket() {
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of child processes.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        return kInvalidHandle;
    }
    // Windows reports an ICMP "port unreachable" for an earlier datagram as
    // a failed receive on the unconnected socket; other systems do not, and
    // a printer that is still starting up is no failure. Switch that off.
    BOOL report = FALSE;
    // The WSAIoctl result is not checked; receiveFrom also treats WSAECONNRESET as nothing
    // received.
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
               nullptr);
    return static_cast<Handle>(s);
}

bool bindAnyPort(Handle socket) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(sock(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool makeNonBlocking(Handle socket) {
    u_long on = 1;
    return ::ioctlsocket(sock(socket), FIONBIO, &on) == 0;
}

int closeSocket(Handle socket) {
    return ::closesocket(sock(socket));
}

std::uint16_t localPort(Handle socket) {
    sockaddr_in sa{};
    int len = sizeof sa;
    if (::getsockname(sock(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        return 0;
    }
    return ntohs(sa.sin_port);
}

// Callable from the console control handler's thread; the atomic counter is the only state shared
// with waitReadable.
void interruptWaits() {
    g_interrupts.fetch_add(1);
}

WaitResult waitReadable(Handle socket, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // Only interrupts counted after this snapshot end this wait; earlier ones are ignored.
    const unsigned seen = g_interrupts.load();
    // A negative timeout counts as zero: one poll of 0 ms, then TimedOut.
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
        // Rounding up keeps a fraction of a millisecond from becoming a 0 ms poll that spins: 0.3
        // ms left polls for 1 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // A 120 ms timeout polls in slices of 50, 50 and 20 ms, checking the interrupt count
        // between them.
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), kWaitSlice);
        WSAPOLLFD p{};
        p.fd = sock(socket);
        p.events = POLLRDNORM;
        const int r = ::WSAPoll(&p, 1, static_cast<INT>(slice.count()));
        if (r > 0) {
            return WaitResult::Readable;
        }
        if (r < 0) {
            return WaitResult::Failed;
        }
        // The count is looked at only after a slice passed without data, so waiting data wins over
        // an interrupt.
        if (g_interrupts.load() != seen) {
            return WaitResult::Interrupted;
        }
        if (Clock::now() >= deadline) {
            return WaitResult::TimedOut;
        }
    }
}

int sendTo(Handle socket, const std::uint8_t* data, std::size_t length, const Endpoint& to) {
    const sockaddr_in sa = toSockaddr(to);
    const int n = ::sendto(sock(socket), reinterpret_cast<const char*>(data),
                           static_cast<int>(length), 0, reinterpret_cast<const sockaddr*>(&sa),
                           sizeof sa);
    return n == SOCKET_ERROR ? -1 : n;
}

int receiveFrom(Handle socket, std::uint8_t* area, std::size_t capacity, Endpoint& from) {
    sockaddr_in sa{};
    int len = sizeof sa;
    const int n = ::recvfrom(sock(socket), reinterpret_cast<char*>(area),
                             static_cast<int>(capacity), 0, reinterpret_cast<sockaddr*>(&sa), &len);
    int received = n;
    if (n == SOCKET_ERROR) {
        switch (::WSAGetLastError()) {
        case WSAEWOULDBLOCK:
        case WSAECONNRESET: // an ICMP report, should switching it off have failed
            return kWouldBlock;
        case WSAEMSGSIZE: // the datagram was cut at `capacity`, as elsewhere
            received = static_cast<int>(capacity);
            break;
        default:
            return -1;
        }
    }
    // The sender is filled in for a cut datagram just as for a whole one.
    from.address = sa.sin_addr.s_addr;
    from.port = ntohs(sa.sin_port);
    return received;
}

std::uint32_t resolveIpv4(const std::string& hostText) {
    in_addr a{};
    // A numeric dotted address is taken without name lookup; the result stays in network byte
    // order.
    if (::inet_pton(AF_INET, hostText.c_str(), &a) == 1) {
        return a.s_addr;
    }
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

// Arguments arrive as CP932 text; one that cannot be converted to wide text stops the spawn before
// anything runs.
bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::wstring application;
    std::wstring commandLine;
    for (const std::string& a : argv) {
        std::wstring wide;
        if (!text::cp932ToWide(a, wide)) {
            return false;
        }
        // The first argument is both the executable path given to CreateProcessW and, quoted, the
        // first word of the command line.
        if (application.empty()) {
            application = wide;
        } else {
            commandLine += L' ';
        }
        commandLine += quotedArgument(wide);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // wShowWindow is read only because STARTF_USESHOWWINDOW is set.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // No console window and no waiting: the handles are closed at once and
    // the outcome is ignored.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // True means the process was created, not that the command worked.
    return true;
}

// arp.exe from the system directory is named by full path, so no search path decides which program
// runs.
std::vector<std::string> arpFlushCommand() {
    wchar_t folder[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small,
    // so both are refused.
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    std::string arp;
    if (!text::wideToCp932(std::wstring(folder, n) + L"\\arp.exe", arp)) {
        return {};
    }
    // The star asks arp to delete every entry.
    return {arp, "-d", "*"};
}

} // namespace qel::netsys
