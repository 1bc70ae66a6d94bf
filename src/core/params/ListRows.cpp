#include "core/params/ListRows.h"

#include "core/params/RecordValue.h"

#include "core/common/Language.h"
#include "core/params/Misc.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>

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

ListRow MakeListRow(const TParams& records, std::size_t position, const TQELFormatData* formats) {
    const TParamRecord& r = records.at(position);
    const TFormat* def = DefinitionOf(formats, r.DataId);
    ListRow row;
    MakeRowTexts(r, def, row.Texts);
    row.Tag = static_cast<std::int32_t>(position);
    row.SizeValue = static_cast<std::int32_t>(r.Size());
    row.Colour = ColorRow(r, def);
    return row;
}

std::string ListColumnText(const TParamRecord& record, const TFormat* definition, int column) {
    switch (column) {
    case kColumnDataId:
        return RowIdText(record.DataId);
    case kColumnExplanation:
        return definition != nullptr ? definition->Description : std::string();
    case kColumnSize:
        return std::to_string(record.Size());
    case 3:
        return RowDataText(record);
    case 4:
    case 5:
        return RowLimitText(record, definition, column == 5);
    default:
        return {};
    }
}

namespace {

// The eight bytes of a folded text from `from` on as one big-endian number,
// zeros past its end. Numbers that differ order two texts as CompareListText
// does: a text that ends early reads as padded with the smallest byte, and
// the shorter of two texts that agree so far comes first anyway.
std::uint64_t foldedPrefix(std::string_view folded, std::size_t from) {
    std::uint64_t p = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        p = (p << 8) | (i < folded.size() ? static_cast<unsigned char>(folded[i]) : 0u);
    }
    return p;
}

} // namespace

ExplanationRanks::ExplanationRanks(const TQELFormatData* formats) : rankById_(0x10000, 0) {
    if (formats == nullptr) {
        return;
    }
    // Each defined ID's description, folded, in one store; then the IDs in
    // the order of their texts, compared through their first sixteen bytes
    // and, where those agree, the rest. Folded texts compared as unsigned
    // bytes, a text that ends first coming first, are CompareListText's
    // order.
    struct Entry {
        std::uint64_t prefix;
        std::uint64_t prefix2;
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t id;
    };
    std::vector<Entry> entries;
    std::string store;
    // The definitions in load order, as they lie in memory; an ID reads its
    // first definition only.
    for (const TFormat& def : formats->Definitions) {
        if (def.Description.empty() || DefinitionOf(formats, def.DataId) != &def) {
            continue; // the empty text ranks 0
        }
        const std::size_t offset = store.size();
        store.resize(offset + def.Description.size());
        for (std::size_t i = 0; i < def.Description.size(); ++i) {
            store[offset + i] = static_cast<char>(fold(def.Description[i]));
        }
        const std::string_view folded = std::string_view(store).substr(offset);
        entries.push_back({foldedPrefix(folded, 0), foldedPrefix(folded, 8), offset,
                           static_cast<std::uint32_t>(folded.size()), def.DataId});
    }
    const char* const texts = store.data();
    // Negative, zero or positive as CompareListText of the two texts.
    const auto compare = [texts](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix ? -1 : 1;
        }
        if (a.prefix2 != b.prefix2) {
            return a.prefix2 < b.prefix2 ? -1 : 1;
        }
        const std::size_t common = std::min(a.length, b.length);
        if (common > 16) {
            if (const int c =
                    std::memcmp(texts + a.offset + 16, texts + b.offset + 16, common - 16);
                c != 0) {
                return c;
            }
        }
        return (a.length > b.length) - (a.length < b.length);
    };
    std::sort(entries.begin(), entries.end(),
              [&compare](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    std::uint32_t rank = 0; // 0: the empty text
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || compare(entries[i - 1], entries[i]) != 0) {
            ++rank;
        }
        rankById_[entries[i].id] = rank;
    }
    count_ = rank + 1;
}

