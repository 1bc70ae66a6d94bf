/*
 * Checks and cleans UTF-8 text. sequenceLength decodes one sequence strictly, and both public
 * functions walk the text by its answer, so they agree on what counts as valid.
 */
#include "core/text/Printable.h"

namespace qel::text {

namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned value = 0;
    if (c < 0x80) {
        return 1;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 upward would pass U+10FFFF,
    // so they are rejected. Overlong three- and four-byte forms are caught by `min` below: E0 80
    // 80 decodes to 0, which is below 0x800.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
        value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
        value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
        value = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (s.size() - i < n) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (t & 0x3Fu);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return n;
}

} // namespace

std::string ReplaceControls(std::string_view utf8, bool keepLineBreaks) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = sequenceLength(utf8, i);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (n == 1) {
            // keepLineBreaks spares only LF; CR and tab still become '?', so CR LF comes out as
            // "?\n".
            const bool control = c < 0x20 || c == 0x7F;
            out += control && !(keepLineBreaks && c == '\n') ? '?' : static_cast<char>(c);
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            out += '?'; // U+0080 to U+009F
        } else {
            out.append(utf8.substr(i, n));
        }
        i += n;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

} // namespace qel::text
