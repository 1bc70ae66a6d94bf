#pragma once
// The edit of one data record: what the edit dialog shows and how its two
// linked fields follow each other. The dialog only draws this state; every
// rule (the conversions, the refusals, the range) lives here.
//
// Texts: Description and value texts are cp932 data texts; hex texts are
// ASCII; Error and the other display texts are UTF-8.

#include "core/params/QelFormatData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// What the editor asks the edit dialog to edit.
struct RecordEditRequest {
    std::uint16_t DataId = 0;
    std::vector<std::uint8_t> Data; // the current data; its size is fixed
    std::optional<TFormat> Definition;
    bool Added = false; // a record just added (zero-filled)
    std::string Language;
};

class TRecordEditState {
public:
    explicit TRecordEditState(RecordEditRequest request);

    [[nodiscard]] const RecordEditRequest& Request() const { return request_; }
    [[nodiscard]] std::size_t Size() const { return request_.Data.size(); }
    // The dialog's fixed texts: "001A", the explanation (cp932), "2", the
    // range ("0 ～ 100 (0000 ～ 0064)", or a text saying there is none).
    [[nodiscard]] std::string IdText() const;
    [[nodiscard]] const std::string& Description() const;
    [[nodiscard]] std::string SizeText() const;
    [[nodiscard]] std::string RangeText() const;
    // Whether the value field can be edited (the data's size has a reading).
    [[nodiscard]] bool ValueEditable() const;

    // Typed into the hex field: when it gives the record's bytes, the value
    // field follows; otherwise Error says why, the value field is emptied
    // (it would show the data no longer typed) and the bytes stay the last
    // valid ones.
    void HexEdited(std::string_view text);
    // Typed into the value field (cp932): the hex field follows likewise.
    void ValueEdited(std::string_view value);
    // The value field holds a character cp932 cannot write: refused like a
    // value that does not read.
    void ValueNotCp932();

    [[nodiscard]] const std::string& HexText() const { return hex_; }
    [[nodiscard]] const std::string& ValueText() const { return value_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // Both fields agree and give the bytes below.
    [[nodiscard]] bool Valid() const { return error_.empty(); }
    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The bytes would show light red in the list.
    [[nodiscard]] bool OutOfRange() const;
    // The question OK asks before out-of-range bytes are taken.
    [[nodiscard]] std::string OutOfRangeQuestion() const;
    [[nodiscard]] std::string OutOfRangeCaption() const;

private:
    RecordEditRequest request_;
    std::vector<std::uint8_t> bytes_;
    std::string hex_;
    std::string value_;
    std::string error_;
};

} // namespace qel
