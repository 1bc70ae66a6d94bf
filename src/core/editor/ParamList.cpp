/*
 * Keeps the list's row order as positions into the image's records, with the positions of records
 * only a compared image has appended after them, plus each position's data ID and tick. Refill
 * rebuilds all of this from the records lent to it and sorts; ClickColumn changes the sort state
 * and sorts again. Each sort also rebuilds the ID-to-first-row table, so FindId is a single
 * look-up. Every row accessor goes through order_, and a position at or past recordCount_ stands
 * for a compared-only record at index position - recordCount_.
 */
#include "core/editor/ParamList.h"

#include <numeric>

namespace qel {
namespace {

// Marks a data ID that no row has in firstRow_.
constexpr std::uint32_t kNoRow = UINT32_MAX;

// Returned by reference for rows without a compared value; being static, the reference stays valid
// after the call.
const std::string kNoText;

} // namespace

void ParamList::SetSort(std::int32_t sortState, std::int32_t columnToSort) {
    sortState_ = sortState;
    columnToSort_ = columnToSort;
    SanitiseSortSettings(sortState_, columnToSort_);
}

void ParamList::DefinitionsChanged() {
    // Dropping the ranks makes the next explanation sort build them again from the definitions it
    // is given.
    ranks_.reset();
}

void ParamList::Refill(const TParams& records, const TQELFormatData* definitions,
                       const ImageComparison* comparison, const TParams* reference) {
    // The boundary for every later look-up: positions below it are image records, positions from
    // it on are compared-only records.
    recordCount_ = records.size();
    compared_ = comparison != nullptr && reference != nullptr
                    ? MarkComparedRows(*comparison, *reference, records.size())
                    : ComparedRows{};
    // With 10 records and 2 compared-only records there are 12 rows, and positions 10 and 11 name
    // ReferenceOnly[0] and ReferenceOnly[1].
    const std::size_t rows = records.size() + compared_.ReferenceOnly.size();
    // Rows are made in image order and then sorted: rows with equal keys
    // show in image order.
    order_.resize(rows);
    std::iota(order_.begin(), order_.end(), 0u);
    ids_.resize(rows);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ids_[i] = records[i].DataId;
    }
    for (std::size_t i = 0; i < compared_.ReferenceOnly.size(); ++i) {
        ids_[records.size() + i] = compared_.ReferenceOnly[i].DataId;
    }
    checked_.assign(rows, 0);
    sort(records, definitions);
}

bool ParamList::ClickColumn(int column, bool hasImage, const TParams& records,
                            const TQELFormatData* definitions) {
    if (!ListColumnClick(sortState_, columnToSort_, column, hasImage)) {
        return false;
    }
    sort(records, definitions);
    return true;
}

void ParamList::sort(const TParams& records, const TQELFormatData* definitions) {
    // The explanation ranks are made only when the explanation column is sorted, and then kept
    // until DefinitionsChanged drops them.
    if (sortState_ != kSortImageOrder && columnToSort_ == kColumnExplanation && !ranks_) {
        ranks_.emplace(definitions);
    }
    SortRows(order_, records, ranks_ ? &*ranks_ : nullptr, sortState_, columnToSort_,
             compared_.ReferenceOnly.empty() ? nullptr : &compared_.ReferenceOnly);
    // The search's table: each ID's first row in the new order.
    firstRow_.assign(0x10000, kNoRow);
    // The walk runs from the last row back to the first, so an earlier row overwrites a later one
    // with the same ID: with ID 001A at rows 7 and 3, row 7 is written first and row 3 remains.
    // The 0x10000 entries cover every 16-bit ID.
    for (std::size_t row = order_.size(); row-- > 0;) {
        firstRow_[ids_[order_[row]]] = static_cast<std::uint32_t>(row);
    }
}

