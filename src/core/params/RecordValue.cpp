/*
 * Converts a record's bytes to and from the text the user edits, by value class. ValueClassOf
 * picks the class of a data ID. HasValueReading decides whether a size can be read in that class,
 * and RecordValueText, ParseValueText and CheckRange all go through both before touching the
 * bytes. Numbers are stored big-endian in exactly the record's size: reading gathers the bytes
 * into one 64-bit word, and writing spreads a word back with putBigEndian. Every parser builds its
 * result in a local vector and assigns the output and clears the error only on success.
 */
#include "core/params/RecordValue.h"

#include "core/common/Language.h"
#include "core/params/Misc.h"
#include "core/params/ParamRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qel {
namespace {

// Strips only spaces and tabs from both ends; other whitespace, such as a line break, stays part
// of the text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Writes the low `size` bytes of value, last byte first, over a zero-filled buffer, and drops any
// higher bytes: 0x1234 with size 3 gives 00 12 34, and with size 1 gives 34. Callers check the
// width before calling.
void putBigEndian(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
    out.assign(size, 0);
    for (std::size_t i = size; i-- > 0;) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// Refusal for a size that the data ID's class has no value reading for, in the language pickText
// selects.
std::string noReading(std::string_view language, std::size_t size) {
    return pickText(language,
                    "このサイズ（" + std::to_string(size) +
                        " バイト）のデータは値で入力できません。16進数で入力して下さい。",
                    "Data of " + std::to_string(size) +
                        " bytes cannot be entered as a value. Enter hexadecimal bytes.");
}

// Decimal integer: optional sign, then digits. `negative` and the magnitude;
// false for anything else, `tooLarge` when the digits exceed 64 bits.
bool parseDecimal(std::string_view text, bool& negative, std::uint64_t& magnitude,
                  bool& tooLarge) {
    negative = false;
    tooLarge = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only one sign is taken off, so "+-5" and "--5" fail here, as do an empty text and a lone
    // sign.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    // Example: "-128" gives negative true and magnitude 128.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ptr != text.data() + text.size()) {
        // Digits followed by something else: not a number, even when long.
        for (const char* p = ptr; p != text.data() + text.size(); ++p) {
            if (*p < '0' || *p > '9') {
                return false;
            }
        }
    }
    // A digit string beyond 2^64-1, such as twenty nines, still counts as a number: it returns
    // true with tooLarge set, so the caller reports it as out of range rather than as not an
    // integer.
    tooLarge = ec == std::errc::result_out_of_range;
    return ec == std::errc() || tooLarge;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII-only upper-casing: bytes outside a-z compare as they are.
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) {
            return false;
        }
    }
    return true;
}

// A single-precision value: a decimal or scientific number, INF, -INF or
// NAN. False when the text is not one; `tooLarge` for a finite number beyond
// the largest single.
bool parseSingle(std::string_view text, float& value, bool& tooLarge) {
    tooLarge = false;
    bool negative = false;
    std::string_view body = text;
    // from_chars does not accept a leading plus, so the sign is removed here and applied at the
    // end, and also to INF.
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equalsNoCase(body, "INF")) {
        value = negative ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
        return true;
    }
    // NAN takes no sign: "-nan" also gives the positive quiet NaN.
    if (equalsNoCase(body, "NAN")) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    // A digit or a point must start the body, so ".5" is read but "e5" is not.
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) {
        return false;
    }
    double d = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), d,
                                           std::chars_format::general);
    // Trailing characters, such as "1.5f" or a blank inside the number, make it not a number.
    if (ptr != body.data() + body.size()) {
        return false;
    }
    if (ec == std::errc::result_out_of_range) {
        // Beyond double: far too large, or so small it reads as zero.
        const std::size_t e = body.find_first_of("eE");
        // Only an exponent that starts with '-' counts as underflow: "1e-400" reads as a zero that
        // keeps its sign, while "1e400" sets tooLarge.
        if (e != std::string_view::npos && body.substr(e + 1).find('-') == 0) {
            value = negative ? -0.0F : 0.0F;
            return true;
        }
        tooLarge = true;
        return false;
    }
    if (ec != std::errc()) {
        return false;
    }
    // Half a unit above the largest single still rounds down to it.
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    // kMax is 2^128 - 2^104, and one unit in its last place is 2^104, so limit is 2^128 - 2^103;
    // from there a double would round to infinity as a single. Anything below the limit but above
    // kMax is clamped, so "3.4028235e38", just above kMax, stores the largest single.
    const double limit = kMax + std::ldexp(1.0, 103);
    if (d >= limit) {
        tooLarge = true;
        return false;
    }
    const float f = d > kMax ? std::numeric_limits<float>::max() : static_cast<float>(d);
    value = negative ? -f : f;
    return true;
}

} // namespace

