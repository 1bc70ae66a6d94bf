/*
 * Builds an ImageComparison from two parameter images and renders it as text. CompareImages fills
 * three lists: header fields checked one by one, counters checked per group and row over the
 * longer table, and records paired by the key (data ID, rank among that ID's records) through a
 * map of the new image's records. The old image's records are walked first and give removed and
 * changed entries; new-image records left unpaired then become added entries. ComparisonSummary,
 * ComparisonLines and FormatComparison only read the result, picking the Japanese or English text
 * through pickText.
 */
#include "core/params/ImageCompare.h"

#include "core/common/Language.h"
#include "core/params/RecordValue.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace qel {
namespace {

std::string hexNumber(std::uint32_t value, int digits) {
    char buf[16];
    // The width comes from `digits`: hexNumber(0x1A, 4) gives "0x001A"; the widest call (8 digits)
    // needs 11 bytes of the buffer.
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(value));
    return buf;
}

std::string shownId(std::uint16_t id) {
    char buf[8];
    // Four uppercase digits, zero padded, as the list shows IDs: 26 gives "001A"; a 16-bit ID
    // never needs more than four.
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(id));
    return buf;
}

// An image text for display: UTF-8 (what cp932 cannot read shown as
// replacement characters), no control character.
std::string display(std::string_view cp932) {
    return text::ReplaceControls(text::displayFromCp932(cp932));
}

void compareHeader(const TQELParamData& a, const TQELParamData& b,
                   std::vector<HeaderChange>& out) {
    // Each helper appends only when the two values differ, so identical headers leave Header
    // empty; a number with hexDigits 0 is shown in decimal.
    const auto text = [&out](const char* field, const std::string& x, const std::string& y) {
        if (x != y) {
            out.push_back({field, display(x), display(y)});
        }
    };
    const auto number = [&out](const char* field, std::uint32_t x, std::uint32_t y, int hexDigits) {
        if (x != y) {
            out.push_back({field,
                           hexDigits > 0 ? hexNumber(x, hexDigits) : std::to_string(x),
                           hexDigits > 0 ? hexNumber(y, hexDigits) : std::to_string(y)});
        }
    };
    // The fields are checked in this fixed order, and the result and the formatted lines list them
    // in it.
    text("OSLanguageMagic", a.OSLanguageMagic, b.OSLanguageMagic);
    number("HeaderWord", a.HeaderWord, b.HeaderWord, 8);
    text("InitialMark", a.InitialMark, b.InitialMark);
    text("SystemName", a.SystemName, b.SystemName);
    number("HeaderByte1", a.HeaderByte1, b.HeaderByte1, 2);
    number("HeaderByte2", a.HeaderByte2, b.HeaderByte2, 2);
    number("OptionCounterCount", a.OptionCounterCount, b.OptionCounterCount, 0);
}

void compareCounters(const TQELParamData& a, const TQELParamData& b,
                     std::vector<CounterChange>& out) {
    // Rows run to the longer table; a row past the end of one table leaves that side nullopt,
    // which differs from any counter the other side has. Both sides are never absent at once.
    const std::size_t rows = std::max(a.OptionCounters.size(), b.OptionCounters.size());
    // Groups form the outer loop, so the result lists every row of group 0, then of group 1, then
    // of group 2.
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t k = 0; k < rows; ++k) {
            std::optional<OptionCounter> x;
            std::optional<OptionCounter> y;
            if (k < a.OptionCounters.size()) {
                x = a.OptionCounters[k].Counter[g];
            }
            if (k < b.OptionCounters.size()) {
                y = b.OptionCounters[k].Counter[g];
            }
            if (x != y) {
                out.push_back({k, g, x, y});
            }
        }
    }
}

// Each record's rank among the records of its ID.
std::vector<std::size_t> ranks(const TParams& records) {
    std::map<std::uint16_t, std::size_t> seen;
    std::vector<std::size_t> out;
    out.reserve(records.size());
    for (const TParamRecord& r : records) {
        // seen[id] starts at 0 on first use and the post-increment hands out 0, 1, 2...: records
        // with IDs 10, 1A, 10 get ranks 0, 0, 1.
        out.push_back(seen[r.DataId]++);
    }
    return out;
}

std::string counterText(const std::optional<OptionCounter>& c, std::string_view language) {
    if (!c) {
        return pickText(language, "なし", "none");
    }
    // The code is shown as four hex digits, e.g. "code 0x0012 A 3 B 7".
    return pickText(language, "コード ", "code ") + hexNumber(c->Code, 4) + " A " +
           std::to_string(c->ValueA) + " B " + std::to_string(c->ValueB);
}