std::vector<std::uint32_t> ParamList::RecordOrder() const {
    // Without compared-only rows every position in order_ is a record, so the order is returned
    // whole.
    if (compared_.ReferenceOnly.empty()) {
        return order_;
    }
    std::vector<std::uint32_t> records;
    records.reserve(recordCount_);
    for (const std::uint32_t position : order_) {
        if (position < recordCount_) {
            records.push_back(position);
        }
    }
    return records;
}

std::optional<std::size_t> ParamList::RecordOf(std::size_t row) const {
    if (row >= order_.size() || order_[row] >= recordCount_) {
        return std::nullopt;
    }
    return order_[row];
}

std::optional<std::size_t> ParamList::RowOf(std::size_t record) const {
    if (record >= recordCount_) {
        return std::nullopt;
    }
    // A linear scan over all rows.
    for (std::size_t row = 0; row < order_.size(); ++row) {
        if (order_[row] == record) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ParamList::FindId(std::string_view text, bool& valid) const {
    std::uint32_t id = 0;
    valid = ParseSearchId(text, id);
    // The ID bound keeps the index inside the table, and an empty table means the list has not
    // been sorted yet.
    if (!valid || id > 0xFFFF || firstRow_.empty() || firstRow_[id] == kNoRow) {
        return std::nullopt;
    }
    return firstRow_[id];
}

void ParamList::SetChecked(std::size_t row, bool checked) {
    // A row of a record only the compared image has cannot be ticked.
    if (RecordOf(row)) {
        // Ticks are kept per image position, not per row, so they follow their records through
        // every re-sort.
        checked_[order_[row]] = checked ? 1 : 0;
    }
}

bool ParamList::Checked(std::size_t row) const {
    // A compared-only row reads a tick that stays 0, since SetChecked never sets it.
    return row < order_.size() && checked_[order_[row]] != 0;
}

std::vector<std::size_t> ParamList::CheckedRecords() const {
    std::vector<std::size_t> records;
    for (const std::uint32_t position : order_) {
        if (checked_[position] != 0) {
            records.push_back(position);
        }
    }
    return records;
}

RowMark ParamList::MarkOf(std::size_t row) const {
    if (row >= order_.size()) {
        return RowMark::None;
    }
    const std::uint32_t position = order_[row];
    // A position past the records is one the compared image has and the current image lacks.
    if (position >= recordCount_) {
        return RowMark::Removed;
    }
    return compared_.Marks.empty() ? RowMark::None : compared_.Marks[position];
}

const std::string& ParamList::ReferenceValueOf(std::size_t row) const {
    if (row >= order_.size()) {
        return kNoText;
    }
    const std::uint32_t position = order_[row];
    if (position >= recordCount_) {
        // Compared-only values use the same offset as the compared-only records: position 10 with
        // 10 records reads ReferenceOnlyValues[0].
        return compared_.ReferenceOnlyValues[position - recordCount_];
    }
    return compared_.ReferenceValues.empty() ? kNoText : compared_.ReferenceValues[position];
}

const TParamRecord* ParamList::ReferenceOnlyRecord(std::size_t row) const {
    if (row >= order_.size() || order_[row] < recordCount_) {
        return nullptr;
    }
    return &compared_.ReferenceOnly[order_[row] - recordCount_];
}

ListRow ParamList::Row(std::size_t row, const TParams& records,
                       const TQELFormatData* definitions) const {
    ListRow made;
    if (const auto position = RecordOf(row)) {
        made = MakeListRow(records, *position, definitions);
    } else if (row < order_.size()) {
        // Numbered after the image's records, as the image order shows it.
        made = MakeListRow(compared_.ReferenceOnly, order_[row] - recordCount_, definitions);
        // The tag is the row's position, so with 10 records the first compared-only row is
        // numbered 10.
        made.Tag = static_cast<std::int32_t>(order_[row]);
    }
    made.Checked = Checked(row);
    made.Mark = MarkOf(row);
    made.ReferenceValue = ReferenceValueOf(row);
    return made;
}

} // namespace qel
