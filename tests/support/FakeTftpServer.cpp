/*
 * Provides TFTP test helpers. LoopbackPort wraps a UDP socket from the platform layer, bound to a
 * chosen local address and port. The packet builders make TFTP data (opcode 3), ack (4), error (5)
 * and request packets, with a big-endian block or code field. FakeTftpServer takes requests on its
 * listen socket and answers from a separate transfer socket, and it runs a test's script on its
 * own thread. awaitRequest must run before any reply, because it records the client's address and
 * port that the replies go to. serveRead and serveWrite carry out the 512-byte exchange in which
 * each block waits for its reply.
 */
#include "support/FakeTftpServer.h"

#include "core/net/NetPlatform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <stdexcept>

namespace qel::test {

// The platform layer's sockets; only the bind to a loopback address is the
// test's own.
LoopbackPort::LoopbackPort(const char* address, std::uint16_t port) {
    // The socket library is started before the first socket is opened.
    netsys::startLibrary(); // Winsock; nothing elsewhere
    fd_ = netsys::openUdpSocket();
    if (fd_ == netsys::kInvalidHandle) {
        throw std::runtime_error("socket");
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    sa.sin_port = htons(port);
#ifdef _WIN32
    // The platform handle is cast back to the native socket type so bind can be called on it
    // directly.
    const auto native = static_cast<SOCKET>(fd_);
#else
    const auto native = static_cast<int>(fd_);
#endif
    // A constructor that throws runs no destructor, so the socket is closed here before the throw.
    if (::bind(native, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        netsys::closeSocket(fd_);
        throw std::runtime_error(std::string("bind ") + address);
    }
    // The port is read back from the bound socket, so a request for port 0 yields the number the
    // system chose.
    port_ = netsys::localPort(fd_);
}

bool LoopbackPort::secondAddressSeen() {
    LoopbackPort from("127.0.0.2");
    LoopbackPort to;
    in_addr local{};
    ::inet_pton(AF_INET, "127.0.0.1", &local);
    from.sendTo({1}, local.s_addr, to.port());
    const auto d = to.receive(std::chrono::milliseconds(5000)); // a loaded machine is slow
    in_addr second{};
    ::inet_pton(AF_INET, "127.0.0.2", &second);
    // The address is compared in the same form that inet_pton produces.
    return d && d->address == second.s_addr;
}

LoopbackPort::~LoopbackPort() {
    netsys::closeSocket(fd_);
}

// Waiting first keeps the call from blocking past the timeout. The 2048-byte buffer exceeds a full
// 516-byte data packet and is cut to the received length. A receive error also gives nullopt.
std::optional<LoopbackPort::Datagram> LoopbackPort::receive(std::chrono::milliseconds timeout) {
    if (netsys::waitReadable(fd_, timeout) != netsys::WaitResult::Readable) {
        return std::nullopt;
    }
    Datagram d;
    d.bytes.resize(2048);
    netsys::Endpoint from;
    const int n = netsys::receiveFrom(fd_, d.bytes.data(), d.bytes.size(), from);
    if (n < 0) {
        return std::nullopt;
    }
    d.bytes.resize(static_cast<std::size_t>(n));
    d.address = from.address;
    d.port = from.port;
    d.at = std::chrono::steady_clock::now();
    return d;
}

void LoopbackPort::sendTo(const Bytes& bytes, std::uint32_t address, std::uint16_t port) {
    netsys::sendTo(fd_, bytes.data(), bytes.size(), {address, port});
}

// The opcode is 0 3, and the block is high byte first, so block 258 gives header bytes 0 3 1 2,
// followed by the payload.
Bytes dataPacket(std::uint16_t block, const Bytes& payload) {
    Bytes p{0, 3, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

Bytes ackPacket(std::uint16_t block) {
    return {0, 4, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
}

// The message is zero-terminated after the two-byte code.
Bytes errorPacket(std::uint16_t code, const std::string& text) {
    Bytes p{0, 5, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    return p;
}

// Only the low byte of opcode is stored, and the name and the mode are each zero-terminated.
Bytes requestPacket(std::uint16_t opcode, const std::string& name, const std::string& mode) {
    Bytes p{0, static_cast<std::uint8_t>(opcode)};
    p.insert(p.end(), name.begin(), name.end());
    p.push_back(0);
    p.insert(p.end(), mode.begin(), mode.end());
    p.push_back(0);
    return p;
}

// A seeded xorshift sequence: the same size and seed always give the same bytes, so a test can
// rebuild the expected file.
Bytes patternBytes(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

// isAck demands exact equality, so an ack with extra bytes fails, while isData checks only the
// four-byte header.
bool isAck(const Bytes& packet, std::uint16_t block) {
    return packet == ackPacket(block);
}

bool isData(const Bytes& packet, std::uint16_t block) {
    return packet.size() >= 4 && packet[0] == 0 && packet[1] == 3 &&
           packet[2] == static_cast<std::uint8_t>(block >> 8) &&
           packet[3] == static_cast<std::uint8_t>(block);
}

// Requests and transfer use separate sockets, so replies come from a port other than the one the
// client sent to, as a TFTP server's transfer does.
FakeTftpServer::FakeTftpServer() : listen("127.0.0.1"), transfer("127.0.0.1") {}

FakeTftpServer::FakeTftpServer(const char* address, std::uint16_t port)
    : listen(address, port), transfer(address) {}

// Joining here keeps the script thread, which holds this, from outliving the server.
FakeTftpServer::~FakeTftpServer() {
    join();
}

// The script runs on a new thread and receives this server, so it can call the serve and reply
// methods.
void FakeTftpServer::run(std::function<void(FakeTftpServer&)> script) {
    thread_ = std::thread([this, script = std::move(script)] { script(*this); });
}

void FakeTftpServer::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// The sender of the request becomes the client that reply, replyFromListen and replyFromStranger
// send to.
std::optional<LoopbackPort::Datagram>
FakeTftpServer::awaitRequest(std::chrono::milliseconds timeout) {
    auto d = listen.receive(timeout);
    if (d) {
        clientAddress = d->address;
        clientPort = d->port;
    }
    return d;
}

// Each datagram that arrives on the transfer socket is also kept in received for later checks.
std::optional<LoopbackPort::Datagram> FakeTftpServer::next(std::chrono::milliseconds timeout) {
    auto d = transfer.receive(timeout);
    if (d) {
        received.push_back(*d);
    }
    return d;
}

void FakeTftpServer::reply(const Bytes& packet) {
    transfer.sendTo(packet, clientAddress, clientPort);
}

void FakeTftpServer::replyFromListen(const Bytes& packet) {
    listen.sendTo(packet, clientAddress, clientPort);
}

// The reply goes out from the stranger socket, which is neither the listen socket nor the transfer
// socket.
void FakeTftpServer::replyFromStranger(const Bytes& packet) {
    stranger.sendTo(packet, clientAddress, clientPort);
}

// Sends blocks numbered from 1, each up to 512 bytes, and waits for the matching ack before the
// next. A block shorter than 512 ends the transfer, so a 1024-byte file goes out as two full
// blocks and an empty block 3, and an empty file as one empty block 1. A missing or wrong ack
// returns false.
bool FakeTftpServer::serveRead(const Bytes& file) {
    if (!awaitRequest()) {
        return false;
    }
    std::size_t offset = 0;
    std::uint16_t block = 0;
    for (;;) {
        const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
        ++block;
        reply(dataPacket(block, Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                      file.begin() + static_cast<std::ptrdiff_t>(offset + take))));
        offset += take;
        const auto ack = next();
        if (!ack || !isAck(ack->bytes, block)) {
            return false;
        }
        if (take < 512) {
            return true;
        }
    }
}

// Acks block 0, then takes data blocks numbered one above the last ack and appends each payload
// after its 4-byte header. A packet shorter than 516 bytes (512 plus header) is the last. A
// timeout or a wrong block returns false, and file keeps what arrived so far.
bool FakeTftpServer::serveWrite(Bytes& file, std::chrono::milliseconds turnaround) {
    if (!awaitRequest()) {
        return false;
    }
    // The turnaround delay runs before each ack, so the client sees a server that is slow to
    // answer. Zero means no delay.
    const auto pace = [turnaround] {
        if (turnaround.count() > 0) {
            std::this_thread::sleep_for(turnaround);
        }
    };
    std::uint16_t block = 0;
    pace();
    reply(ackPacket(block));
    for (;;) {
        const auto data = next();
        // The cast keeps the expected block number in 16 bits, as in the packet header.
        if (!data || !isData(data->bytes, static_cast<std::uint16_t>(block + 1))) {
            return false;
        }
        ++block;
        file.insert(file.end(), data->bytes.begin() + 4, data->bytes.end());
        pace();
        reply(ackPacket(block));
        if (data->bytes.size() < 516) {
            return true;
        }
    }
}

} // namespace qel::test
