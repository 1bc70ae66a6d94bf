// The edit dialog's state: its two linked fields, refusals and the range.

#include "core/editor/RecordEdit.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

RecordEditRequest request(std::uint16_t id, std::vector<std::uint8_t> data,
                          std::optional<TFormat> def = std::nullopt) {
    RecordEditRequest r;
    r.DataId = id;
    r.Data = std::move(data);
    r.Definition = std::move(def);
    r.Language = "English";
    return r;
}

TEST(RecordEditState, TheFieldsFollowEachOther) {
    TRecordEditState s(request(0x10, {0x01, 0x2C}, TFormat{0x10, 2, "Speed", true, 0, 100}));
    EXPECT_EQ(s.IdText(), "0010");
    EXPECT_EQ(s.Description(), "Speed");
    EXPECT_EQ(s.SizeText(), "2");
    EXPECT_EQ(s.RangeText(), "0 ～ 100 (0000 ～ 0064)");
    EXPECT_EQ(s.HexText(), "012C");
    EXPECT_EQ(s.ValueText(), "300");
    EXPECT_TRUE(s.Valid());
    EXPECT_TRUE(s.OutOfRange());

    s.ValueEdited("50");
    EXPECT_EQ(s.HexText(), "0032");
    EXPECT_FALSE(s.OutOfRange());
    s.HexEdited("00 63");
    EXPECT_EQ(s.ValueText(), "99");
    EXPECT_EQ(s.Bytes(), (std::vector<std::uint8_t>{0x00, 0x63}));

    // A refusal keeps the bytes and empties the other field: it would show
    // data that is no longer what was typed.
    s.HexEdited("006");
    EXPECT_FALSE(s.Valid());
    EXPECT_EQ(s.Error(), "The data is 2 bytes (4 hexadecimal digits); 3 digits were given.");
    EXPECT_EQ(s.HexText(), "006");
    EXPECT_EQ(s.ValueText(), "");
    EXPECT_EQ(s.Bytes(), (std::vector<std::uint8_t>{0x00, 0x63}));
    s.ValueEdited("70000"); // does not fit two bytes
    EXPECT_FALSE(s.Valid());
    EXPECT_EQ(s.ValueText(), "70000");
    EXPECT_EQ(s.HexText(), "");
    s.ValueEdited("12");
    EXPECT_EQ(s.HexText(), "000C");
    s.ValueNotCp932();
    EXPECT_FALSE(s.Valid());
    EXPECT_EQ(s.HexText(), "");
    EXPECT_EQ(s.Error(), "The text holds a character that Shift JIS cannot write.");
    s.ValueEdited("100"); // valid again; the limits belong to the range
    EXPECT_TRUE(s.Valid());
    EXPECT_EQ(s.HexText(), "0064");
    EXPECT_FALSE(s.OutOfRange());
    s.ValueEdited("101");
    EXPECT_TRUE(s.OutOfRange());
    EXPECT_EQ(s.OutOfRangeQuestion(),
              "The data 0065 is outside the range 0 ～ 100 (0000 ～ 0064).\nWrite it anyway?");

    // A text cannot carry a line break into the listing.
    TRecordEditState text(request(5, {0x41, 0, 0, 0}, std::nullopt));
    text.ValueEdited("x\r\n1");
    EXPECT_FALSE(text.Valid());
    EXPECT_EQ(text.Error(), "The text cannot hold a line break or another control character.");
    EXPECT_EQ(text.Bytes(), (std::vector<std::uint8_t>{0x41, 0, 0, 0}));
}

TEST(RecordEditState, ClassesWithoutAValueReadingEditOnlyHex) {
    TRecordEditState s(request(97, {0xFF, 0xFF, 0xFE}));
    EXPECT_FALSE(s.ValueEditable());
    EXPECT_EQ(s.ValueText(), "");
    EXPECT_EQ(s.RangeText(), "(no range)");
    EXPECT_FALSE(s.OutOfRange());
    s.HexEdited("000001");
    EXPECT_TRUE(s.Valid());
    EXPECT_EQ(s.ValueText(), "");

    TRecordEditState text(request(5, {'A', 'B', 0, 'C'}));
    EXPECT_TRUE(text.ValueEditable());
    EXPECT_EQ(text.ValueText(), "AB");
    text.ValueEdited("XY");
    EXPECT_EQ(text.HexText(), "58590000");
}

} // namespace
} // namespace qel::test
