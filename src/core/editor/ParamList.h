#pragma once
// The editor's list: the rows of the image's records in their displayed
// order, how they are sorted, which are ticked, and the ID search. It shows
// nothing itself; the editor tells its view when the rows have changed.

#include "core/params/ListRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qel {

class ParamList {
public:
    // The stored sort state and column; values out of range fall back to
    // image order and the data ID column.
    void SetSort(std::int32_t sortState, std::int32_t columnToSort);
    [[nodiscard]] std::int32_t SortState() const { return sortState_; }
    [[nodiscard]] std::int32_t ColumnToSort() const { return columnToSort_; }

    // The rows of every record, sorted; no row is ticked. With a
    // comparison (of `reference`, old, with `records`, new) the rows are
    // marked and the records only the reference has get rows of their own
    // (MarkComparedRows), which cannot be ticked.
    void Refill(const TParams& records, const TQELFormatData* definitions,
                const ImageComparison* comparison = nullptr, const TParams* reference = nullptr);
    // A click on a column header: ascending, descending, image order on the
    // same column; another sortable column starts ascending. False (and
    // nothing changes) for the other columns and while there is no image.
    bool ClickColumn(int column, bool hasImage);

    [[nodiscard]] const std::vector<ListRow>& Rows() const { return rows_; }
    [[nodiscard]] std::size_t Size() const { return rows_.size(); }
    [[nodiscard]] bool Empty() const { return rows_.empty(); }

    // The first row, in the displayed order, of the data ID the text gives
    // in hexadecimal; nothing when no row has it. `valid` is false when the
    // text is not a hexadecimal number.
    [[nodiscard]] std::optional<std::size_t> FindId(std::string_view text, bool& valid) const;

    void SetChecked(std::size_t row, bool checked);
    // The image positions of the records whose rows are ticked.
    [[nodiscard]] std::vector<std::size_t> CheckedRecords() const;
    // The image position of the record a row shows (nothing for a row of a
    // record only the reference has), and the row of a record.
    [[nodiscard]] std::optional<std::size_t> RecordOf(std::size_t row) const;
    [[nodiscard]] std::optional<std::size_t> RowOf(std::size_t record) const;

private:
    std::vector<ListRow> rows_;
    std::int32_t sortState_ = kSortImageOrder;
    std::int32_t columnToSort_ = kColumnDataId;
};

} // namespace qel
