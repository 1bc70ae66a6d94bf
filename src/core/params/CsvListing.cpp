#include "core/params/CsvListing.h"

#include "core/params/Misc.h"
#include "core/params/RecordValue.h"
#include "core/text/Cp932.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel {
namespace {

// Two digits per byte; false when the text is not that.
bool hexBytes(std::string_view hex, std::vector<std::uint8_t>& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.assign(hex.size() / 2, 0);
    try {
        return HexTextToBytes(std::span<std::uint8_t>(bytes), hex);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::uint64_t bigEndian(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t v = 0;
    for (const std::uint8_t b : bytes) {
        v = (v << 8) | b;
    }
    return v;
}

} // namespace

std::string FormatGeneral(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    // d.dddddddddddddde[+-]x: fifteen significant digits, correctly rounded.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    digits.push_back(buf[0]);
    digits.append(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string out = value < 0 ? "-" : "";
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
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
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

std::string CsvValue(std::uint16_t dataId, std::string_view dataHex) {
    std::vector<std::uint8_t> bytes;
    if (!hexBytes(dataHex, bytes)) {
        return {};
    }
    const std::size_t n = bytes.size();
    if (dataId == 5) {
        std::string text(bytes.begin(), bytes.end());
        return text.substr(0, text.find('\0'));
    }
    if (dataId >= 52 && dataId <= 54) {
        if (n == 0 || n > 4) {
            return {};
        }
        const auto bits = static_cast<std::uint32_t>(bigEndian(bytes));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return FormatGeneral(static_cast<double>(f));
    }
    if (ValueClassOf(dataId) == ValueClass::Signed) {
        const std::uint64_t v = bigEndian(bytes);
        switch (n) {
        case 1:
            return std::to_string(static_cast<std::int8_t>(v));
        case 2:
            return std::to_string(static_cast<std::int16_t>(v));
        case 4:
            return std::to_string(static_cast<std::int32_t>(v));
        case 8:
            return std::to_string(static_cast<std::int64_t>(v));
        default:
            return {};
        }
    }
    if (n == 0 || n > 8) {
        return {};
    }
    return std::to_string(bigEndian(bytes));
}

std::string CsvRowLine(const ParamRowTexts& row) {
    std::string id = row.DataId;
    std::uint16_t dataId = 0;
    try {
        dataId = static_cast<std::uint16_t>(HexTextToUInt32(row.DataId) & 0xFFFFu);
        id = std::to_string(dataId);
    } catch (const std::invalid_argument&) {
        // Not a row this program made; its text goes out as it is.
    }
    std::string line;
    line.reserve(id.size() + row.Size.size() + 2 * row.Data.size() + row.Description.size() + 16);
    line += id;
    line += ',';
    line += row.Size;
    line += ",0x";
    line += row.Data;
    line += ',';
    line += CsvValue(dataId, row.Data);
    line += ',';
    line += row.Description;
    return line;
}

std::string MakeCsvListing(std::string_view firmVersion, std::string_view machineType,
                           const std::vector<ParamRowTexts>& rows) {
    static const std::string version = text::cp932FromUtf8Lossy("バージョン,");
    static const std::string type = text::cp932FromUtf8Lossy("機種名,");
    static const std::string columns =
        text::cp932FromUtf8Lossy("データID,データサイズ,データ内容,データ値,コメント");
    std::string out;
    out += version;
    out += firmVersion;
    out += "\r\n";
    out += type;
    out += machineType;
    out += "\r\n";
    out += columns;
    out += "\r\n";
    for (const ParamRowTexts& row : rows) {
        out += CsvRowLine(row);
        out += "\r\n";
    }
    return out;
}

} // namespace qel
