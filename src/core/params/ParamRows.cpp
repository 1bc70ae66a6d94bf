/*
 * Renders a parameter record as the cp932 texts of a list row, and sums the bytes an image would
 * use. MakeRowTexts fills every column in one pass. RowIdText, RowDataText and RowLimitText
 * produce single columns by the same rules. MakeRows applies the full form to every record, using
 * the first definition of its ID.
 */
#include "core/params/ParamRows.h"

#include "core/params/Misc.h"

#include <algorithm>
#include <cstring>

namespace qel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The two hexadecimal digits of every byte value.
struct HexPairs {
    // Built at compile time, so each data byte becomes its two characters with one copy instead of
    // a formatting call.
    char digits[256][2];
    constexpr HexPairs() : digits() {
        for (int b = 0; b < 256; ++b) {
            digits[b][0] = kHex[b >> 4];
            digits[b][1] = kHex[b & 0xF];
        }
    }
};
constexpr HexPairs kHexPairs;

// The last `digits` (at most 16) of the value's 16 hexadecimal digits.
std::string lastHexDigits(std::int64_t value, std::size_t digits) {
    // A negative value becomes its two's-complement pattern: a Minimum of -1 kept to 4 digits
    // gives FFFF.
    auto v = static_cast<std::uint64_t>(value);
    std::string s(digits, '0');
    // Filled from the right, and digits beyond the requested count are dropped: 0x12345 with 4
    // digits gives 2345.
    for (std::size_t i = digits; i-- > 0;) {
        s[i] = kHex[v & 0xF];
        v >>= 4;
    }
    return s;
}


} // namespace

ParamRowTexts MakeRowTexts(const TParamRecord& record, const TFormat* definition) {
    ParamRowTexts row;
    MakeRowTexts(record, definition, row);
    return row;
}

void MakeRowTexts(const TParamRecord& record, const TFormat* definition, ParamRowTexts& row) {
    // Written digit by digit: a refill makes these texts for every record.
    row.DataId = lastHexDigits(record.DataId, 4);
    row.Size = std::to_string(record.Size());
    // Resizing the row's existing text lets a reused row be rewritten in place, byte pair by byte
    // pair.
    row.Data.resize(record.Data.size() * 2);
    char* out = row.Data.data();
    for (const std::uint8_t b : record.Data) {
        std::memcpy(out, kHexPairs.digits[b], 2);
        out += 2;
    }
    if (definition != nullptr) {
        row.Description = definition->Description;
        if (definition->HasRange && record.Size() <= 16) {
            // Two digits are kept per byte, up to 16: a 3-byte record keeps 6 digits, and any
            // record of 9 to 16 bytes keeps all 16.
            const std::size_t keep = std::min<std::size_t>(16, 2 * record.Size());
            row.Minimum = lastHexDigits(definition->Minimum, keep);
            row.Maximum = lastHexDigits(definition->Maximum, keep);
            // Only rows with a shown range return here. Every other path clears both limits below,
            // which matters because `row` may still hold another record's texts.
            return;
        }
    } else {
        row.Description.clear();
    }
    row.Minimum.clear();
    row.Maximum.clear();
}

std::string RowIdText(std::uint16_t dataId) { return lastHexDigits(dataId, 4); }

std::string RowDataText(const TParamRecord& record) {
    std::string text(record.Data.size() * 2, '\0');
    char* out = text.data();
    for (const std::uint8_t b : record.Data) {
        std::memcpy(out, kHexPairs.digits[b], 2);
        out += 2;
    }
    return text;
}

std::string RowLimitText(const TParamRecord& record, const TFormat* definition, bool maximum) {
    if (definition == nullptr || !definition->HasRange || record.Size() > 16) {
        return {};
    }
    return lastHexDigits(maximum ? definition->Maximum : definition->Minimum,
                         std::min<std::size_t>(16, 2 * record.Size()));
}

std::vector<ParamRowTexts> MakeRows(const TParams& records, const TQELFormatData* formats) {
    std::vector<ParamRowTexts> rows;
    rows.reserve(records.size());
    for (const TParamRecord& r : records) {
        const TFormat* def = DefinitionOf(formats, r.DataId);
        rows.push_back(MakeRowTexts(r, def));
    }
    return rows;
}

std::size_t UsedImageBytes(const TParams& records) {
    // The sum starts from kMinImageSize, so an empty record list still reports that amount.
    std::size_t used = TQELParamData::kMinImageSize;
    for (const TParamRecord& r : records) {
        used += EncodedRecordSize(r.Size());
    }
    return used;
}


} // namespace qel
