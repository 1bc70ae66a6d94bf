/*
 * Converts hexadecimal or raw text into fixed-size byte fields and 32-bit values, and filters
 * keystrokes for the ID search field. The public overloads for uint8_t and char spans share the
 * templates in the anonymous namespace. Every hexadecimal parser goes through HexDigitValue.
 */
#include "core/params/Misc.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qel {
namespace {

bool isBlankOrControl(char32_t c) {
    // Counts as blank or control: C0 controls and space, DEL, the C1 range with no-break space,
    // and the ideographic space.
    return c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == 0x3000;
}

template <typename Byte> bool hexToBytes(std::span<Byte> dest, std::string_view text) {
    const std::size_t digits = dest.size() * 2;
    // Right-align: keep the last `digits` characters, pad the rest with '0'.
    if (text.size() > digits) {
        text.remove_prefix(text.size() - digits);
    }
    // For "1A2" into two bytes, digits is 4 and pad is 1, so the digits read are 0, 1, A, 2,
    // giving 01 A2. For "ABCDE" into two bytes, only "BCDE" is kept.
    const std::size_t pad = digits - text.size();
    auto digitAt = [&](std::size_t i) { return i < pad ? '0' : text[i - pad]; };
    // Bytes are built in a scratch string first, so a bad digit throws before dest is touched.
    std::string bytes(dest.size(), '\0');
    for (std::size_t i = 0; i < dest.size(); ++i) {
        const int hi = HexDigitValue(digitAt(2 * i));
        const int lo = HexDigitValue(digitAt(2 * i + 1));
        if (hi < 0 || lo < 0) {
            throw std::invalid_argument("not a hexadecimal number");
        }
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    std::transform(bytes.begin(), bytes.end(), dest.begin(),
                   [](char b) { return static_cast<Byte>(static_cast<unsigned char>(b)); });
    return true;
}

template <typename Byte> bool textToFixed(std::span<Byte> dest, std::string_view text) {
    if (text.size() > dest.size()) {
        return false;
    }
    auto out = std::transform(text.begin(), text.end(), dest.begin(), [](char b) {
        return static_cast<Byte>(static_cast<unsigned char>(b));
    });
    // The text's bytes go to the front and the remainder is zero-filled, so an empty text clears
    // the whole field.
    std::fill(out, dest.end(), Byte{0});
    return true;
}

} // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

char32_t FilterHexKey(char32_t c) {
    if (!isBlankOrControl(c)) {
        const char32_t up = (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
        if ((up >= U'0' && up <= U'9') || (up >= U'A' && up <= U'F')) {
            return up;
        }
        return 0;
    }
    // Enter is rejected. Other blanks and controls, such as backspace, tab and space, pass
    // unchanged.
    return c == U'\r' ? 0 : c;
}

bool HexTextToBytes(std::span<std::uint8_t> dest, std::string_view text) {
    return hexToBytes(dest, text);
}

bool HexTextToBytes(std::span<char> dest, std::string_view text) {
    return hexToBytes(dest, text);
}

bool TextToFixedBytes(std::span<std::uint8_t> dest, std::string_view text) {
    return textToFixed(dest, text);
}

bool TextToFixedBytes(std::span<char> dest, std::string_view text) {
    return textToFixed(dest, text);
}

std::uint32_t HexTextToUInt32(std::string_view text) {
    if (text.empty()) {
        throw std::invalid_argument("not a hexadecimal number");
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            throw std::invalid_argument("not a hexadecimal number");
        }
        // The value is checked after each digit against 32 bits, so the 64-bit accumulator cannot
        // overflow. Leading zeros are accepted at any length: "000000001" gives 1.
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFu) {
            throw std::invalid_argument("hexadecimal number out of range");
        }
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace qel
