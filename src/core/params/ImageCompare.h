#pragma once
// What differs between two parameter images: the header fields, the
// optional-software counter table and the data records. One comparison for
// every place that shows differences: qeltool diff and send-params, the
// confirmation and the read-back check of a parameter send, and the
// editor's marks after "Compare with...".
//
// Records pair up by data ID and by their rank among the records of that ID
// (the second 001A of one image with the second 001A of the other); a record
// without a partner was added or removed, a pair with other data changed.
//
// Texts: explanations and text values are cp932 in the result; the
// formatted lines are UTF-8 display texts with every control character
// replaced, ready for a message box or a terminal.

#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// A header field that differs, with both values as display texts: the
// image's texts in UTF-8, HeaderWord as 0x%08X, the two header bytes as
// 0x%02X, the counter count in decimal. (The image's size is no field: the
// bytes after the last record are fill, and a printer may keep its file
// longer or shorter than the one sent.)
struct HeaderChange {
    std::string Field; // "OSLanguageMagic", "HeaderWord", ..., "OptionCounterCount"
    std::string Old;
    std::string New;
};

// A counter that differs; a row only one image has gives nothing on the
// other side.
struct CounterChange {
    std::size_t Row = 0;   // from 0
    std::size_t Group = 0; // 0, 1, 2
    std::optional<OptionCounter> Old;
    std::optional<OptionCounter> New;
};

enum class RecordChangeKind { Added, Removed, Changed };

struct RecordChange {
    RecordChangeKind Kind = RecordChangeKind::Changed;
    std::uint16_t DataId = 0;
    // 0 for the first record of this ID in its image, 1 for the second...
    std::size_t Rank = 0;
    // Positions in the old and the new image's record lists; -1 on the side
    // that lacks the record.
    std::int32_t OldIndex = -1;
    std::int32_t NewIndex = -1;
    std::string ShownId;     // "001A", as the list shows it
    std::string Explanation; // the definition's description (cp932); empty without one
    // The values as the CSV listing reads them (cp932 for ID 5), or "0x" and
    // the data in hexadecimal where the data has no value reading; empty on
    // the side that lacks the record.
    std::string OldValue;
    std::string NewValue;
    std::vector<std::uint8_t> OldData;
    std::vector<std::uint8_t> NewData;
};

struct ImageComparison {
    std::vector<HeaderChange> Header;
    std::vector<CounterChange> Counters;
    // Removed and changed in the old image's order, then added in the new
    // image's order.
    std::vector<RecordChange> Records;

    [[nodiscard]] bool Equal() const {
        return Header.empty() && Counters.empty() && Records.empty();
    }
    [[nodiscard]] std::size_t Count(RecordChangeKind kind) const;
};

// `definitions` give the explanations (may be null).
ImageComparison CompareImages(const TQELParamData& oldImage, const TQELParamData& newImage,
                              const TQELFormatData* definitions);

// A record's value as the comparison shows it (see RecordChange).
std::string ComparedValue(std::uint16_t dataId, const std::vector<std::uint8_t>& data);

// The counts in one line: "変更 2、追加 1、削除 0" / "2 changed, 1 added,
// 0 removed", followed by the header fields and counters when any differ;
// "変更はありません" / "no changes" when the images are equal.
std::string ComparisonSummary(const ImageComparison& comparison, std::string_view language);

// One line per difference, in the result's order: header fields, counters,
// records. For example
//   変更 0010 ヘッド温度: 200 → 45          changed 0010 Head temp: 200 -> 45
//   追加 0030 [2]: 7                          added 0030 [2]: 7
//   ヘッダー HeaderWord: 0x00000001 → ...     header HeaderWord: 0x00000001 -> ...
//   カウンタ 行 1 グループ 0: ...             counter row 1 group 0: ...
// ("[2]": the second record of that ID; counter rows and groups count from
// 0, as the image stores them). Values that read alike but differ
// in their bytes show the bytes too.
std::vector<std::string> ComparisonLines(const ImageComparison& comparison,
                                         std::string_view language);

// The summary, then at most `maxLines` lines indented by two blanks, then
// "…ほか N 件" / "... and N more" for the rest.
std::string FormatComparison(const ImageComparison& comparison, std::string_view language,
                             std::size_t maxLines = SIZE_MAX);

} // namespace qel
