#pragma once
// The operating system's side of the network code: socket library start-up,
// IPv4 UDP sockets, the readiness wait, name resolution and starting a
// detached helper process. One implementation file per platform:
// NetPlatformPosix.cpp or NetPlatformWin.cpp (Winsock 2).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel::netsys {

// An IPv4 address in network byte order and a port in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu; // 255.255.255.255

using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

enum class StartResult { Ok, LibraryFailed, CleanupRegistrationFailed };

// Starts the socket library once per process and arranges its clean-up at
// exit (WSAStartup / atexit(WSACleanup)). Nothing to do on POSIX systems.
StartResult startLibrary();

// A new IPv4 UDP socket, or kInvalidHandle.
Handle openUdpSocket();
// Binds to 0.0.0.0 with a port the system picks. False on failure.
bool bindAnyPort(Handle socket);
// Puts the socket into non-blocking mode. False on failure.
bool makeNonBlocking(Handle socket);
// The platform's close result (0 on success).
int closeSocket(Handle socket);
// The local port the socket is bound to, 0 when unknown.
std::uint16_t localPort(Handle socket);

enum class WaitResult { Readable, TimedOut, Interrupted, Failed };
// Waits at most `timeout` for the socket to become readable. Interrupted
// means a signal arrived before anything else happened.
WaitResult waitReadable(Handle socket, std::chrono::milliseconds timeout);

#ifdef _WIN32
// Windows has no signals: a console control handler runs on a thread of its
// own and calls this, and every wait in progress returns Interrupted.
void interruptWaits();
#endif

// Bytes sent, or a negative value on failure.
int sendTo(Handle socket, const std::uint8_t* data, std::size_t length, const Endpoint& to);
// Bytes received (the datagram is cut at `capacity`), kWouldBlock when
// nothing was there after all, or another negative value on failure; `from`
// receives the sender.
inline constexpr int kWouldBlock = -2;
int receiveFrom(Handle socket, std::uint8_t* area, std::size_t capacity, Endpoint& from);

// A dotted IPv4 address as it stands, else the first IPv4 address the name
// resolves to, else kNoAddress. Network byte order.
std::uint32_t resolveIpv4(const std::string& hostText);

// Starts `argv` (argv[0] an absolute path) as a detached process: no shell,
// no waiting for it, its outcome ignored, and no child left behind to reap.
// False when the process could not be started.
bool spawnDetached(const std::vector<std::string>& argv);

// The command that empties the system's ARP cache, or an empty list when
// this system has none we know.
std::vector<std::string> arpFlushCommand();

} // namespace qel::netsys
