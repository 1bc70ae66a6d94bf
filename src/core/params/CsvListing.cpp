/*
 * Writes and reads the CSV listing of parameter records. MakeCsvListing writes three cp932 header
 * lines, then one line per row through CsvRowLine: decimal ID, size, 0x-prefixed hex data, value
 * text and description. CR and LF inside a field become spaces. ReadCsvRecords splits at every
 * comma with no quoting, skips blank lines and header lines, and reads only the first three fields
 * of each record. Any further commas, the value and the comment are ignored.
 */
#include "core/params/CsvListing.h"

#include "core/params/Misc.h"
#include "core/params/RecordValue.h"
#include "core/text/Cp932.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel {
namespace {

// Two digits per byte; false when the text is not that.
bool hexBytes(std::string_view hex, std::vector<std::uint8_t>& bytes) {
    // An odd length is refused first, so every byte has exactly two digits.
    if (hex.size() % 2 != 0) {
        return false;
    }
    // The vector is sized to the byte count that HexTextToBytes fills.
    bytes.assign(hex.size() / 2, 0);
    try {
        return HexTextToBytes(std::span<std::uint8_t>(bytes), hex);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// A field as the listing writes it: a line break inside it (a text record
// holding CR or LF bytes) becomes a space, so every record stays one line.
void appendField(std::string& line, std::string_view field) {
    for (const char c : field) {
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
}

} // namespace

// Data that is not hex gives an empty value field.
std::string CsvValue(std::uint16_t dataId, std::string_view dataHex) {
    std::vector<std::uint8_t> bytes;
    if (!hexBytes(dataHex, bytes)) {
        return {};
    }
    return RecordValueText(dataId, bytes);
}

std::string CsvRowLine(const ParamRowTexts& row) {
    std::string id = row.DataId;
    std::uint16_t dataId = 0;
    try {
        // The row's ID is hex text and is written in decimal, masked to 16 bits: "01F4" becomes
        // "500". If the text does not read, it is written unchanged and ID 0 is used for the value
        // column.
        dataId = static_cast<std::uint16_t>(HexTextToUInt32(row.DataId) & 0xFFFFu);
        id = std::to_string(dataId);
    } catch (const std::invalid_argument&) {
        // Not a row this program made; its text goes out as it is.
    }
    std::string line;
    // The reserve is an estimate; the line may grow past it.
    line.reserve(id.size() + row.Size.size() + 2 * row.Data.size() + row.Description.size() + 16);
    appendField(line, id);
    line += ',';
    appendField(line, row.Size);
    // "0x" is written before the data because ReadCsvRecords refuses data without it.
    line += ",0x";
    appendField(line, row.Data);
    line += ',';
    appendField(line, CsvValue(dataId, row.Data));
    line += ',';
    appendField(line, row.Description);
    return line;
}

std::string MakeCsvListing(std::string_view firmVersion, std::string_view machineType,
                           const std::vector<ParamRowTexts>& rows) {
    // These are static, so each text is converted to cp932 only once per process.
    static const std::string version = text::cp932FromUtf8Lossy("バージョン,");
    static const std::string type = text::cp932FromUtf8Lossy("機種名,");
    static const std::string columns =
        text::cp932FromUtf8Lossy("データID,データサイズ,データ内容,データ値,コメント");
    std::string out;
    out += version;
    appendField(out, firmVersion);
    out += "\r\n";
    out += type;
    appendField(out, machineType);
    out += "\r\n";
    out += columns;
    out += "\r\n";
    for (const ParamRowTexts& row : rows) {
        out += CsvRowLine(row);
        out += "\r\n";
    }
    return out;
}

namespace {

// The fields of one listing line, split at every comma.
std::vector<std::string_view> csvFields(std::string_view line) {
    // A line with no comma gives a single field, so fields[0] always exists.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

bool decimalField(std::string_view text, std::uint32_t max, std::uint32_t& value) {
    // A text longer than 10 characters is refused before parsing. from_chars into an unsigned
    // value also rejects a sign and reports overflow.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at 'a' and fails.
    return ec == std::errc() && ptr == text.data() + text.size() && value <= max;
}

} // namespace

bool ReadCsvRecords(std::string_view listing, std::string_view language, TParams& records,
                    CsvReadError& error) {
    static const std::string heads[] = {text::cp932FromUtf8Lossy("バージョン"),
                                        text::cp932FromUtf8Lossy("機種名"),
                                        text::cp932FromUtf8Lossy("データID")};
    // Blank lines are counted too, so error.line is the line's number in the file.
    std::size_t lineNo = 0;
    std::size_t start = 0;
    const auto refuse = [&](const std::string& message) {
        error.line = lineNo;
        error.message = message;
        return false;
    };
    // Lines are split at LF and a trailing CR is removed, so both CRLF and LF listings read. A
    // last line with no newline is still read.
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) {
            end = listing.size();
        }
        std::string_view line = listing.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = csvFields(line);
        if (lineNo <= 3 && fields[0] == heads[lineNo - 1]) {
            continue; // the header lines
        }
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        // Fields after the third are never read.
        if (fields.size() < 3) {
            return refuse("expected ID,size,0xDATA");
        }
        if (!decimalField(fields[0], 0xFFFF, id)) {
            return refuse("\"" + text::displayFromCp932(fields[0]) +
                          "\" is not a data ID (decimal 0 to 65535)");
        }
        if (!decimalField(fields[1], TQELParamData::kMaxRecordSize, size)) {
            return refuse("\"" + text::displayFromCp932(fields[1]) +
                          "\" is not a record size (0 to " +
                          std::to_string(TQELParamData::kMaxRecordSize) + ")");
        }
        const std::string_view hex = fields[2];
        if (hex.size() < 2 || hex[0] != '0' || (hex[1] != 'x' && hex[1] != 'X')) {
            return refuse("the data \"" + text::displayFromCp932(hex) +
                          "\" does not start with 0x");
        }
        std::vector<std::uint8_t> data;
        std::string why;
        // The reason from ParseHexBytes is prefixed with the record's ID.
        if (!ParseHexBytes(hex, size, data, why, language)) {
            return refuse("ID " + std::to_string(id) + ": " + why);
        }
        // Records are appended in listing order. After a refusal, the rows read before it stay in
        // records.
        records.push_back({static_cast<std::uint16_t>(id), std::move(data)});
    }
    return true;
}

} // namespace qel
