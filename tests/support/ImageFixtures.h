#pragma once
// Shared pieces of the parameter tests: a Config.ini with one machine type,
// and parameter images laid out byte by byte, independent of the code under
// test.

#include "core/settings/QelIniFile.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel::test {

using Bytes = std::vector<std::uint8_t>;

// A Config.ini in a fresh folder whose machine type TYPEA (the default) has
// these values.
struct MachineType {
    explicit MachineType(const std::string& magic = "QEL1", const std::string& mark = "AB",
                         const std::string& system = "SYSNAME",
                         const std::string& language = "Japanese") {
        writeFile(dir.file("Config.ini"), "[InitInfo]\r\nFileName=TYPEA\r\nLanguage=" + language +
                                              "\r\n[TYPEA]\r\nOSLanguageMagic=" + magic +
                                              "\r\nInitialMark=" + mark +
                                              "\r\nSystemName=" + system + "\r\n");
        settings = std::make_unique<TQELIniFile>(dir.file("Config.ini"));
    }
    TempDir dir;
    std::unique_ptr<TQELIniFile> settings;
};

// Header (magic, header word 0x01020304, complemented mark, system name, 00,
// bytes 0x11 0x22, count n, 0xFF fill) and counter table with counter g of
// row k = {code 0x100*g+k, A 0x10000*g+k, B 0xABCD0000+g}.
inline Bytes imageHead(const std::string& magic, const std::string& mark, const std::string& system,
                       std::uint16_t n) {
    Bytes b(magic.begin(), magic.end());
    b.resize(4, 0);
    for (const std::uint8_t x : {0x01, 0x02, 0x03, 0x04}) {
        b.push_back(x);
    }
    for (const char c : mark) {
        b.push_back(static_cast<std::uint8_t>(~static_cast<unsigned char>(c)));
    }
    b.insert(b.end(), system.begin(), system.end());
    for (const std::uint8_t x : {std::uint8_t{0}, std::uint8_t{0x11}, std::uint8_t{0x22},
                                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}) {
        b.push_back(x);
    }
    const std::size_t table = (b.size() / 32 + 1) * 32;
    b.resize(table, 0xFF);
    for (std::uint32_t g = 0; g < 3; ++g) {
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t code = 0x100 * g + k;
            const std::uint32_t a = 0x10000 * g + k;
            const std::uint32_t bb = 0xABCD0000 + g;
            const std::uint8_t entry[10] = {
                static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                static_cast<std::uint8_t>(a >> 24),   static_cast<std::uint8_t>(a >> 16),
                static_cast<std::uint8_t>(a >> 8),    static_cast<std::uint8_t>(a),
                static_cast<std::uint8_t>(bb >> 24),  static_cast<std::uint8_t>(bb >> 16),
                static_cast<std::uint8_t>(bb >> 8),   static_cast<std::uint8_t>(bb)};
            b.insert(b.end(), entry, entry + 10);
            b.resize(b.size() + 22, 0);
        }
    }
    return b;
}

// One record as the printer stores it.
inline Bytes recordBytes(std::uint16_t id, const Bytes& data) {
    Bytes r{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0};
    if (data.size() < 128) {
        r.push_back(static_cast<std::uint8_t>(data.size()));
    } else {
        r.push_back(static_cast<std::uint8_t>((data.size() >> 8) | 0x80));
        r.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
    }
    r.insert(r.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t x : r) {
        sum += x;
    }
    r[2] = static_cast<std::uint8_t>(sum);
    return r;
}

inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes fill(std::size_t n) {
    return Bytes(n, 0xFF);
}

inline std::string asString(const Bytes& b) {
    return {b.begin(), b.end()};
}
inline Bytes asBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace qel::test
