#include "core/editor/ParamList.h"

#include <numeric>

namespace qel {
namespace {

constexpr std::uint32_t kNoRow = UINT32_MAX;

} // namespace

void ParamList::SetSort(std::int32_t sortState, std::int32_t columnToSort) {
    sortState_ = sortState;
    columnToSort_ = columnToSort;
    SanitiseSortSettings(sortState_, columnToSort_);
}

void ParamList::DefinitionsChanged() { ranks_.reset(); }

void ParamList::Refill(const TParams& records, const TQELFormatData* definitions) {
    // Rows are made in image order and then sorted: rows with equal keys
    // show in image order.
    order_.resize(records.size());
    std::iota(order_.begin(), order_.end(), 0u);
    ids_.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        ids_[i] = records[i].DataId;
    }
    checked_.assign(records.size(), 0);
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
    if (sortState_ != kSortImageOrder && columnToSort_ == kColumnExplanation && !ranks_) {
        ranks_.emplace(definitions);
    }
    SortRows(order_, records, ranks_ ? &*ranks_ : nullptr, sortState_, columnToSort_);
    // The search's table: each ID's first row in the new order.
    firstRow_.assign(0x10000, kNoRow);
    for (std::size_t row = order_.size(); row-- > 0;) {
        firstRow_[ids_[order_[row]]] = static_cast<std::uint32_t>(row);
    }
}

std::optional<std::size_t> ParamList::RowOf(std::size_t record) const {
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
    if (!valid || id > 0xFFFF || firstRow_.empty() || firstRow_[id] == kNoRow) {
        return std::nullopt;
    }
    return firstRow_[id];
}

void ParamList::SetChecked(std::size_t row, bool checked) {
    if (row < order_.size()) {
        checked_[order_[row]] = checked ? 1 : 0;
    }
}

bool ParamList::Checked(std::size_t row) const {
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

ListRow ParamList::Row(std::size_t row, const TParams& records,
                       const TQELFormatData* definitions) const {
    ListRow made = MakeListRow(records, RecordOf(row), definitions);
    made.Checked = Checked(row);
    return made;
}

} // namespace qel
