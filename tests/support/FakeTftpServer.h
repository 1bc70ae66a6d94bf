#pragma once
// A scripted TFTP server on loopback for the client's edge cases. It listens
// on a port of its own (the "configured" port) and answers from a second
// port, as real servers do; a script run on a thread of its own decides
// every packet. A third socket on another loopback address plays a stranger.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qel::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One UDP socket bound to a loopback address.
class LoopbackPort {
public:
    explicit LoopbackPort(const char* address = "127.0.0.1", std::uint16_t port = 0);

    // Whether a datagram from 127.0.0.2 arrives as coming from there. Wine
    // binds an address no interface holds to all of them, so its datagrams
    // come from 127.0.0.1 and no stranger can be played.
    static bool secondAddressSeen();
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    struct Datagram {
        Bytes bytes;
        std::uint32_t address = 0; // network order
        std::uint16_t port = 0;
        std::chrono::steady_clock::time_point at;
    };

    [[nodiscard]] std::uint16_t port() const { return port_; }
    std::optional<Datagram> receive(std::chrono::milliseconds timeout);
    void sendTo(const Bytes& bytes, std::uint32_t address, std::uint16_t port);

private:
    std::intptr_t fd_ = -1; // a socket of the platform layer
    std::uint16_t port_ = 0;
};

// Packet helpers for scripts and checks.
Bytes dataPacket(std::uint16_t block, const Bytes& payload);
Bytes ackPacket(std::uint16_t block);
Bytes errorPacket(std::uint16_t code, const std::string& text);
Bytes requestPacket(std::uint16_t opcode, const std::string& name, const std::string& mode);
Bytes patternBytes(std::size_t size, std::uint32_t seed = 1);
bool isAck(const Bytes& packet, std::uint16_t block);
bool isData(const Bytes& packet, std::uint16_t block);

class FakeTftpServer {
public:
    FakeTftpServer();
    // Listens on `address` and `port` (answering from there too), as one of
    // several printers on one port.
    FakeTftpServer(const char* address, std::uint16_t port);
    ~FakeTftpServer();

    // The port the client is configured with.
    [[nodiscard]] std::uint16_t port() const { return listen.port(); }

    // Runs `script` on the server's thread; join() waits for its end.
    void run(std::function<void(FakeTftpServer&)> script);
    void join();

    // Script helpers. The client is whoever sent the request.
    std::optional<LoopbackPort::Datagram> awaitRequest(std::chrono::milliseconds timeout = 3s);
    std::optional<LoopbackPort::Datagram> next(std::chrono::milliseconds timeout = 3s);
    void reply(const Bytes& packet);             // from the transfer port
    void replyFromListen(const Bytes& packet);   // from the configured port
    void replyFromStranger(const Bytes& packet); // from another loopback address

    // Serves a read of `file` by the book; false when the client strayed.
    bool serveRead(const Bytes& file);
    // Accepts a write by the book into `file`, each answer `turnaround`
    // after the packet it answers (a printer's own pace).
    bool serveWrite(Bytes& file, std::chrono::milliseconds turnaround = 0ms);

    LoopbackPort listen;
    LoopbackPort transfer;
    LoopbackPort stranger{"127.0.0.2"};
    std::uint32_t clientAddress = 0;
    std::uint16_t clientPort = 0;
    // Every datagram the transfer port got, in order (filled by next()).
    std::vector<LoopbackPort::Datagram> received;

private:
    std::thread thread_;
};

} // namespace qel::test
