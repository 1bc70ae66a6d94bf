#include "core/params/ListRows.h"

#include "core/params/RecordValue.h"

#include "core/common/Language.h"
#include "core/params/Misc.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace qel {
namespace {

unsigned char fold(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x61 && b <= 0x7A) ? static_cast<unsigned char>(b - 0x20) : b;
}

struct Captions {
    const char* ja;
    const char* en;
};

constexpr Captions kColumnCaptions[kColumnCount] = {
    {"データID", "Data Id"}, {"説明", "Explanation"}, {"サイズ", "Size"},
    {"データ", "Data"},      {"最小値", "Min Value"}, {"最大値", "Max Value"},
};

} // namespace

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

int ListView1Compare(const ListRow& a, const ListRow& b, std::int32_t sortState,
                     std::int32_t columnToSort) {
    if (sortState == kSortImageOrder) {
        return (a.Tag > b.Tag) - (a.Tag < b.Tag);
    }
    const ListRow& first = sortState == kSortDescending ? b : a;
    const ListRow& second = sortState == kSortDescending ? a : b;
    switch (columnToSort) {
    case kColumnDataId:
        return CompareListText(first.Texts.DataId, second.Texts.DataId);
    case kColumnExplanation:
        return CompareListText(first.Texts.Description, second.Texts.Description);
    case kColumnSize:
        return (first.SizeValue > second.SizeValue) - (first.SizeValue < second.SizeValue);
    default:
        return 0;
    }
}

namespace {

// A row's place in a sort: the first sixteen bytes of its key text (a-z
// folded, big-endian, zero-padded) or its number, where its whole folded text
// lies in the sort's text store, and its position before the sort.
struct SortKey {
    std::uint64_t prefix;
    std::uint64_t prefix2;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t index;
};

// Prefixes that differ order two texts as CompareListText does: a text that
// ends early is padded with the smallest byte, and the shorter text of a
// pair that agrees so far comes first.
std::uint64_t textPrefix(const char* folded, std::size_t length, std::size_t from) {
    std::uint64_t p = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        p = (p << 8) | (i < length ? static_cast<unsigned char>(folded[i]) : 0u);
    }
    return p;
}

// The rows in the order of the keys: each row moved once, read where it
// lies and written in order.
void applyOrder(std::vector<ListRow>& rows, const std::vector<SortKey>& keys) {
    std::vector<ListRow> sorted;
    sorted.reserve(rows.size());
    for (const SortKey& k : keys) {
        sorted.push_back(std::move(rows[k.index]));
    }
    rows.swap(sorted);
}

} // namespace

void SortRows(std::vector<ListRow>& rows, std::int32_t sortState, std::int32_t columnToSort) {
    if (sortState == kSortImageOrder) {
        // Tags are unique: a plain sort is enough, and rows already in image
        // order (every refill) cost one pass.
        if (!std::is_sorted(rows.begin(), rows.end(),
                            [](const ListRow& a, const ListRow& b) { return a.Tag < b.Tag; })) {
            std::sort(rows.begin(), rows.end(),
                      [](const ListRow& a, const ListRow& b) { return a.Tag < b.Tag; });
        }
        return;
    }
    if (columnToSort < kColumnDataId || columnToSort > kColumnSize) {
        return; // every pair compares equal
    }
    // The order of ListView1Compare with the earlier row first among equals,
    // sorted through small keys so that the rows themselves move only once.
    // The texts are folded once into one store, where ties compare byte-wise.
    std::vector<SortKey> keys(rows.size());
    std::string store;
    if (columnToSort != kColumnSize) {
        std::size_t total = 0;
        for (const ListRow& row : rows) {
            total +=
                (columnToSort == kColumnDataId ? row.Texts.DataId : row.Texts.Description).size();
        }
        if (total > UINT32_MAX) {
            std::stable_sort(rows.begin(), rows.end(),
                             [sortState, columnToSort](const ListRow& a, const ListRow& b) {
                                 return ListView1Compare(a, b, sortState, columnToSort) < 0;
                             });
            return;
        }
        store.resize(total);
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow& row = rows[i];
        SortKey& k = keys[i];
        k.index = static_cast<std::uint32_t>(i);
        if (columnToSort == kColumnSize) {
            // Signed order as unsigned numbers.
            k.prefix = static_cast<std::uint32_t>(row.SizeValue) ^ 0x80000000u;
            k.prefix2 = 0;
            k.offset = 0;
            k.length = 0;
            continue;
        }
        const std::string& text =
            columnToSort == kColumnDataId ? row.Texts.DataId : row.Texts.Description;
        char* folded = store.data() + used;
        for (std::size_t j = 0; j < text.size(); ++j) {
            folded[j] = static_cast<char>(fold(text[j]));
        }
        k.prefix = textPrefix(folded, text.size(), 0);
        k.prefix2 = textPrefix(folded, text.size(), 8);
        k.offset = static_cast<std::uint32_t>(used);
        k.length = static_cast<std::uint32_t>(text.size());
        used += text.size();
    }
    const bool descending = sortState == kSortDescending;
    const char* const texts = store.data();
    std::sort(keys.begin(), keys.end(), [descending, texts](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix) {
            return descending ? a.prefix > b.prefix : a.prefix < b.prefix;
        }
        if (a.prefix2 != b.prefix2) {
            return descending ? a.prefix2 > b.prefix2 : a.prefix2 < b.prefix2;
        }
        // Equal prefixes: texts of up to sixteen bytes and of one length are equal.
        if (a.length > 16 || a.length != b.length) {
            const std::size_t common = std::min(a.length, b.length);
            int c = common > 16
                        ? std::memcmp(texts + a.offset + 16, texts + b.offset + 16, common - 16)
                        : 0;
            if (c == 0) {
                c = (a.length > b.length) - (a.length < b.length);
            }
            if (c != 0) {
                return descending ? c > 0 : c < 0;
            }
        }
        return a.index < b.index;
    });
    applyOrder(rows, keys);
}

