#pragma once
// The editor's list: the order in which the image's records are shown, how
// it is sorted, which rows are ticked, and the ID search. It holds no row
// texts: a row is the position of its record in the image, and its texts
// are made from the record when the row is drawn or exported (MakeListRow,
// ListColumnText). It shows nothing itself; the editor tells its view when
// the order has changed.
//
// The list keeps no reference to the records or definitions: the editor
// lends them to each call that needs them, and refills the list whenever
// its records change, so that the positions always name its records.

#include "core/params/ListRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

    // The definitions the rows are shown with were replaced: the explanation
    // order is made again when it is next needed.
    void DefinitionsChanged();

    // A row for every record, sorted; no row is ticked. With a comparison
    // (of `reference`, old, with `records`, new) the rows are marked and the
    // records only the reference has get rows of their own (after the
    // image's in image order), which cannot be ticked.
    void Refill(const TParams& records, const TQELFormatData* definitions,
                const ImageComparison* comparison = nullptr, const TParams* reference = nullptr);
    // A click on a column header: ascending, descending, image order on the
    // same column; another sortable column starts ascending. False (and
    // nothing changes) for the other columns and while there is no image.
    // Ticked rows stay ticked.
    bool ClickColumn(int column, bool hasImage, const TParams& records,
                     const TQELFormatData* definitions);

    [[nodiscard]] std::size_t Size() const { return order_.size(); }
    [[nodiscard]] bool Empty() const { return order_.empty(); }
    // The image positions of the records in displayed order, without the
    // rows of records only a compared image has.
    [[nodiscard]] std::vector<std::uint32_t> RecordOrder() const;
    // The image position of the record a row shows (nothing for a row of a
    // record only the compared image has), and the row of a record.
    [[nodiscard]] std::optional<std::size_t> RecordOf(std::size_t row) const;
    [[nodiscard]] std::optional<std::size_t> RowOf(std::size_t record) const;

    // The first row, in the displayed order, of the data ID the text gives
    // in hexadecimal; nothing when no row has it. `valid` is false when the
    // text is not a hexadecimal number. One table look-up.
    [[nodiscard]] std::optional<std::size_t> FindId(std::string_view text, bool& valid) const;

    void SetChecked(std::size_t row, bool checked);
    [[nodiscard]] bool Checked(std::size_t row) const;
    // The image positions of the records whose rows are ticked, in displayed
    // order.
    [[nodiscard]] std::vector<std::size_t> CheckedRecords() const;

    // How a row differs from the compared image, and the compared image's
    // value (cp932 for ID 5); None and empty while nothing is compared.
    [[nodiscard]] RowMark MarkOf(std::size_t row) const;
    [[nodiscard]] const std::string& ReferenceValueOf(std::size_t row) const;
    // The compared image's record a row of a record only it has shows;
    // nullptr for the other rows.
    [[nodiscard]] const TParamRecord* ReferenceOnlyRecord(std::size_t row) const;

    // A row made whole, its check mark and comparison mark included.
    [[nodiscard]] ListRow Row(std::size_t row, const TParams& records,
                              const TQELFormatData* definitions) const;

private:
    void sort(const TParams& records, const TQELFormatData* definitions);

    std::vector<std::uint32_t> order_;      // row -> image position (from recordCount_ on:
                                            //   compared_.ReferenceOnly position)
    std::size_t recordCount_ = 0;           // the image's records
    std::vector<std::uint16_t> ids_;        // image position -> data ID
    std::vector<std::uint8_t> checked_;     // image position -> ticked
    ComparedRows compared_;                 // empty while nothing is compared
    std::vector<std::uint32_t> firstRow_;   // data ID -> its first row, or kNoRow
    std::optional<ExplanationRanks> ranks_; // of the current definitions, once needed
    std::int32_t sortState_ = kSortImageOrder;
    std::int32_t columnToSort_ = kColumnDataId;
};

} // namespace qel