// The tests run in order and the first match wins; every ID not listed, including 0 and 65535,
// reads as unsigned.
ValueClass ValueClassOf(std::uint16_t id) {
    if (id == 5) {
        return ValueClass::Text;
    }
    if (id >= 52 && id <= 54) {
        return ValueClass::Single;
    }
    if ((id >= 97 && id <= 102) || (id >= 113 && id <= 130) || (id >= 250 && id <= 321) ||
        (id >= 500 && id <= 4189) || id == 30509) {
        return ValueClass::Signed;
    }
    return ValueClass::Unsigned;
}

// Text reads at any size, even zero. Signed stops at the integer widths, so 3 bytes has no signed
// reading but does read as unsigned. A size of 0 or above 8 has no numeric reading, which also
// keeps RecordValueText's 64-bit gather from overflowing.
bool HasValueReading(std::uint16_t dataId, std::size_t size) {
    switch (ValueClassOf(dataId)) {
    case ValueClass::Text:
        return true;
    case ValueClass::Single:
        return size >= 1 && size <= 4;
    case ValueClass::Signed:
        return size == 1 || size == 2 || size == 4 || size == 8;
    case ValueClass::Unsigned:
        return size >= 1 && size <= 8;
    }
    return false;
}

// High nibble first: {0x0A, 0xFF} gives "0AFF", and no bytes give an empty text.
std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 0xF]);
    }
    return s;
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    // Negative zero also compares equal to 0, so it prints "0" without a sign.
    if (value == 0) {
        return "0";
    }
    // d.dddddddddddddde[+-]x: fifteen significant digits, correctly rounded.
    char buf[64];
    // %.14e writes one digit, the point, fourteen digits, then e, a sign and the exponent, so
    // buf[0] and the fourteen digits after the point are the fifteen significant digits. The
    // exponent is read from this rounded text: 999999999999999.9 rounds to 1.00000000000000e+15
    // and so prints as "1E15".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    digits.push_back(buf[0]);
    digits.append(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string out = value < 0 ? "-" : "";
    // Examples: 1.5e20 gives digits "15" and exponent 20, hence "1.5E20"; 0.000001 has exponent -6
    // and gives "1E-6", while 0.00001 has exponent -5 and stays plain.
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // An exponent of -3 puts two zeros after "0.", so 0.00123 gives "0.00123".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // When the point falls past the last digit, zeros fill out the integer, so digits "12" with
    // exponent 3 give "1200". Otherwise the point splits the digits, so "12345" with exponent 2
    // gives "123.45".
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits);
    }
    return out;
}