const char* arrow(std::string_view language) { return pickText(language, " → ", " -> "); }

// A value for display; an empty text value shows as "".
std::string shownValue(const std::string& value) {
    // Without the quotes, an empty value would leave nothing after the colon.
    return value.empty() ? std::string("\"\"") : display(value);
}

std::string recordLine(const RecordChange& c, std::string_view language) {
    std::string line;
    switch (c.Kind) {
    case RecordChangeKind::Changed:
        line = pickText(language, "変更 ", "changed ");
        break;
    case RecordChangeKind::Added:
        line = pickText(language, "追加 ", "added ");
        break;
    case RecordChangeKind::Removed:
        line = pickText(language, "削除 ", "removed ");
        break;
    }
    line += c.ShownId;
    // Rank 0 shows no marker; rank 1 shows "[2]", counting from 1 for the reader.
    if (c.Rank > 0) {
        line += " [" + std::to_string(c.Rank + 1) + "]";
    }
    if (!c.Explanation.empty()) {
        line += " " + display(c.Explanation);
    }
    line += ": ";
    switch (c.Kind) {
    case RecordChangeKind::Changed: {
        std::string from = shownValue(c.OldValue);
        std::string to = shownValue(c.NewValue);
        if (c.OldValue == c.NewValue) {
            // Alike as values (a text after its zero byte, a NaN): the bytes
            // tell them apart.
            from += " (0x" + BytesToHex(c.OldData) + ")";
            to += " (0x" + BytesToHex(c.NewData) + ")";
        }
        line += from + arrow(language) + to;
        break;
    }
    case RecordChangeKind::Added:
        line += shownValue(c.NewValue);
        break;
    case RecordChangeKind::Removed:
        line += shownValue(c.OldValue);
        break;
    }
    return line;
}

} // namespace

// Only record changes are counted; header and counter differences are not.
std::size_t ImageComparison::Count(RecordChangeKind kind) const {
    return static_cast<std::size_t>(std::count_if(
        Records.begin(), Records.end(), [kind](const RecordChange& c) { return c.Kind == kind; }));
}

std::string ComparedValue(std::uint16_t dataId, const std::vector<std::uint8_t>& data) {
    // Where the ID's value class cannot read data of this size, the data is shown as "0x" followed
    // by hex instead.
    if (HasValueReading(dataId, data.size())) {
        return RecordValueText(dataId, data);
    }
    return "0x" + BytesToHex(data);
}

ImageComparison CompareImages(const TQELParamData& oldImage, const TQELParamData& newImage,
                              const TQELFormatData* definitions) {
    ImageComparison result;
    compareHeader(oldImage, newImage, result.Header);
    compareCounters(oldImage, newImage, result.Counters);

    const TParams& a = oldImage.Records;
    const TParams& b = newImage.Records;
    const std::vector<std::size_t> rankA = ranks(a);
    const std::vector<std::size_t> rankB = ranks(b);
    // Ranks number every record of an ID apart, so each (ID, rank) key occurs once and emplace
    // never meets a duplicate.
    std::map<std::pair<std::uint16_t, std::size_t>, std::size_t> indexB;
    for (std::size_t j = 0; j < b.size(); ++j) {
        indexB.emplace(std::make_pair(b[j].DataId, rankB[j]), j);
    }
    // make fills the fields that every kind shares; the explanation stays empty when DefinitionOf
    // finds no definition for the ID.
    const auto make = [definitions](RecordChangeKind kind, std::uint16_t id, std::size_t rank) {
        RecordChange c;
        c.Kind = kind;
        c.DataId = id;
        c.Rank = rank;
        c.ShownId = shownId(id);
        if (const TFormat* def = DefinitionOf(definitions, id)) {
            c.Explanation = def->Description;
        }
        return c;
    };
    // Marks the new-image records that found a partner, whether equal or not, so the second pass
    // adds only the others.
    std::vector<bool> matched(b.size(), false);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto it = indexB.find({a[i].DataId, rankA[i]});
        if (it != indexB.end()) {
            matched[it->second] = true;
            // Equal data gives no entry. Pairing is by ID and rank alone, so a record that moved
            // in the list with unchanged data counts as equal.
            if (a[i].Data == b[it->second].Data) {
                continue;
            }
        }
        // An old record whose key is missing from the new image is Removed; a paired record
        // reaching this line has different data and is Changed.
        RecordChange c = make(it == indexB.end() ? RecordChangeKind::Removed
                                                 : RecordChangeKind::Changed,
                              a[i].DataId, rankA[i]);
        // Positions are cast to 32-bit signed; the side without a record keeps -1.
        c.OldIndex = static_cast<std::int32_t>(i);
        c.OldData = a[i].Data;
        c.OldValue = ComparedValue(a[i].DataId, a[i].Data);
        if (it != indexB.end()) {
            const TParamRecord& other = b[it->second];
            c.NewIndex = static_cast<std::int32_t>(it->second);
            c.NewData = other.Data;
            c.NewValue = ComparedValue(other.DataId, other.Data);
        }
        result.Records.push_back(std::move(c));
    }
    // Added records follow all removed and changed ones, in the new image's order.
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (matched[j]) {
            continue;
        }
        RecordChange c = make(RecordChangeKind::Added, b[j].DataId, rankB[j]);
        c.NewIndex = static_cast<std::int32_t>(j);
        c.NewData = b[j].Data;
        c.NewValue = ComparedValue(b[j].DataId, b[j].Data);
        result.Records.push_back(std::move(c));
    }
    return result;
}

