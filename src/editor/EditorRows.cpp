/*
 * Builds and orders the parameter editor's list rows, and composes the texts shown around them.
 * MakeEditorRows turns records into rows tagged with their image position and coloured by range.
 * SortRows orders those rows by the sort state and column that ListColumnClick steps through and
 * SanitiseSortSettings keeps in range. FindRowById locates a row by its data id.
 */
#include "editor/EditorRows.h"

#include "common/Language.h"
#include "params/Misc.h"
#include "text/Cp932.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace qel {
namespace {

// Only ASCII a to z are folded to upper case; every other byte, cp932 bytes included, compares as
// it stands.
unsigned char fold(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x61 && b <= 0x7A) ? static_cast<unsigned char>(b - 0x20) : b;
}

struct Captions {
    const char* ja;
    const char* en;
};

// Indexed by column number in ColumnCaption, so entries must follow the column constants' order.
constexpr Captions kColumnCaptions[kColumnCount] = {
    {"データID", "Data Id"}, {"説明", "Explanation"}, {"サイズ", "Size"},
    {"データ", "Data"},     {"最小値", "Min Value"},  {"最大値", "Max Value"},
};

// "0x" + text as an unsigned 64-bit number; false when it is not one.
bool hexToU64(std::string_view text, std::uint64_t& value) {
    // Allowing at most 16 digits keeps the value within 64 bits. An empty text is not a number, so
    // a row with only one bound stays uncoloured.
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

// Bytes compare as unsigned after folding, so bytes of 0x80 and above sort after ASCII. When one
// text is a prefix of the other, the shorter comes first: "AB" before "abc".
int CompareListText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(a[i]);
        const unsigned char y = fold(b[i]);
        if (x != y) {
            return static_cast<int>(x) - static_cast<int>(y);
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

int ListView1Compare(const EditorRow& a, const EditorRow& b, std::int32_t sortState,
                     std::int32_t columnToSort) {
    if (sortState == kSortImageOrder) {
        return (a.Tag > b.Tag) - (a.Tag < b.Tag);
    }
    // Descending swaps the operands instead of negating the result, so equal rows stay equal.
    const EditorRow& first = sortState == kSortDescending ? b : a;
    const EditorRow& second = sortState == kSortDescending ? a : b;
    switch (columnToSort) {
    case kColumnDataId:
        return CompareListText(first.Texts.DataId, second.Texts.DataId);
    case kColumnExplanation:
        return CompareListText(first.Texts.Description, second.Texts.Description);
    case kColumnSize:
        return (first.SizeValue > second.SizeValue) - (first.SizeValue < second.SizeValue);
    // Other columns are not sortable: every pair compares equal, and the stable sort keeps the
    // current order.
    default:
        return 0;
    }
}

void SortRows(std::vector<EditorRow>& rows, std::int32_t sortState, std::int32_t columnToSort) {
    if (sortState == kSortImageOrder) {
        // Tags are unique: a plain sort is enough, and rows already in image
        // order (every refill) cost one pass.
        if (!std::is_sorted(rows.begin(), rows.end(),
                            [](const EditorRow& a, const EditorRow& b) { return a.Tag < b.Tag; })) {
            std::sort(rows.begin(), rows.end(),
                      [](const EditorRow& a, const EditorRow& b) { return a.Tag < b.Tag; });
        }
        return;
    }
    // Rows with equal keys keep the order in which they are shown now.
    std::stable_sort(rows.begin(), rows.end(),
                     [sortState, columnToSort](const EditorRow& a, const EditorRow& b) {
                         return ListView1Compare(a, b, sortState, columnToSort) < 0;
                     });
}

RowColour ColorRow(const ParamRowTexts& row) {
    if (row.Minimum.empty() && row.Maximum.empty()) {
        return RowColour::Default;
    }
    std::uint64_t d = 0;
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    if (!hexToU64(row.Data, d) || !hexToU64(row.Minimum, lo) || !hexToU64(row.Maximum, hi)) {
        return RowColour::Default;
    }
    // Both bounds are exclusive: with min 10 and max 20, data 10 or 20 is out of range and 15 is
    // in range.
    return (lo < d && d < hi) ? RowColour::InRange : RowColour::OutOfRange;
}

std::vector<EditorRow> MakeEditorRows(const TParams& records, const TQELFormatData* formats) {
    std::vector<EditorRow> rows;
    rows.reserve(records.size());
    std::int32_t tag = 0;
    for (const TParamRecord& r : records) {
        const TFormat* def = nullptr;
        // Without format data, or without a definition for this id, the texts are made with a null
        // definition.
        if (formats != nullptr) {
            const auto it = formats->FindDefinition(r.DataId);
            if (it != formats->Definitions.end()) {
                def = &*it;
            }
        }
        EditorRow row;
        row.Texts = MakeRowTexts(r, def);
        // Tags count records from 0 in image order; image-order sorting relies on their being
        // unique.
        row.Tag = tag++;
        row.SizeValue = static_cast<std::int32_t>(r.Size());
        row.Colour = ColorRow(row.Texts);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool ListColumnClick(std::int32_t& sortState, std::int32_t& columnToSort, int column,
                     bool hasImage) {
    // A column past the size column, or any click while there is no image, leaves the state
    // unchanged.
    if (!hasImage || column < 0 || column > kColumnSize) {
        return false;
    }
    // Each click on the sorted column steps to the next of the three states; a click on another
    // column restarts at ascending.
    sortState = (sortState + 1) % 3;
    if (column != columnToSort) {
        sortState = kSortAscending;
        columnToSort = column;
    }
    return true;
}

void SanitiseSortSettings(std::int32_t& sortState, std::int32_t& columnToSort) {
    // Out-of-range values fall back to image order and the data id column.
    if (sortState < kSortAscending || sortState > kSortImageOrder) {
        sortState = kSortImageOrder;
    }
    if (columnToSort < kColumnDataId || columnToSort > kColumnSize) {
        columnToSort = kColumnDataId;
    }
}

std::string ColumnCaption(std::string_view language, int column) {
    if (column < 0 || column >= kColumnCount) {
        return {};
    }
    return pickText(language, kColumnCaptions[column].ja, kColumnCaptions[column].en);
}

std::string SortStatusText(std::string_view language, std::int32_t sortState,
                           std::int32_t columnToSort) {
    if (sortState == kSortImageOrder) {
        return pickText(language, "データレコード： 取得順", "Data record ： Receive order");
    }
    // Any state other than image order and ascending reads as descending.
    return ColumnCaption(language, columnToSort) + "： " +
           (sortState == kSortAscending ? pickText(language, "昇順", "Ascending order")
                                        : pickText(language, "降順", "Descending order"));
}

std::string DataSizeText(std::string_view language, std::size_t usedBytes,
                         std::int32_t imageSize) {
    // With 120 bytes used of 256, the text ends in "120 / 256 bytes".
    return std::string(pickText(language, "データサイズ： ", "Data size： ")) +
           std::to_string(usedBytes) + " / " + std::to_string(imageSize) + " bytes";
}

std::string FirmVersionText(std::string_view language, std::string_view firmVersionCp932) {
    // Converted lossily, so bytes that are not cp932 show as U+FFFD instead of failing.
    return std::string(pickText(language, "ファームバージョン： ", "Firm version： ")) +
           text::displayFromCp932(firmVersionCp932);
}

std::size_t FindRowById(const std::vector<EditorRow>& rows, std::string_view searchText,
                        bool& valid) {
    // The key filter lets blanks through; they carry no digit and are dropped.
    std::string digits;
    for (const char c : searchText) {
        if (c != ' ' && c != '\t') {
            digits.push_back(c);
        }
    }
    std::uint64_t value = 0;
    // At most eight digits remain once the blanks are dropped. An empty or non-hex text sets valid
    // false and returns rows.size(), and so does an id that no row has.
    valid = digits.size() <= 8 && hexToU64(digits, value);
    if (!valid) {
        return rows.size();
    }
    char key[16];
    // Ids compare as text, so the key uses at least four upper-case digits: "1a" and "01A" both
    // become "001A".
    std::snprintf(key, sizeof key, "%04llX", static_cast<unsigned long long>(value));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Texts.DataId == key) {
            return i;
        }
    }
    return rows.size();
}

} // namespace qel
