#include "core/editor/ParamList.h"

namespace qel {

void ParamList::SetSort(std::int32_t sortState, std::int32_t columnToSort) {
    sortState_ = sortState;
    columnToSort_ = columnToSort;
    SanitiseSortSettings(sortState_, columnToSort_);
}

void ParamList::Refill(const TParams& records, const TQELFormatData* definitions,
                       const ImageComparison* comparison, const TParams* reference) {
    rows_ = MakeListRows(records, definitions);
    if (comparison != nullptr && reference != nullptr) {
        MarkComparedRows(rows_, *comparison, *reference, definitions);
    }
    SortRows(rows_, sortState_, columnToSort_);
}

bool ParamList::ClickColumn(int column, bool hasImage) {
    if (!ListColumnClick(sortState_, columnToSort_, column, hasImage)) {
        return false;
    }
    SortRows(rows_, sortState_, columnToSort_);
    return true;
}

std::optional<std::size_t> ParamList::FindId(std::string_view text, bool& valid) const {
    const std::size_t row = FindRowById(rows_, text, valid);
    if (row >= rows_.size()) {
        return std::nullopt;
    }
    return row;
}

void ParamList::SetChecked(std::size_t row, bool checked) {
    if (row < rows_.size() && rows_[row].IsRecord()) {
        rows_[row].Checked = checked;
    }
}

std::vector<std::size_t> ParamList::CheckedRecords() const {
    std::vector<std::size_t> records;
    for (const ListRow& row : rows_) {
        if (row.Checked && row.IsRecord() && row.Tag >= 0) {
            records.push_back(static_cast<std::size_t>(row.Tag));
        }
    }
    return records;
}

std::optional<std::size_t> ParamList::RecordOf(std::size_t row) const {
    const ListRow& r = rows_.at(row);
    if (!r.IsRecord() || r.Tag < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(r.Tag);
}

std::optional<std::size_t> ParamList::RowOf(std::size_t record) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].IsRecord() && rows_[i].Tag >= 0 &&
            static_cast<std::size_t>(rows_[i].Tag) == record) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace qel