RowColour ColorRow(const TParamRecord& record, const TFormat* definition) {
    switch (CheckRange(record, definition)) {
    case RangeState::Inside:
        return RowColour::InRange;
    case RangeState::Outside:
        return RowColour::OutOfRange;
    case RangeState::NoRange:
    case RangeState::Unknown:
        break;
    }
    return RowColour::Default;
}

std::vector<ListRow> MakeListRows(const TParams& records, const TQELFormatData* formats) {
    std::vector<ListRow> rows;
    rows.reserve(records.size());
    std::int32_t tag = 0;
    for (const TParamRecord& r : records) {
        const TFormat* def = DefinitionOf(formats, r.DataId);
        ListRow& row = rows.emplace_back();
        MakeRowTexts(r, def, row.Texts);
        row.Tag = tag++;
        row.SizeValue = static_cast<std::int32_t>(r.Size());
        row.Colour = ColorRow(r, def);
    }
    return rows;
}

void MarkComparedRows(std::vector<ListRow>& rows, const ImageComparison& comparison,
                      const TParams& reference, const TQELFormatData* formats) {
    const std::int32_t recordCount = static_cast<std::int32_t>(rows.size());
    for (const RecordChange& change : comparison.Records) {
        if (change.Kind == RecordChangeKind::Removed) {
            if (change.OldIndex < 0 ||
                static_cast<std::size_t>(change.OldIndex) >= reference.size()) {
                continue;
            }
            const TParamRecord& r = reference[static_cast<std::size_t>(change.OldIndex)];
            const TFormat* def = DefinitionOf(formats, r.DataId);
            ListRow& row = rows.emplace_back();
            MakeRowTexts(r, def, row.Texts);
            row.Tag = recordCount + change.OldIndex;
            row.SizeValue = static_cast<std::int32_t>(r.Size());
            row.Colour = ColorRow(r, def);
            row.Mark = RowMark::Removed;
            row.ReferenceValue = change.OldValue;
            continue;
        }
        if (change.NewIndex < 0 || change.NewIndex >= recordCount) {
            continue;
        }
        ListRow& row = rows[static_cast<std::size_t>(change.NewIndex)];
        row.Mark = change.Kind == RecordChangeKind::Added ? RowMark::Added : RowMark::Changed;
        row.ReferenceValue = change.OldValue;
    }
}

bool ListColumnClick(std::int32_t& sortState, std::int32_t& columnToSort, int column,
                     bool hasImage) {
    if (!hasImage || column < 0 || column > kColumnSize) {
        return false;
    }
    sortState = (sortState + 1) % 3;
    if (column != columnToSort) {
        sortState = kSortAscending;
        columnToSort = column;
    }
    return true;
}

void SanitiseSortSettings(std::int32_t& sortState, std::int32_t& columnToSort) {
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
    return ColumnCaption(language, columnToSort) + "： " +
           (sortState == kSortAscending ? pickText(language, "昇順", "Ascending order")
                                        : pickText(language, "降順", "Descending order"));
}

std::string DataSizeText(std::string_view language, std::size_t usedBytes, std::int32_t imageSize) {
    return std::string(pickText(language, "データサイズ： ", "Data size： ")) +
           std::to_string(usedBytes) + " / " + std::to_string(imageSize) + " bytes";
}

std::string FirmVersionText(std::string_view language, std::string_view firmVersionCp932) {
    return std::string(pickText(language, "ファームバージョン： ", "Firm version： ")) +
           text::displayFromCp932(firmVersionCp932);
}

std::size_t FindRowById(const std::vector<ListRow>& rows, std::string_view searchText,
                        bool& valid) {
    // The key filter lets blanks through; they carry no digit and are dropped.
    std::string digits;
    for (const char c : searchText) {
        if (c != ' ' && c != '\t') {
            digits.push_back(c);
        }
    }
    valid = !digits.empty() && digits.size() <= 8 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) >= 0; });
    if (!valid) {
        return rows.size();
    }
    const std::uint32_t value = HexTextToUInt32(digits);
    char buffer[24];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%04lX", static_cast<unsigned long>(value));
    const std::string_view key(buffer, static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& id = rows[i].Texts.DataId;
        if (id.size() == key.size() && std::memcmp(id.data(), key.data(), key.size()) == 0) {
            return i;
        }
    }
    return rows.size();
}

} // namespace qel