std::string ComparisonSummary(const ImageComparison& comparison, std::string_view language) {
    // Equal() covers the header and counters too, so "no changes" means all three lists are empty.
    if (comparison.Equal()) {
        return pickText(language, "変更はありません", "no changes");
    }
    const std::string changed = std::to_string(comparison.Count(RecordChangeKind::Changed));
    const std::string added = std::to_string(comparison.Count(RecordChangeKind::Added));
    const std::string removed = std::to_string(comparison.Count(RecordChangeKind::Removed));
    // All three record counts are always listed, zeros included; header and counter counts are
    // appended only when non-zero, with the English singular for exactly one.
    std::string line = pickText(language, "変更 " + changed + "、追加 " + added + "、削除 " + removed,
                                changed + " changed, " + added + " added, " + removed + " removed");
    if (!comparison.Header.empty()) {
        const std::string n = std::to_string(comparison.Header.size());
        line += pickText(language, "、ヘッダー " + n,
                         ", " + n + (comparison.Header.size() == 1 ? " header field"
                                                                    : " header fields"));
    }
    if (!comparison.Counters.empty()) {
        const std::string n = std::to_string(comparison.Counters.size());
        line += pickText(language, "、カウンタ " + n,
                         ", " + n + (comparison.Counters.size() == 1 ? " counter" : " counters"));
    }
    return line;
}

std::vector<std::string> ComparisonLines(const ImageComparison& comparison,
                                         std::string_view language) {
    std::vector<std::string> lines;
    // Header lines come first, then counter lines, then record lines, matching the order within
    // the result.
    for (const HeaderChange& h : comparison.Header) {
        lines.push_back(pickText(language, "ヘッダー ", "header ") + h.Field + ": " + h.Old +
                        arrow(language) + h.New);
    }
    for (const CounterChange& c : comparison.Counters) {
        const std::string row = std::to_string(c.Row);
        const std::string group = std::to_string(c.Group);
        lines.push_back(pickText(language, "カウンタ 行 " + row + " グループ " + group,
                                 "counter row " + row + " group " + group) +
                        ": " + counterText(c.Old, language) + arrow(language) +
                        counterText(c.New, language));
    }
    for (const RecordChange& r : comparison.Records) {
        lines.push_back(recordLine(r, language));
    }
    return lines;
}

std::string FormatComparison(const ImageComparison& comparison, std::string_view language,
                             std::size_t maxLines) {
    std::string out = ComparisonSummary(comparison, language);
    const std::vector<std::string> lines = ComparisonLines(comparison, language);
    // maxLines defaults to SIZE_MAX, which shows every line. For example, with 5 lines and
    // maxLines 3, three lines are shown, then "... and 2 more"; with 0, only the summary and the
    // "more" line remain.
    const std::size_t shown = std::min(maxLines, lines.size());
    for (std::size_t i = 0; i < shown; ++i) {
        out += "\n  " + lines[i];
    }
    if (shown < lines.size()) {
        const std::string rest = std::to_string(lines.size() - shown);
        out += "\n  " + pickText(language, "…ほか " + rest + " 件", "... and " + rest + " more");
    }
    return out;
}

} // namespace qel
