/*
 * Turns received datagrams into Packet values and writes outgoing request, data, acknowledgement
 * and error packets into a caller's area. Every 16-bit number goes through get16 and put16, high
 * byte first. parse never fails outright: a datagram it cannot use comes back as Kind::Other. Each
 * builder returns the number of bytes to send.
 */
#include "core/net/TftpPacket.h"

#include <algorithm>
#include <cstring>

namespace qel::tftp {

namespace {

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

Packet parse(const std::uint8_t* datagram, std::size_t length) {
    Packet packet;
    // Shorter than an opcode and block, or longer than 516 bytes: the packet keeps Kind::Other
    // with block 0, and the caller ignores it.
    if (length < 4 || length > kMaxPacket) {
        return packet;
    }
    switch (get16(datagram)) {
    case kData:
        packet.kind = Packet::Kind::Data;
        packet.block = get16(datagram + 2);
        // The payload is not copied, so it is valid only while the datagram's area is left alone.
        // A 516-byte datagram gives 512 payload bytes, and any shorter block gives fewer.
        packet.payload = datagram + 4;
        packet.payloadLength = length - 4;
        break;
    case kAck:
        packet.kind = Packet::Kind::Ack;
        packet.block = get16(datagram + 2);
        break;
    case kError: {
        packet.kind = Packet::Kind::Error;
        const auto* text = datagram + 4;
        std::size_t n = 0;
        // The text ends at the first zero byte, at the datagram's end or at 512 bytes, whichever
        // comes first. A sender that leaves out the terminator still yields a bounded text.
        const std::size_t limit = std::min(length - 4, kMaxErrorText);
        while (n < limit && text[n] != 0) {
            ++n;
        }
        packet.errorText.assign(reinterpret_cast<const char*>(text), n);
        break;
    }
    default:
        break;
    }
    return packet;
}

std::size_t buildRequest(std::uint8_t* area, Opcode opcode, const std::string& fileName,
                         const std::string& mode) {
    // For a name "a.bin" and mode "Octet" this gives 2 + 5 + 1 + 5 + 1 = 14 bytes.
    const std::size_t length = 2 + fileName.size() + 1 + mode.size() + 1;
    if (length > kMaxPacket) {
        return 0;
    }
    // Zeroing the area supplies both terminators. The mode is copied one byte past the name's end,
    // so the zero left there separates the two texts.
    std::memset(area, 0, kAreaSize);
    put16(area, opcode);
    std::memcpy(area + 2, fileName.data(), fileName.size());
    std::memcpy(area + 3 + fileName.size(), mode.data(), mode.size());
    return length;
}

std::size_t buildData(std::uint8_t* area, std::uint16_t block, const std::uint8_t* payload,
                      std::size_t length) {
    // The length is not checked here. The caller keeps 4 + length bytes within the area.
    put16(area, kData);
    put16(area + 2, block);
    if (length > 0) {
        std::memcpy(area + 4, payload, length);
    }
    return length + 4;
}

std::size_t buildAck(std::uint8_t* area, std::uint16_t block) {
    put16(area, kAck);
    put16(area + 2, block);
    return 4;
}

std::size_t buildError(std::uint8_t* area, std::uint16_t code, const std::string& text) {
    // The text is cut to 512 bytes, and the result counts opcode, code, text and its zero. The
    // 23-byte cancel text gives 28 bytes.
    const std::size_t n = std::min(text.size(), kMaxErrorText);
    put16(area, kError);
    put16(area + 2, code);
    std::memcpy(area + 4, text.data(), n);
    area[4 + n] = 0;
    return n + 5;
}

} // namespace qel::tftp
