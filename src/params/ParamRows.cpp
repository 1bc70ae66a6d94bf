/*
 * Turns parameter records into the list's text rows and judges a row's data against its range.
 * MakeRows looks up each record's definition, if any, and MakeRowTexts writes hex and decimal
 * texts, adding the description and range only when a definition exists. RowRangeState reads those
 * texts back as numbers.
 */
#include "params/ParamRows.h"

#include "params/Misc.h"

#include <cstdio>

namespace qel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Always 16 digits of the value's 64-bit two's-complement form, lowest digit last: 100 gives
// 0000000000000064 and -1 gives sixteen Fs.
std::string hex16(std::int64_t value) {
    auto v = static_cast<std::uint64_t>(value);
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kHex[v & 0xF];
        v >>= 4;
    }
    return s;
}

// "0x" + text as an unsigned 64-bit number; false when it is not one.
bool hexToU64(const std::string& text, std::uint64_t& value) {
    // An empty text is no number, and more than 16 digits cannot fit 64 bits.
    if (text.empty() || text.size() > 16) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            return false;
        }
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return true;
}

} // namespace

ParamRowTexts MakeRowTexts(const TParamRecord& record, const TFormat* definition) {
    ParamRowTexts row;
    char buf[16];
    // At least four uppercase digits, zero-padded: id 0x10 reads 0010.
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(record.DataId));
    row.DataId = buf;
    row.Size = std::to_string(record.Size());
    // Two digits per byte, high half first: bytes 01 2C give 012C.
    row.Data.reserve(record.Size() * 2);
    for (const std::uint8_t b : record.Data) {
        row.Data.push_back(kHex[b >> 4]);
        row.Data.push_back(kHex[b & 0xF]);
    }
    if (definition != nullptr) {
        row.Description = definition->Description;
        if (definition->HasRange && record.Size() <= 16) {
            // The range is cut to two digits per byte: a 2-byte record with minimum 100 shows
            // 0064. A zero-size record keeps no digits, so its row reads as having no range.
            const std::size_t keep = std::min<std::size_t>(16, 2 * record.Size());
            row.Minimum = hex16(definition->Minimum).substr(16 - keep);
            row.Maximum = hex16(definition->Maximum).substr(16 - keep);
        }
    }
    return row;
}

std::vector<ParamRowTexts> MakeRows(const TParams& records, const TQELFormatData* formats) {
    std::vector<ParamRowTexts> rows;
    rows.reserve(records.size());
    for (const TParamRecord& r : records) {
        const TFormat* def = nullptr;
        if (formats != nullptr) {
            const auto it = formats->FindDefinition(r.DataId);
            if (it != formats->Definitions.end()) {
                def = &*it;
            }
        }
        rows.push_back(MakeRowTexts(r, def));
    }
    return rows;
}

std::size_t UsedImageBytes(const TParams& records) {
    // The fixed minimum image size plus each record's encoded size.
    std::size_t used = TQELParamData::kMinImageSize;
    for (const TParamRecord& r : records) {
        used += EncodedRecordSize(r.Size());
    }
    return used;
}

RangeState RowRangeState(const ParamRowTexts& row) {
    if (row.Minimum.empty() && row.Maximum.empty()) {
        return RangeState::NoRange;
    }
    std::uint64_t d = 0;
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    // Data over 8 bytes (more than 16 digits) or any non-hex character gives Unknown.
    if (!hexToU64(row.Data, d) || !hexToU64(row.Minimum, lo) || !hexToU64(row.Maximum, hi)) {
        return RangeState::Unknown;
    }
    // Both bounds are exclusive: data equal to either one counts as Outside.
    return (lo < d && d < hi) ? RangeState::Inside : RangeState::Outside;
}

} // namespace qel