namespace {

// Orders the positions by their keys, ascending; equal keys keep their
// order. A counting sort when the keys span a range not much wider than
// the rows are many, as they do for every column of a large image (IDs,
// ranks and sizes all lie below 65536); a merge sort otherwise.
void sortByKey(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& keyOf) {
    if (order.empty()) {
        return;
    }
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (const std::uint32_t position : order) {
        low = std::min(low, keyOf[position]);
        high = std::max(high, keyOf[position]);
    }
    const std::size_t span = std::size_t{high} - low + 1;
    if (span > order.size() * 4 + 4096) {
        std::stable_sort(order.begin(), order.end(), [&keyOf](std::uint32_t a, std::uint32_t b) {
            return keyOf[a] < keyOf[b];
        });
        return;
    }
    std::vector<std::uint32_t> start(span + 1, 0);
    for (const std::uint32_t position : order) {
        ++start[keyOf[position] - low + 1];
    }
    for (std::size_t k = 1; k <= span; ++k) {
        start[k] += start[k - 1];
    }
    std::vector<std::uint32_t> sorted(order.size());
    for (const std::uint32_t position : order) {
        sorted[start[keyOf[position] - low]++] = position;
    }
    order.swap(sorted);
}

} // namespace

void SortRows(std::vector<std::uint32_t>& order, const TParams& records,
              const ExplanationRanks* ranks, std::int32_t sortState, std::int32_t columnToSort,
              const TParams* appended) {
    if (sortState == kSortImageOrder) {
        // The tags are the positions themselves: every position once, in
        // their own order.
        std::iota(order.begin(), order.end(), 0u);
        return;
    }
    if (columnToSort < kColumnDataId || columnToSort > kColumnSize ||
        (columnToSort == kColumnExplanation && ranks == nullptr)) {
        return; // every pair compares equal
    }
    // One key per record, in the comparison's order: the ID (its four
    // digits order as the number does), the explanation's rank, or the size
    // as the comparison reads it (a signed 32-bit number). Descending turns
    // the keys round; equal keys keep their order either way, as a stable
    // sort by the reversed comparison leaves them.
    const bool descending = sortState == kSortDescending;
    const std::size_t appendedCount = appended != nullptr ? appended->size() : 0;
    std::vector<std::uint32_t> keyOf(records.size() + appendedCount);
    for (std::size_t i = 0; i < keyOf.size(); ++i) {
        const TParamRecord& r = i < records.size() ? records[i] : (*appended)[i - records.size()];
        std::uint32_t key = 0;
        switch (columnToSort) {
        case kColumnDataId:
            key = r.DataId;
            break;
        case kColumnExplanation:
            key = ranks->Of(r.DataId);
            break;
        default:
            key = static_cast<std::uint32_t>(static_cast<std::int32_t>(r.Size())) ^ 0x80000000u;
            break;
        }
        keyOf[i] = descending ? ~key : key;
    }
    sortByKey(order, keyOf);
}

std::vector<std::uint32_t> SortedOrder(const TParams& records, const TQELFormatData* formats,
                                       std::int32_t sortState, std::int32_t columnToSort) {
    std::vector<std::uint32_t> order(records.size());
    std::iota(order.begin(), order.end(), 0u);
    if (sortState != kSortImageOrder && columnToSort == kColumnExplanation) {
        const ExplanationRanks ranks(formats);
        SortRows(order, records, &ranks, sortState, columnToSort);
    } else {
        SortRows(order, records, nullptr, sortState, columnToSort);
    }
    return order;
}

ComparedRows MarkComparedRows(const ImageComparison& comparison, const TParams& reference,
                              std::size_t recordCount) {
    ComparedRows marked;
    marked.Marks.assign(recordCount, RowMark::None);
    marked.ReferenceValues.resize(recordCount);
    for (const RecordChange& change : comparison.Records) {
        if (change.Kind == RecordChangeKind::Removed) {
            if (change.OldIndex >= 0 &&
                static_cast<std::size_t>(change.OldIndex) < reference.size()) {
                marked.ReferenceOnly.push_back(
                    reference[static_cast<std::size_t>(change.OldIndex)]);
                marked.ReferenceOnlyValues.push_back(change.OldValue);
            }
            continue;
        }
        if (change.NewIndex < 0 || static_cast<std::size_t>(change.NewIndex) >= recordCount) {
            continue;
        }
        const auto position = static_cast<std::size_t>(change.NewIndex);
        marked.Marks[position] =
            change.Kind == RecordChangeKind::Added ? RowMark::Added : RowMark::Changed;
        marked.ReferenceValues[position] = change.OldValue;
    }
    return marked;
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

bool ParseSearchId(std::string_view searchText, std::uint32_t& id) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (const char c : searchText) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0 || ++digits > 8) {
            return false;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) {
        return false;
    }
    id = value;
    return true;
}

} // namespace qel
