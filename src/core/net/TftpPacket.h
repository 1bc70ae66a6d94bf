#pragma once
// TFTP packets (RFC 1350) as this client sends and reads them. Numbers are
// 16-bit big-endian; texts go as their bytes followed by one zero byte.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::tftp {

enum Opcode : std::uint16_t {
    kReadRequest = 1,
    kWriteRequest = 2,
    kData = 3,
    kAck = 4,
    kError = 5
};

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kMaxPacket = kBlockSize + 4; // 516
inline constexpr std::size_t kAreaSize = 600;
inline constexpr std::size_t kMaxErrorText = 512;

// The cancel packet: error 0 with this text, 28 bytes in all.
inline constexpr const char* kCancelText = "User cancelled transfer";
// The answer to a datagram from a stranger (RFC 1350 error 5).
inline constexpr std::uint16_t kUnknownTransferId = 5;
inline constexpr const char* kUnknownTransferIdText = "Unknown transfer ID";

// A received datagram, taken apart. `payload` points into the area it was
// read from.
struct Packet {
    enum class Kind { Data, Ack, Error, Other };
    Kind kind = Kind::Other;
    std::uint16_t block = 0; // Data and Ack
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0; // Data
    std::string errorText;         // Error: the message bytes as sent, up to 512
};

Packet parse(const std::uint8_t* datagram, std::size_t length);

// Builders write into `area` (at least kAreaSize bytes) and return the
// packet's length. A request whose name and mode do not fit one packet
// (name + mode + 4 > 516) is not built: the result is 0.
std::size_t buildRequest(std::uint8_t* area, Opcode opcode, const std::string& fileName,
                         const std::string& mode);
std::size_t buildData(std::uint8_t* area, std::uint16_t block, const std::uint8_t* payload,
                      std::size_t length);
std::size_t buildAck(std::uint8_t* area, std::uint16_t block);
std::size_t buildError(std::uint8_t* area, std::uint16_t code, const std::string& text);

} // namespace qel::tftp