// One reading per class (ValueClassOf); a size the class cannot read gives
// an empty value (HasValueReading).
std::string RecordValueText(std::uint16_t dataId, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const ValueClass cls = ValueClassOf(dataId);
    if (cls == ValueClass::Text) {
        // Without a zero byte the whole data is the text, and an empty record gives an empty text.
        const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        return std::string(bytes.begin(), end);
    }
    if (!HasValueReading(dataId, n)) {
        return {};
    }
    std::uint64_t v = 0;
    // Big-endian gather: HasValueReading has limited numeric sizes to 8, so the bytes fit in the
    // low end of v.
    for (const std::uint8_t b : bytes) {
        v = (v << 8) | b;
    }
    switch (cls) {
    case ValueClass::Text:
        break;
    case ValueClass::Single: {
        // Only the low 32 bits form the pattern, so 1 to 3 bytes give a single whose high bytes
        // are zero; 3F 80 00 00 reads as 1.
        const auto bits = static_cast<std::uint32_t>(v);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return FormatGeneral(static_cast<double>(f));
    }
    case ValueClass::Signed:
        // Truncating to the width makes the top bit the sign: FF FE gives -2 here but 65534 in the
        // unsigned class.
        switch (n) {
        case 1:
            return std::to_string(static_cast<std::int8_t>(v));
        case 2:
            return std::to_string(static_cast<std::int16_t>(v));
        case 4:
            return std::to_string(static_cast<std::int32_t>(v));
        default:
            return std::to_string(static_cast<std::int64_t>(v));
        }
    case ValueClass::Unsigned:
        return std::to_string(v);
    }
    return {};
}

bool ParseHexBytes(std::string_view text, std::size_t size, std::vector<std::uint8_t>& bytes,
                   std::string& error, std::string_view language) {
    text = trimmed(text);
    // One "0x" is taken off after trimming, and blanks between the digits are skipped below, so
    // "0x12 34" for size 2 gives 12 34.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (HexDigitValue(c) < 0) {
            error = pickText(language, "16進数でない文字があります。",
                             "The data holds a character that is not a hexadecimal digit.");
            return false;
        }
        digits.push_back(c);
    }
    // The count is checked only after every character is known to be hex, so a stray letter is
    // reported as such rather than as a wrong length. A size of 0 accepts only an empty text or a
    // bare "0x".
    if (digits.size() != 2 * size) {
        error = pickText(language,
                         "データは " + std::to_string(size) + " バイト（16進数 " +
                             std::to_string(2 * size) + " 桁）です。入力は " +
                             std::to_string(digits.size()) + " 桁です。",
                         "The data is " + std::to_string(size) + " bytes (" +
                             std::to_string(2 * size) + " hexadecimal digits); " +
                             std::to_string(digits.size()) + " digits were given.");
        return false;
    }
    // Built in a local vector so that `bytes` stays untouched on every refusal.
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(HexDigitValue(digits[2 * i]) * 16 +
                                           HexDigitValue(digits[2 * i + 1]));
    }
    bytes = std::move(out);
    error.clear();
    return true;
}

