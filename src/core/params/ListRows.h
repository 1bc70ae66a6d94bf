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
    [[nodiscard]] bool IsRecord() const { return Mark != RowMark::Removed; }
};

// The list's text comparison: byte by byte, a-z counted as A-Z (inside
// double-byte characters too); the first differing pair decides, otherwise
// the shorter text comes first.
int CompareListText(std::string_view a, std::string_view b);

// Negative, zero or positive for `a` before, equal to or after `b`.
int ListView1Compare(const ListRow& a, const ListRow& b, std::int32_t sortState,
                     std::int32_t columnToSort);

// Sorts the rows; rows that compare equal keep their order (so equal keys
// show in image order after a refill).
void SortRows(std::vector<ListRow>& rows, std::int32_t sortState, std::int32_t columnToSort);

// The colour of a record's row, by the range rule edits are checked with.
RowColour ColorRow(const TParamRecord& record, const TFormat* definition);

// The rows of every record, in image order, unsorted.
std::vector<ListRow> MakeListRows(const TParams& records, const TQELFormatData* formats);

// Marks the rows of an image's records (MakeListRows, before sorting) by
// `comparison` of `reference` (old) with that image (new), and appends a
// row for each record only the reference has: its Tag is the image's
// record count plus its position in the reference, so image order shows
// those rows last.
void MarkComparedRows(std::vector<ListRow>& rows, const ImageComparison& comparison,
                      const TParams& reference, const TQELFormatData* formats);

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

// The first row, in the order given, whose data ID equals the search text
// read as a hexadecimal number; rows.size() when none does. `valid` is set
// false when the text is not a hexadecimal number.
std::size_t FindRowById(const std::vector<ListRow>& rows, std::string_view searchText,
                        bool& valid);

} // namespace qel
