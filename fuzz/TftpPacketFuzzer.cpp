// TFTP packets as the client reads them: any datagram parses without
// reading past it, and what parses as data, an acknowledgement or an error
// builds back into the same bytes.

#include "core/net/TftpPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The datagram in a buffer of its own size, so a read past it is seen.
    auto* datagram = new std::uint8_t[size == 0 ? 1 : size];
    if (size > 0) {
        std::memcpy(datagram, data, size);
    }
    const qel::tftp::Packet packet = qel::tftp::parse(datagram, size);
    std::uint8_t area[qel::tftp::kAreaSize] = {};
    switch (packet.kind) {
    case qel::tftp::Packet::Kind::Data: {
        if (packet.payloadLength > qel::tftp::kBlockSize || packet.payload != datagram + 4) {
            __builtin_trap();
        }
        const std::size_t n =
            qel::tftp::buildData(area, packet.block, packet.payload, packet.payloadLength);
        if (n != size || std::memcmp(area, data, n) != 0) {
            __builtin_trap();
        }
        break;
    }
    case qel::tftp::Packet::Kind::Ack:
        if (qel::tftp::buildAck(area, packet.block) != 4 || std::memcmp(area, data, 4) != 0) {
            __builtin_trap();
        }
        break;
    case qel::tftp::Packet::Kind::Error: {
        if (packet.errorText.size() > qel::tftp::kMaxErrorText ||
            packet.errorText.find('\0') != std::string::npos) {
            __builtin_trap();
        }
        const std::uint16_t code = static_cast<std::uint16_t>((data[2] << 8) | data[3]);
        const std::size_t n = qel::tftp::buildError(area, code, packet.errorText);
        if (std::memcmp(area, data, std::min(n - 1, size)) != 0) {
            __builtin_trap();
        }
        break;
    }
    case qel::tftp::Packet::Kind::Other:
        break;
    }
    delete[] datagram;
    return 0;
}
