// A record's data as hex and as a value: both directions, every class and
// width, and the refusals.

#include "core/params/RecordValue.h"

#include "core/params/CsvListing.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The size passed is half the digit count, so any even-length hex string parses to exactly its
    // own bytes, e.g. "012C" is checked as 2 bytes.
    EXPECT_TRUE(ParseHexBytes(text, text.size() / 2, bytes, error, kEnglish)) << text;
    return bytes;
}

// Value text -> bytes -> the CSV's reading: every accepted value reads back
// as the listing writes it.
TEST(RecordValueTest, ValuesToBytesPerClassAndWidth) {
    // The id chooses the value class (5 text, 52 to 54 single, 97, 102, 113, 250, 321, 500, 4189
    // and 30509 signed here, others unsigned); size is the record width. Note " +300 " becoming
    // 012C, "0.1" coming back as the nearest single, 0.100000001490116, "1E-60" underflowing to
    // zero, and the smallest subnormal fitting a 1-byte single record as 01.
    const struct {
        std::uint16_t id;
        std::size_t size;
        const char* value;
        const char* data;
        const char* readBack; // the CSV's reading of `data`
    } cases[] = {
        // Unsigned: every width's limits.
        {0x10, 1, "0", "00", "0"},
        {0x10, 1, "255", "FF", "255"},
        {0x10, 2, "65535", "FFFF", "65535"},
        {0x10, 3, "16777215", "FFFFFF", "16777215"},
        {0x10, 4, "4294967295", "FFFFFFFF", "4294967295"},
        {0x10, 5, "1099511627775", "FFFFFFFFFF", "1099511627775"},
        {0x10, 8, "18446744073709551615", "FFFFFFFFFFFFFFFF", "18446744073709551615"},
        {0x10, 2, " +300 ", "012C", "300"},
        {0x10, 2, "-0", "0000", "0"},
        // Signed: both limits of 1, 2, 4 and 8 bytes.
        {97, 1, "-128", "80", "-128"},
        {97, 1, "127", "7F", "127"},
        {102, 2, "-32768", "8000", "-32768"},
        {113, 2, "32767", "7FFF", "32767"},
        {250, 4, "-2147483648", "80000000", "-2147483648"},
        {321, 4, "2147483647", "7FFFFFFF", "2147483647"},
        {500, 8, "-9223372036854775808", "8000000000000000", "-9223372036854775808"},
        {4189, 8, "9223372036854775807", "7FFFFFFFFFFFFFFF", "9223372036854775807"},
        {30509, 2, "-1", "FFFF", "-1"},
        // Single precision, specials included.
        {52, 4, "1.5", "3FC00000", "1.5"},
        {53, 4, "0.1", "3DCCCCCD", "0.100000001490116"},
        {54, 4, "-1", "BF800000", "-1"},
        {52, 4, "0", "00000000", "0"},
        {52, 4, "INF", "7F800000", "INF"},
        {52, 4, "-inf", "FF800000", "-INF"},
        {52, 4, "NAN", "7FC00000", "NAN"},
        {52, 4, "3.40282346638529E38", "7F7FFFFF", "3.40282346638529E38"},
        {52, 4, "1.40129846432482E-45", "00000001", "1.40129846432482E-45"},
        {52, 4, "1E-60", "00000000", "0"},
        {52, 1, "1.40129846432482E-45", "01", "1.40129846432482E-45"},
        // Text: zero-padded to the size; an empty text is all zeros.
        {5, 4, "AB", "41420000", "AB"},
        {5, 4, "ABCD", "41424344", "ABCD"},
        {5, 2, "", "0000", ""},
        {5, 0, "", "", ""}, // an empty text record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.value);
        std::vector<std::uint8_t> bytes;
        std::string error;
        // An ASSERT inside the loop ends the whole test on the first refused value, not just this
        // case.
        ASSERT_TRUE(ParseValueText(c.id, c.value, c.size, bytes, error, kEnglish)) << error;
        EXPECT_EQ(BytesToHex(bytes), c.data);
        EXPECT_EQ(RecordValueText(c.id, bytes), c.readBack);
        // Tying the reading to CsvValue keeps the edit path and the CSV listing on one
        // interpretation of the same bytes.
        EXPECT_EQ(RecordValueText(c.id, bytes), CsvValue(c.id, c.data));
    }
}

