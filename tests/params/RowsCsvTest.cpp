/*
 * Tests how parameter records become display rows and CSV listing lines, with the data flowing
 * from a TParamRecord and its optional TFormat through MakeRowTexts or MakeRows into
 * ParamRowTexts, and from there through CsvRowLine and MakeCsvListing into CP932 text. CsvValue
 * reads hex data as a value chosen by the data id's class, and FormatGeneral is the double
 * formatting those single-precision readings use. UsedImageBytes is checked alongside the rows
 * because it totals the same record list.
 */
#include "core/params/CsvListing.h"
#include "core/params/ParamRows.h"

#include "support/ImageFixtures.h"
#include "support/ScriptedDialogs.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qel::test {
namespace {

// The definition's size is 0; the row's size text comes from the record's data, as the 9, 16 and
// 17-byte cases show.
TFormat ranged(std::uint16_t id, std::int64_t lo, std::int64_t hi) {
    return {id, 0, "Speed", true, lo, hi};
}

TEST(ParamRowsTest, RecordTextsAndLimitDigits) {
    // Limits are shown in hex at the record width, negatives in two's complement: -1 at one byte
    // is FF. Beyond 8 bytes they are written at 8 bytes (16 digits); at 17 bytes, or with no
    // range, no definition or empty data, they are blank.
    const struct {
        TParamRecord record;
        std::optional<TFormat> def;
        ParamRowTexts want;
    } cases[] = {
        {{0x1A, {0x01, 0x2C}},
         ranged(0x1A, 0, 100),
         {"001A", "Speed", "2", "012C", "0000", "0064"}},
        {{0x1A, {0xFF}}, ranged(0x1A, -1, 10), {"001A", "Speed", "1", "FF", "FF", "0A"}},
        {{0xABCD, {}}, ranged(0xABCD, 0, 100), {"ABCD", "Speed", "0", "", "", ""}},
        {{0x1A, {1, 2, 3}},
         TFormat{0x1A, 3, "No range", false, 0, 0},
         {"001A", "No range", "3", "010203", "", ""}},
        {{0x0001, {0x0a, 0xb0}}, std::nullopt, {"0001", "", "2", "0AB0", "", ""}},
        {{0x1A, Bytes(9, 0x11)},
         ranged(0x1A, -2, 7),
         {"001A", "Speed", "9", "111111111111111111", "FFFFFFFFFFFFFFFE", "0000000000000007"}},
        {{0x1A, Bytes(16, 0)},
         ranged(0x1A, 1, 2),
         {"001A", "Speed", "16", std::string(32, '0'), "0000000000000001", "0000000000000002"}},
        {{0x1A, Bytes(17, 0)},
         ranged(0x1A, 1, 2),
         {"001A", "Speed", "17", std::string(34, '0'), "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.Data);
        // The optional definition is passed as a pointer, null when the case has none.
        const ParamRowTexts row = MakeRowTexts(c.record, c.def ? &*c.def : nullptr);
        EXPECT_EQ(row.DataId, c.want.DataId);
        EXPECT_EQ(row.Description, c.want.Description);
        EXPECT_EQ(row.Size, c.want.Size);
        EXPECT_EQ(row.Data, c.want.Data);
        EXPECT_EQ(row.Minimum, c.want.Minimum);
        EXPECT_EQ(row.Maximum, c.want.Maximum);
    }
}

TEST(ParamRowsTest, RowsUseTheFirstDefinitionAndCountUsedBytes) {
    const TQELFormatData formats =
        *DefinitionsFromBytes("config:T\n0x10,,2,First\n0x10,,2,Second\n", "t.cfg").Definitions;
    const TParams records = {{0x10, {1, 2}}, {0x11, Bytes(200)}, {0x10, {}}};
    const std::vector<ParamRowTexts> rows = MakeRows(records, &formats);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Description, "First");
    // Id 0x11 has no definition, so its description is empty; the empty 0x10 record still gets the
    // first definition.
    EXPECT_EQ(rows[1].Description, "");
    EXPECT_EQ(rows[2].Description, "First");
    EXPECT_EQ(MakeRows(records, nullptr)[0].Description, "");
    EXPECT_EQ(UsedImageBytes({}), 512u);
    // The image total starts at 512 and adds 6 for the 2-byte record, 205 for the 200-byte one and
    // 4 for the empty one.
    EXPECT_EQ(UsedImageBytes(records), 512u + 6 + 205 + 4);
}

// The cases sit on both sides of each signed id to pin the class boundaries. Data longer than a
// class can read gives an empty value: over 8 bytes for integers, 3 bytes for signed, over 4 for
// single. The single pattern 80000000 reads as "0", and short single data is taken as the low bits
// of the pattern.
TEST(CsvTest, ValueClassesByDataId) {
    const struct {
        std::uint16_t id;
        const char* data;
        const char* value;
    } cases[] = {
        {0x10, "012C", "300"},
        {0x10, "", ""}, // empty record, unsigned class
        {0x10, "FFFFFFFFFFFFFFFF", "18446744073709551615"},
        {0x10, "00000000000000000A", ""},   // more than 8 bytes
        {0x10, "00000000000000000000", ""}, // 10 bytes: empty field
        {97, "FF", "-1"},
        {97, "FFFE", "-2"},
        {102, "FFFFFFFE", "-2"},
        {113, "8000000000000000", "-9223372036854775808"},
        {130, "7F", "127"},
        {250, "FFFFFF", ""}, // 3 bytes: no signed width
        {321, "", ""},
        {500, "8000", "-32768"},
        {4189, "80", "-128"},
        {30509, "FFFF", "-1"},
        {96, "FF", "255"}, // around the signed ranges
        {103, "FF", "255"},
        {112, "FF", "255"},
        {131, "FF", "255"},
        {249, "FF", "255"},
        {322, "FF", "255"},
        {499, "FF", "255"},
        {4190, "FF", "255"},
        {30508, "FF", "255"},
        {30510, "FF", "255"},
        {5, "41420043", "AB"},
        {5, "4142", "AB"},
        {5, "", ""},
        {5, "00", ""},
        {52, "3FC00000", "1.5"},
        {53, "3DCCCCCD", "0.100000001490116"},
        {54, "BF800000", "-1"},
        {52, "00000000", "0"},
        {52, "80000000", "0"},
        {52, "7F800000", "INF"},
        {52, "FF800000", "-INF"},
        {52, "7FC00000", "NAN"},
        {52, "4B189680", "10000000"},
        {52, "3727C5AC", "9.99999974737875E-6"},
        {52, "00000001", "1.40129846432482E-45"},
        {52, "7F7FFFFF", "3.40282346638529E38"},
        {52, "01", "1.40129846432482E-45"}, // short data: the low bits of the pattern
        {52, "", ""},
        {52, "3FC0000000", ""}, // more than 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.data);
        EXPECT_EQ(CsvValue(c.id, c.data), c.value);
    }
}

// Up to 15 significant digits are kept, with E notation for long or small values: 1234567890123456
// becomes 1.23456789012346E15. Rounding can carry into a new digit, so 999999999999999.9 becomes
// 1E15.
TEST(CsvTest, GeneralNumericFormat) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {100.0, "100"},
        {0.00001, "0.00001"},
        {0.0000099999, "9.9999E-6"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {9.9999999999999999, "10"},
        {999999999999999.9, "1E15"},
        {0.000009999999999999999, "0.00001"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
    }
}

TEST(CsvTest, ListingLinesAndBytes) {
    const std::vector<ParamRowTexts> rows = {
        {"0010", "Speed", "2", "012C", "", ""},
        {"001A", cp932("温度、上限,下限"), "1", "05", "00", "09"},
        {"0005", "", "4", "41420043", "", ""},
        {"0020", "", "10", "00000000000000000000", "", ""},
    };
    // Each record line gives the id and size in decimal (0x1A as 26), the data with a 0x prefix,
    // the value from CsvValue and the description last as it stands, so its comma is not quoted.
    // Lines end in CRLF and the text is CP932.
    const std::string csv = MakeCsvListing("V1.00", "TYPEA", rows);
    const std::string want = cp932("バージョン,V1.00\r\n"
                                   "機種名,TYPEA\r\n"
                                   "データID,データサイズ,データ内容,データ値,コメント\r\n"
                                   "16,2,0x012C,300,Speed\r\n"
                                   "26,1,0x05,5,温度、上限,下限\r\n"
                                   "5,4,0x41420043,AB,\r\n"
                                   "32,10,0x00000000000000000000,,\r\n");
    EXPECT_EQ(csv, want);
    // Whatever a text record holds, a record is one line.
    EXPECT_EQ(CsvRowLine({"0005", "", "8", "780D0A33332C3107", "", ""}),
              "5,8,0x780D0A33332C3107,x  33,1\x07,");
    // With no rows the listing is just the three header lines.
    EXPECT_EQ(
        MakeCsvListing("", "T", {}),
        cp932("バージョン,\r\n機種名,T\r\nデータID,データサイズ,データ内容,データ値,コメント\r\n"));
}

} // namespace
} // namespace qel::test