bool ParseValueText(std::uint16_t dataId, std::string_view value, std::size_t size,
                    std::vector<std::uint8_t>& bytes, std::string& error,
                    std::string_view language) {
    // A numeric class at a size it cannot read is refused before the text is looked at, while text
    // IDs pass at any size.
    if (!HasValueReading(dataId, size)) {
        error = noReading(language, size);
        return false;
    }
    const ValueClass cls = ValueClassOf(dataId);
    std::vector<std::uint8_t> out;
    if (cls == ValueClass::Text) {
        if (value.find('\0') != std::string_view::npos) {
            error = pickText(language, "文字列にゼロのバイトは入れられません。",
                             "The text cannot hold a zero byte.");
            return false;
        }
        // A line break would start a record of its own in the CSV listing;
        // no control character belongs in a name. (In cp932 every byte
        // below 0x20, and 0x7F, is a character of its own.)
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            error = pickText(language, "文字列に改行などの制御文字は入れられません。",
                             "The text cannot hold a line break or another control character.");
            return false;
        }
        // The limit is in bytes, so a two-byte cp932 character counts twice. Text is not trimmed,
        // so surrounding blanks are kept and counted.
        if (value.size() > size) {
            error = pickText(language,
                             "文字列が長すぎます（" + std::to_string(value.size()) + " バイト、最大 " +
                                 std::to_string(size) + " バイト）。",
                             "The text is too long (" + std::to_string(value.size()) +
                                 " bytes, at most " + std::to_string(size) + ").");
            return false;
        }
        // Zero padding ends a shorter text. A text exactly `size` bytes long has no zero byte, and
        // RecordValueText reads it back whole.
        out.assign(size, 0);
        std::copy(value.begin(), value.end(), out.begin());
        bytes = std::move(out);
        error.clear();
        return true;
    }
    const std::string_view text = trimmed(value);
    if (text.empty()) {
        error = pickText(language, "値を入力して下さい。", "Enter a value.");
        return false;
    }
    // A copy of the trimmed text for the refusal messages.
    const std::string shown(text);
    // Numeric sizes that reach here are 1 to 8, so bits runs from 8 to 64.
    const unsigned bits = static_cast<unsigned>(size * 8);
    if (cls == ValueClass::Single) {
        float f = 0;
        bool tooLarge = false;
        if (!parseSingle(text, f, tooLarge)) {
            error = tooLarge ? pickText(language,
                                        "値 " + shown + " は単精度浮動小数点数の範囲を超えています。",
                                        "The value " + shown + " is beyond single precision.")
                             : pickText(language, "値 " + shown + " は数値ではありません。",
                                        "The value " + shown + " is not a number.");
            return false;
        }
        std::uint32_t pattern = 0;
        std::memcpy(&pattern, &f, sizeof pattern);
        // Shorter singles keep only the low bytes of the pattern, so the bits above them must be
        // zero. "0" fits any size, but "1" (3F800000) does not fit 2 bytes, and neither does "-0",
        // whose sign bit is set.
        if (bits < 32 && (pattern >> bits) != 0) {
            error = pickText(
                language,
                "値 " + shown + " のビットパターン " + BytesToHex(std::vector<std::uint8_t>{
                                                          static_cast<std::uint8_t>(pattern >> 24),
                                                          static_cast<std::uint8_t>(pattern >> 16),
                                                          static_cast<std::uint8_t>(pattern >> 8),
                                                          static_cast<std::uint8_t>(pattern)}) +
                    " は " + std::to_string(size) + " バイトに収まりません。",
                "The bit pattern of " + shown + " does not fit " + std::to_string(size) +
                    " bytes.");
            return false;
        }
        putBigEndian(pattern, size, out);
        bytes = std::move(out);
        error.clear();
        return true;
    }
    bool negative = false;
    bool tooLarge = false;
    std::uint64_t magnitude = 0;
    if (!parseDecimal(text, negative, magnitude, tooLarge)) {
        error = pickText(language, "値 " + shown + " は整数ではありません。",
                         "The value " + shown + " is not an integer.");
        return false;
    }
    std::uint64_t pattern = 0;
    // A number beyond 64 bits is reported as not fitting, with the limits, rather than as not an
    // integer.
    bool fits = !tooLarge;
    std::string limits;
    if (cls == ValueClass::Signed) {
        // For 1 byte maxPositive is 127 and the negative side reaches one further, to -128; at 64
        // bits the shift is 63, which stays in range.
        const std::uint64_t maxPositive = (std::uint64_t{1} << (bits - 1)) - 1;
        fits = fits && (negative ? magnitude <= maxPositive + 1 : magnitude <= maxPositive);
        // Two's complement masked to the width: "-1" in 2 bytes becomes 0xFFFF, written FF FF.
        pattern = negative ? (~magnitude + 1) : magnitude;
        if (bits < 64) {
            pattern &= (std::uint64_t{1} << bits) - 1;
        }
        limits = "-" + std::to_string(maxPositive + 1) + " ～ " + std::to_string(maxPositive);
    } else {
        // The 64-bit case is written out because shifting 1 by 64 bits is undefined.
        const std::uint64_t max =
            bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
        // Only "-0" passes as a negative unsigned value, and it is stored as zero.
        fits = fits && (negative ? magnitude == 0 : magnitude <= max);
        pattern = negative ? 0 : magnitude;
        limits = "0 ～ " + std::to_string(max);
    }
    if (!fits) {
        const char* kind = cls == ValueClass::Signed ? "符号付き" : "符号なし";
        const char* kindEn = cls == ValueClass::Signed ? "signed" : "unsigned";
        error = pickText(language,
                         "値 " + shown + " は " + std::to_string(size) + " バイトの" + kind +
                             "整数に収まりません（" + limits + "）。",
                         "The value " + shown + " does not fit a " + std::to_string(size) +
                             "-byte " + kindEn + " integer (" + limits + ").");
        return false;
    }
    putBigEndian(pattern, size, out);
    bytes = std::move(out);
    error.clear();
    return true;
}