// Round trip in the other direction: data to the listing's value text and back to data at the same
// width. Text with a zero byte, 41420043, reads as "AB" and so returns as 41420000.
TEST(RecordValueTest, TheCsvReadingsGoBackToTheSameBytes) {
    // The listing's own examples (and the data of a text with a zero byte,
    // which reads as the text before it and so comes back zero-padded).
    const struct {
        std::uint16_t id;
        const char* data;
        const char* back;
    } cases[] = {
        {0x10, "012C", "012C"},         {97, "FF", "FF"},
        {102, "FFFFFFFE", "FFFFFFFE"},  {113, "8000000000000000", "8000000000000000"},
        {500, "8000", "8000"},          {4189, "80", "80"},
        {52, "3FC00000", "3FC00000"},   {53, "3DCCCCCD", "3DCCCCCD"},
        {52, "3727C5AC", "3727C5AC"},   {52, "7F7FFFFF", "7F7FFFFF"},
        {52, "FF800000", "FF800000"},   {52, "01", "01"},
        {5, "41420043", "41420000"},    {5, "00", "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.data);
        const std::vector<std::uint8_t> data = hex(c.data);
        const std::string value = RecordValueText(c.id, data);
        std::vector<std::uint8_t> bytes;
        std::string error;
        // Parsing at data.size() is what lets a reading like "-1" from 97/FF come back as one
        // byte, FF.
        ASSERT_TRUE(ParseValueText(c.id, value, data.size(), bytes, error, kEnglish)) << error;
        EXPECT_EQ(BytesToHex(bytes), c.back);
    }
}

// Each refusal must return false, carry the listed fragment of the English message and leave the
// output vector as it was.
TEST(RecordValueTest, RefusalsSayWhy) {
    const struct {
        std::uint16_t id;
        std::size_t size;
        const char* value;
        const char* message; // part of the English text
    } cases[] = {
        {0x10, 1, "256", "does not fit a 1-byte unsigned integer (0 ～ 255)"},
        {0x10, 2, "65536", "(0 ～ 65535)"},
        {0x10, 8, "18446744073709551616", "does not fit a 8-byte unsigned"},
        {0x10, 1, "-1", "does not fit"},
        {0x10, 2, "12a", "is not an integer"},
        {0x10, 2, "0x12", "is not an integer"},
        {0x10, 2, "", "Enter a value"},
        {0x10, 2, "1.5", "is not an integer"},
        {0x10, 9, "1", "Data of 9 bytes cannot be entered as a value"},
        {0x10, 0, "0", "Data of 0 bytes"},
        {97, 1, "128", "(-128 ～ 127)"},
        {97, 1, "-129", "does not fit a 1-byte signed"},
        {102, 2, "32768", "(-32768 ～ 32767)"},
        {250, 4, "-2147483649", "(-2147483648 ～ 2147483647)"},
        {500, 8, "9223372036854775808", "does not fit a 8-byte signed"},
        {97, 3, "1", "Data of 3 bytes"},
        {52, 4, "3.5E38", "beyond single precision"},
        {52, 4, "1E999", "beyond single precision"},
        {52, 4, "abc", "is not a number"},
        {52, 4, "0x10", "is not a number"},
        {52, 2, "1.5", "does not fit 2 bytes"},
        {52, 3, "-0", "does not fit 3 bytes"},
        {52, 5, "1", "Data of 5 bytes"},
        {5, 2, "ABC", "too long (3 bytes, at most 2)"},
        // A line break would start a record of its own in the CSV listing.
        {5, 20, "x\r\n33,1,0x07", "cannot hold a line break or another control character"},
        {5, 4, "a\nb", "cannot hold a line break"},
        {5, 4, "a\tb", "control character"},
        {5, 4, "\x1b[2J", "control character"},
        {5, 4, "a\x7f", "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.value);
        // Brace initialisation gives a one-element vector holding 7, a marker that would change if
        // a failed parse wrote partial output.
        std::vector<std::uint8_t> bytes{7};
        std::string error;
        EXPECT_FALSE(ParseValueText(c.id, c.value, c.size, bytes, error, kEnglish));
        // Only a substring is required, so the full message can carry the value and limits around
        // the checked words.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(bytes, std::vector<std::uint8_t>{7}); // untouched
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The string_view is given an explicit length of 3 so the embedded zero byte reaches the
    // parser instead of ending the literal.
    EXPECT_FALSE(ParseValueText(5, std::string_view("A\0B", 3), 4, bytes, error, kEnglish));
    EXPECT_EQ(error, "The text cannot hold a zero byte.");
    // The same refusal in Japanese checks the whole message, including the limits in parentheses;
    // error is simply overwritten by the second call.
    EXPECT_FALSE(ParseValueText(0x10, "256", 1, bytes, error, kJapanese));
    EXPECT_EQ(error, "値 256 は 1 バイトの符号なし整数に収まりません（0 ～ 255）。");
}

// Hex input may carry one 0x prefix, spaces and lower case, but its digit count must be exactly
// twice the record size: 2 bytes need 4 digits, so 3 or 6 are refused.
TEST(RecordValueTest, HexBytesOfTheRecordSize) {
    const struct {
        const char* text;
        std::size_t size;
        const char* data; // nullptr: refused
        const char* message;
    } cases[] = {
        {"012C", 2, "012C", ""},
        {"0x012c", 2, "012C", ""},
        {" 01 2C ", 2, "012C", ""},
        {"", 0, "", ""},
        {"0x", 0, "", ""},
        {"12C", 2, nullptr, "The data is 2 bytes (4 hexadecimal digits); 3 digits were given."},
        {"00012C", 2, nullptr, "6 digits were given"},
        {"01G2", 2, nullptr, "not a hexadecimal digit"},
        {"0x0x01", 1, nullptr, "not a hexadecimal digit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A one-byte marker of 9 shows that refusals leave the output untouched.
        std::vector<std::uint8_t> bytes{9};
        std::string error;
        // The expected result is success exactly when the case has expected data.
        EXPECT_EQ(ParseHexBytes(c.text, c.size, bytes, error, kEnglish), c.data != nullptr);
        if (c.data != nullptr) {
            EXPECT_EQ(BytesToHex(bytes), c.data);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
        }
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    // One digit for a 1-byte record is refused, and the Japanese text names both counts.
    EXPECT_FALSE(ParseHexBytes("1", 1, bytes, error, kJapanese));
    EXPECT_EQ(error, "データは 1 バイト（16進数 2 桁）です。入力は 1 桁です。");
}

// Data ids are hex of at most four digits after an optional 0x and surrounding spaces; "0x00001"
// is refused for its five digits even though its value fits, and "-1" is not accepted.
TEST(RecordValueTest, DataIdsAndRanges) {
    for (const char* text : {"001A", "1A", "0x1A", "0X1a", " 1a "}) {
        std::uint16_t id = 0;
        EXPECT_TRUE(ParseDataId(text, id)) << text;
        EXPECT_EQ(id, 0x1A) << text;
    }
    for (const char* text : {"", "0x", "10000", "1G", "-1", "0x00001"}) {
        std::uint16_t id = 0;
        EXPECT_FALSE(ParseDataId(text, id)) << text;
    }

    const TFormat speed{0x10, 2, "Speed", true, 0, 100};
    // The limits appear in decimal and then as hex at the record width: 100 is 0064 at two bytes,
    // and -1 at one byte is its two's-complement FF.
    EXPECT_EQ(RangeText(speed, 2), "0 ～ 100 (0000 ～ 0064)");
    EXPECT_EQ(RangeText(TFormat{0x61, 1, "Offset", true, -1, 10}, 1), "-1 ～ 10 (FF ～ 0A)");
    // With the fourth field false the definition has no range and the text is empty.
    EXPECT_EQ(RangeText(TFormat{0x10, 2, "No range", false, 0, 0}, 2), "");
    // Without a definition a record is never flagged, even 300 here.
    EXPECT_FALSE(IsOutOfRange({0x10, {0x01, 0x2C}}, nullptr));
}

// One range rule for edits, qeltool and the list's colours: the value read
// by its class, both limits inside; data without a value reading is not
// judged.
TEST(RecordValueTest, RangeCheckReadsTheValueByItsClass) {
    const TFormat speed{0x10, 2, "Speed", true, 0, 100};
    const TFormat noRange{0x10, 2, "Speed", false, 0, 0};
    const TFormat offset{0x61, 1, "Offset", true, -10, 10};   // signed class (97)
    const TFormat width{0x11, 1, "Width", true, -50, 50};     // unsigned class
    const TFormat gain{0x34, 4, "Gain", true, -2, 2};         // single precision (52)
    const TFormat name{0x05, 12, "Name", true, 0, 10};        // text (5)
    const TFormat wide{0x61, 3, "Odd", true, 0, 10};          // signed, no 3-byte reading
    // Outside needs a value the class can read; empty, over-8-byte, text and 3-byte signed data
    // are Unknown, not Outside. The same byte CE is 206 for the unsigned class and so outside
    // -50..50, where a signed reading would give -50 and be inside. A NaN compares inside neither
    // limit and counts as Outside.
    const struct {
        const char* name;
        TParamRecord record;
        const TFormat* def;
        RangeState want;
    } cases[] = {
        {"50 in 0..100", {0x10, {0x00, 0x32}}, &speed, RangeState::Inside},
        {"the maximum itself", {0x10, {0x00, 0x64}}, &speed, RangeState::Inside},
        {"the minimum itself", {0x10, {0x00, 0x00}}, &speed, RangeState::Inside},
        {"101", {0x10, {0x00, 0x65}}, &speed, RangeState::Outside},
        {"300", {0x10, {0x01, 0x2C}}, &speed, RangeState::Outside},
        {"signed -5 in -10..10", {0x61, {0xFB}}, &offset, RangeState::Inside},
        {"signed -11", {0x61, {0xF5}}, &offset, RangeState::Outside},
        {"signed 11", {0x61, {0x0B}}, &offset, RangeState::Outside},
        {"unsigned 5 in -50..50", {0x11, {0x05}}, &width, RangeState::Inside},
        {"unsigned 206 (CE)", {0x11, {0xCE}}, &width, RangeState::Outside},
        {"single 1.5 in -2..2", {0x34, {0x3F, 0xC0, 0x00, 0x00}}, &gain, RangeState::Inside},
        {"single -2.5", {0x34, {0xC0, 0x20, 0x00, 0x00}}, &gain, RangeState::Outside},
        {"single NaN", {0x34, {0x7F, 0xC0, 0x00, 0x00}}, &gain, RangeState::Outside},
        {"no range", {0x10, {0x00, 0x32}}, &noRange, RangeState::NoRange},
        {"no definition", {0x10, {0x01, 0x2C}}, nullptr, RangeState::NoRange},
        {"empty record", {0x10, {}}, &speed, RangeState::Unknown},
        {"longer than a number", {0x10, std::vector<std::uint8_t>(9, 0xFF)}, &speed,
         RangeState::Unknown},
        {"text", {0x05, std::vector<std::uint8_t>(12, 'A')}, &name, RangeState::Unknown},
        {"a size the class cannot read", {0x61, {0x7F, 0xFF, 0xFF}}, &wide, RangeState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckRange(c.record, c.def), c.want);
        // IsOutOfRange is the yes/no form: only Outside flags a record, so NoRange and Unknown
        // both give false.
        EXPECT_EQ(IsOutOfRange(c.record, c.def), c.want == RangeState::Outside);
    }
}

TEST(RecordValueTest, ClassesOfTheDataIds) {
    EXPECT_EQ(ValueClassOf(5), ValueClass::Text);
    EXPECT_EQ(ValueClassOf(53), ValueClass::Single);
    // Ids next to the signed ones, such as 96 just below 97, stay unsigned.
    EXPECT_EQ(ValueClassOf(30509), ValueClass::Signed);
    EXPECT_EQ(ValueClassOf(96), ValueClass::Unsigned);
    // A reading depends on class and size together: text of 0 bytes reads as empty, single needs
    // data, signed has no 3-byte width, and unsigned stops at 8 bytes.
    EXPECT_TRUE(HasValueReading(5, 0));
    EXPECT_FALSE(HasValueReading(52, 0));
    EXPECT_FALSE(HasValueReading(97, 3));
    EXPECT_TRUE(HasValueReading(0x10, 8));
    EXPECT_FALSE(HasValueReading(0x10, 9));
}

} // namespace
} // namespace qel::test
