#pragma once
// The rows of the parameter list: what each shows, how they sort and how
// they are coloured. The list widget only displays these rows; every rule
// about them lives here, so the command-line tool lists exactly what the
// window shows.

#include "core/params/ImageCompare.h"
#include "core/params/ParamRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Sort states of the list.
inline constexpr std::int32_t kSortAscending = 0;
inline constexpr std::int32_t kSortDescending = 1;
inline constexpr std::int32_t kSortImageOrder = 2;
// Sortable columns: data ID, explanation, size.
inline constexpr int kColumnDataId = 0;
inline constexpr int kColumnExplanation = 1;
inline constexpr int kColumnSize = 2;
inline constexpr int kColumnCount = 6;

// Background of a row: light blue when the record's value lies within its
// definition's range, light red when it does not, the list's own colours
// when there is no range or no value to check (see CheckRange).
enum class RowColour { Default, InRange, OutOfRange };

// How a row differs from the image the list is compared with ("Compare
// with..."): a record the reference lacks, one whose data differ, or one
// only the reference has (shown as a row of its own, which is no record of
// the image).
enum class RowMark { None, Added, Changed, Removed };

// A row of the list made whole: what it shows and how it is drawn. The list
// itself keeps only the order of its records (ParamList); a row is made when
// it is drawn, exported or listed.
struct ListRow {
    ParamRowTexts Texts;       // columns 0 to 5, cp932
    std::int32_t Tag = 0;      // the record's position in the image
    std::int32_t SizeValue = 0;
    RowColour Colour = RowColour::Default;
    bool Checked = false;
    RowMark Mark = RowMark::None;
    // Changed and Removed: the reference's value as the comparison shows it
    // (cp932 for ID 5).
    std::string ReferenceValue;
};

// The list's text comparison: byte by byte, a-z counted as A-Z (inside
// double-byte characters too); the first differing pair decides, otherwise
// the shorter text comes first.
int CompareListText(std::string_view a, std::string_view b);

// The list's order, defined on whole rows: negative, zero or positive for
// `a` before, equal to or after `b`.
int ListView1Compare(const ListRow& a, const ListRow& b, std::int32_t sortState,
                     std::int32_t columnToSort);

// The colour of a record's row, by the range rule edits are checked with.
RowColour ColorRow(const TParamRecord& record, const TFormat* definition);

// The row of the record at `position`, unticked.
ListRow MakeListRow(const TParams& records, std::size_t position, const TQELFormatData* formats);

// One column's text of a record's row (cp932); the same as the column of
// MakeRowTexts.
std::string ListColumnText(const TParamRecord& record, const TFormat* definition, int column);

// The explanation order of a definition set, one rank per data ID: IDs
// whose descriptions compare equal (CompareListText) share a rank, a lower
// rank comes first, and an ID without a definition ranks with the empty
// description (0). Made once per definition set; sorting by explanation then
// compares numbers instead of texts.
class ExplanationRanks {
public:
    explicit ExplanationRanks(const TQELFormatData* formats);
    [[nodiscard]] std::uint32_t Of(std::uint16_t dataId) const { return rankById_[dataId]; }
    // One more than the highest rank.
    [[nodiscard]] std::uint32_t Count() const { return count_; }

private:
    std::vector<std::uint32_t> rankById_;
    std::uint32_t count_ = 1;
};

// Sorts the list's order, `order` (each position of `records` once, in the
// order shown): exactly as a stable sort of their rows by ListView1Compare
// would, so rows that compare equal keep their order. `ranks` (of the
// definitions the rows are shown with) is read only for the explanation
// column. Runs in time linear in the rows: the keys are small numbers.
// Positions from records.size() on name the `appended` records (the rows
// of records only a compared image has).
void SortRows(std::vector<std::uint32_t>& order, const TParams& records,
              const ExplanationRanks* ranks, std::int32_t sortState, std::int32_t columnToSort,
              const TParams* appended = nullptr);

// The order of a freshly filled list: every position of `records`, image
// order first, then sorted by SortRows with the ranks of `formats`.
std::vector<std::uint32_t> SortedOrder(const TParams& records, const TQELFormatData* formats,
                                       std::int32_t sortState, std::int32_t columnToSort);

// What a comparison ("Compare with...") of `reference` (old) with an image
// of `recordCount` records (new) lays on the list: a mark and the
// reference's value for each of the image's records, and the records only
// the reference has, which get rows of their own after the image's (their
// positions in the list follow the image's, in reference order).
struct ComparedRows {
    std::vector<RowMark> Marks;               // by image position
    std::vector<std::string> ReferenceValues; // by image position; cp932 for ID 5
    TParams ReferenceOnly;                    // records only the reference has
    std::vector<std::string> ReferenceOnlyValues;
};
ComparedRows MarkComparedRows(const ImageComparison& comparison, const TParams& reference,
                              std::size_t recordCount);

// A click on column `column`: cycles ascending, descending, image order on
// the same column; another sortable column starts ascending. Returns false
// (and changes nothing) for the other columns and while there is no image.
bool ListColumnClick(std::int32_t& sortState, std::int32_t& columnToSort, int column,
                     bool hasImage);

// Stored values outside their ranges fall back to the defaults (image
// order, data ID column).
void SanitiseSortSettings(std::int32_t& sortState, std::int32_t& columnToSort);

// Column captions (UTF-8) in the language given.
std::string ColumnCaption(std::string_view language, int column);

// Status-bar texts (UTF-8). The sort text: "<caption>： 昇順" and so on, or
// "データレコード： 取得順" for image order.
std::string SortStatusText(std::string_view language, std::int32_t sortState,
                           std::int32_t columnToSort);
std::string DataSizeText(std::string_view language, std::size_t usedBytes,
                         std::int32_t imageSize);
std::string FirmVersionText(std::string_view language, std::string_view firmVersionCp932);

// The data ID a search text gives: hexadecimal digits, blanks ignored (the
// key filter lets them through). False when the text is not a hexadecimal
// number of at most eight digits; `id` is then left alone. An ID above FFFF
// is valid and found in no row.
bool ParseSearchId(std::string_view searchText, std::uint32_t& id);

} // namespace qel