bool ParseDataId(std::string_view text, std::uint16_t& dataId) {
    text = trimmed(text);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // At most four digits keep the value within 16 bits: "1A" gives 26, while an empty text, a
    // bare "0x" and "12345" are refused.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    unsigned v = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            return false;
        }
        v = v * 16 + static_cast<unsigned>(d);
    }
    dataId = static_cast<std::uint16_t>(v);
    return true;
}

std::string RangeText(const TFormat& definition, std::size_t size) {
    if (!definition.HasRange) {
        return {};
    }
    // The limits in parentheses come from MakeRowTexts, called on a zero-filled record of this
    // size with the definition, and are added only when it gives a minimum text.
    TParamRecord probe{definition.DataId, std::vector<std::uint8_t>(size, 0)};
    const ParamRowTexts row = MakeRowTexts(probe, &definition);
    std::string text = std::to_string(definition.Minimum) + " ～ " +
                       std::to_string(definition.Maximum);
    if (!row.Minimum.empty()) {
        text += " (" + row.Minimum + " ～ " + row.Maximum + ")";
    }
    return text;
}

RangeState CheckRange(const TParamRecord& record, const TFormat* definition) {
    if (definition == nullptr || !definition->HasRange) {
        return RangeState::NoRange;
    }
    const std::size_t size = record.Size();
    // Text is tested here separately because HasValueReading accepts text of any size.
    if (!HasValueReading(record.DataId, size) ||
        ValueClassOf(record.DataId) == ValueClass::Text) {
        return RangeState::Unknown;
    }
    std::uint64_t raw = 0;
    for (const std::uint8_t b : record.Data) {
        raw = (raw << 8) | b;
    }
    const auto outside = [](bool out) { return out ? RangeState::Outside : RangeState::Inside; };
    switch (ValueClassOf(record.DataId)) {
    case ValueClass::Text:
        break;
    case ValueClass::Single: {
        const auto bits = static_cast<std::uint32_t>(raw);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        const auto lo = static_cast<double>(definition->Minimum);
        const auto hi = static_cast<double>(definition->Maximum);
        return outside(!(f >= lo && f <= hi)); // NaN is outside every range
    }
    case ValueClass::Signed: {
        const unsigned shift = static_cast<unsigned>(64 - 8 * size);
        // Sign extension: the value is shifted to the top of 64 bits and back arithmetically. For
        // 2 bytes the shift is 48, so FF FE becomes -2; at 8 bytes the shift is 0.
        const auto v = static_cast<std::int64_t>(raw << shift) >> shift;
        return outside(v < definition->Minimum || v > definition->Maximum);
    }
    case ValueClass::Unsigned: {
        // A negative minimum takes no unsigned value out; a negative maximum
        // leaves no unsigned value in.
        const bool belowMin = definition->Minimum > 0 &&
                              raw < static_cast<std::uint64_t>(definition->Minimum);
        const bool aboveMax = definition->Maximum < 0 ||
                              raw > static_cast<std::uint64_t>(definition->Maximum);
        // Example: with minimum -5 and maximum 10, raw 3 is inside and raw 11 is outside; casting
        // a positive limit to unsigned keeps its value.
        return outside(belowMin || aboveMax);
    }
    }
    return RangeState::Unknown;
}

// Only Outside counts, so NoRange and Unknown are treated as in range.
bool IsOutOfRange(const TParamRecord& record, const TFormat* definition) {
    return CheckRange(record, definition) == RangeState::Outside;
}

} // namespace qel
