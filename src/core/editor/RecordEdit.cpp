/*
 * Holds the edit dialog's state: the request, the current bytes, the hex and value texts and the
 * error. The constructor fills both texts from the request's data. Each edit of one field is
 * parsed into bytes_ at the request's fixed size and, when it parses, rewrites the other field;
 * when it does not, it empties that field. The range check and the question read the current
 * bytes.
 */
#include "core/editor/RecordEdit.h"

#include "core/common/Language.h"
#include "core/params/RecordValue.h"

namespace qel {

// The initialisers read request_.Data, not request.Data, because request has been moved from by
// then; this relies on request_ being declared before bytes_, hex_ and value_.
TRecordEditState::TRecordEditState(RecordEditRequest request)
    : request_(std::move(request)), bytes_(request_.Data), hex_(BytesToHex(bytes_)),
      value_(RecordValueText(request_.DataId, bytes_)) {}

std::string TRecordEditState::IdText() const {
    const std::uint16_t id = request_.DataId;
    // The ID is split into two bytes, high byte first, so 0x001A gives "001A".
    return BytesToHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(id >> 8),
                                                static_cast<std::uint8_t>(id & 0xFF)});
}

const std::string& TRecordEditState::Description() const {
    // A static empty text keeps the returned reference valid when there is no definition.
    static const std::string none;
    return request_.Definition ? request_.Definition->Description : none;
}

std::string TRecordEditState::SizeText() const { return std::to_string(Size()); }

std::string TRecordEditState::RangeText() const {
    if (!request_.Definition || !request_.Definition->HasRange) {
        return pickText(request_.Language, "（範囲なし）", "(no range)");
    }
    return qel::RangeText(*request_.Definition, Size());
}

bool TRecordEditState::ValueEditable() const {
    return HasValueReading(request_.DataId, Size());
}

void TRecordEditState::HexEdited(std::string_view text) {
    hex_ = std::string(text);
    // The bytes are parsed at Size(), so a hex text of any other length cannot change the record's
    // size.
    if (ParseHexBytes(text, Size(), bytes_, error_, request_.Language)) {
        value_ = RecordValueText(request_.DataId, bytes_);
    } else {
        value_.clear();
    }
}

void TRecordEditState::ValueEdited(std::string_view value) {
    value_ = std::string(value);
    if (ParseValueText(request_.DataId, value, Size(), bytes_, error_, request_.Language)) {
        hex_ = BytesToHex(bytes_);
    } else {
        hex_.clear();
    }
}

void TRecordEditState::ValueNotCp932() {
    error_ = pickText(request_.Language, "シフトJISで表せない文字があります。",
                      "The text holds a character that Shift JIS cannot write.");
    // bytes_ is left as it was, so Bytes() still gives the last value that converted.
    hex_.clear();
}

bool TRecordEditState::OutOfRange() const {
    if (!request_.Definition) {
        return false;
    }
    // The check runs on a temporary record made from the current bytes; without a definition
    // nothing counts as out of range.
    return IsOutOfRange(TParamRecord{request_.DataId, bytes_}, &*request_.Definition);
}

std::string TRecordEditState::OutOfRangeQuestion() const {
    const std::string range = RangeText();
    return pickText(request_.Language,
                    "データ " + BytesToHex(bytes_) + " は範囲 " + range +
                        " の外です。\nこのまま書き込んでもよろしいですか？",
                    "The data " + BytesToHex(bytes_) + " is outside the range " + range +
                        ".\nWrite it anyway?");
}

std::string TRecordEditState::OutOfRangeCaption() const {
    return pickText(request_.Language, "範囲外の値", "Value out of range");
}

} // namespace qel
