// The comparison of two images (header, counters, records) and its texts.

#include "core/params/ImageCompare.h"

#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

// The type given to ParseImage; its texts match those written into the header by decoded().
const TModelData kType{"QEL1", "AB", "SYSNAME"};

// An image decoded from bytes laid out by the fixtures: counter count `n`,
// these records, `size` bytes.
TQELParamData decoded(const TParams& records, std::uint16_t n = 5, std::size_t size = 1024) {
    // The header, then the records, then 0xFF fill up to `size`; an image whose records pass
    // `size` is never cut.
    Bytes b = imageHead("QEL1", "AB", "SYSNAME", n);
    for (const TParamRecord& r : records) {
        append(b, recordBytes(r.DataId, r.Data));
    }
    b.resize(std::max(size, b.size()), 0xFF);
    TQELParamData image;
    const ImageResult parsed = image.ParseImage(b, kType);
    EXPECT_TRUE(parsed.Ok()) << parsed.Message;
    return image;
}

// Names only 0x10 (2 bytes, range 0 to 100) and 0x05 (12 bytes); any other ID has no definition.
TQELFormatData definitions() {
    DefinitionsResult loaded =
        DefinitionsFromBytes(cp932("config:T\n0x10,,2,速度,0,100\n0x05,,12,機種名\n"), "t.cfg");
    EXPECT_TRUE(loaded.Ok()) << loaded.Message;
    return std::move(*loaded.Definitions);
}

TEST(ImageCompare, RecordsPairByIdAndRank) {
    const TQELFormatData defs = definitions();
    // Two records of 0x20: the second changes; 0x30 goes, 0x40 and a third
    // 0x20 come.
    const TQELParamData a = decoded({{0x10, {0x01, 0x2C}}, {0x20, {1}}, {0x20, {2}}, {0x30, {3}}});
    const TQELParamData b =
        decoded({{0x20, {1}}, {0x10, {0x01, 0x2C}}, {0x20, {9}}, {0x40, {4}}, {0x20, {5}}});
    // Records pair by ID and by rank among records of that ID. a's 0x20 values are 1 and 2 at
    // ranks 0 and 1; b's are 1, 9 and 5. Rank 0 is equal, rank 1 changes from 2 to 9, and rank 2
    // is added. 0x10 only moves and is not listed. Indexes are positions in each list, -1 on the
    // side that lacks the record.
    const ImageComparison c = CompareImages(a, b, &defs);
    EXPECT_TRUE(c.Header.empty());
    EXPECT_TRUE(c.Counters.empty());
    ASSERT_EQ(c.Records.size(), 4U);
    const struct {
        RecordChangeKind kind;
        std::uint16_t id;
        std::size_t rank;
        std::int32_t oldIndex;
        std::int32_t newIndex;
        const char* oldValue;
        const char* newValue;
    } want[] = {
        {RecordChangeKind::Changed, 0x20, 1, 2, 2, "2", "9"},
        {RecordChangeKind::Removed, 0x30, 0, 3, -1, "3", ""},
        {RecordChangeKind::Added, 0x40, 0, -1, 3, "", "4"},
        {RecordChangeKind::Added, 0x20, 2, -1, 4, "", "5"},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.Records[i].Kind, want[i].kind);
        EXPECT_EQ(c.Records[i].DataId, want[i].id);
        EXPECT_EQ(c.Records[i].Rank, want[i].rank);
        EXPECT_EQ(c.Records[i].OldIndex, want[i].oldIndex);
        EXPECT_EQ(c.Records[i].NewIndex, want[i].newIndex);
        EXPECT_EQ(c.Records[i].OldValue, want[i].oldValue);
        EXPECT_EQ(c.Records[i].NewValue, want[i].newValue);
    }
    EXPECT_EQ(c.Count(RecordChangeKind::Added), 2U);
    // The summary's counts in the order changed, added, removed.
    EXPECT_EQ(ComparisonSummary(c, "Japanese"), "変更 1、追加 2、削除 1");
    EXPECT_EQ(ComparisonSummary(c, "English"), "1 changed, 2 added, 1 removed");
    EXPECT_TRUE(CompareImages(a, a, &defs).Equal());
    EXPECT_EQ(ComparisonSummary(CompareImages(a, a, &defs), "English"), "no changes");
}

TEST(ImageCompare, HeaderFieldsAndCountersCount) {
    const TQELParamData a = decoded({{0x10, {1, 2}}});
    // The same records with the counters zeroed: not equal.
    TQELParamData zeroed = a;
    for (TOptCount& row : zeroed.OptionCounters) {
        row = TOptCount{};
    }
    ImageComparison c = CompareImages(a, zeroed, nullptr);
    EXPECT_FALSE(c.Equal());
    EXPECT_TRUE(c.Records.empty());
    // Rows 0..4 of groups 0..2, except counter 0 of group 0, which is
    // {code 0, A 0, B 0xABCD0000}: all of them differ.
    EXPECT_EQ(c.Counters.size(), 15U);
    // A line gives row and group, then the code as 4 hex digits and A and B in decimal, old then
    // new.
    EXPECT_EQ(ComparisonLines(c, "English")[0],
              "counter row 0 group 0: code 0x0000 A 0 B 2882338816 -> code 0x0000 A 0 B 0");
    EXPECT_EQ(ComparisonLines(c, "Japanese")[1],
              "カウンタ 行 1 グループ 0: コード 0x0001 A 1 B 2882338816 → コード 0x0000 A 0 B 0");

    // Another counter count and size.
    const TQELParamData three = decoded({{0x10, {1, 2}}}, 3, 20000);
    c = CompareImages(a, three, nullptr);
    std::vector<std::string> fields;
    for (const HeaderChange& h : c.Header) {
        fields.push_back(h.Field + " " + h.Old + " " + h.New);
    }
    // The size of the file is no parameter: fill only.
    EXPECT_EQ(fields, (std::vector<std::string>{"OptionCounterCount 5 3"}));
    EXPECT_EQ(c.Counters.size(), 6U); // rows 3 and 4 of each group are gone
    // A row missing from the new image has no New value, and its line ends in "none".
    EXPECT_FALSE(c.Counters[0].New.has_value());
    EXPECT_EQ(c.Counters[0].Row, 3U);
    // Header fields and counters join the summary only when some differ, as the shorter summaries
    // above show.
    EXPECT_EQ(ComparisonSummary(c, "English"),
              "0 changed, 0 added, 0 removed, 1 header field, 6 counters");
    // Entry 0 is the header line, so the first counter line is entry 1.
    EXPECT_EQ(ComparisonLines(c, "English")[1],
              "counter row 3 group 0: code 0x0003 A 3 B 2882338816 -> none");

    // HeaderWord shows as 8 hex digits, HeaderByte2 as 2.
    TQELParamData word = a;
    word.HeaderWord = 1;
    word.HeaderByte2 = 0x7F;
    c = CompareImages(a, word, nullptr);
    EXPECT_EQ(ComparisonLines(c, "Japanese"),
              (std::vector<std::string>{"ヘッダー HeaderWord: 0x01020304 → 0x00000001",
                                        "ヘッダー HeaderByte2: 0x22 → 0x7F"}));
}

TEST(ImageCompare, LinesShowValuesAsTheListingReadsThem) {
    const TQELFormatData defs = definitions();
    const std::string name = cp932("機種");
    Bytes text(name.begin(), name.end());
    text.resize(12, 0);
    Bytes textAfterZero = text;
    textAfterZero[11] = 'X'; // reads alike: the text ends at the zero byte
    const TQELParamData a = decoded({{0x10, {0x01, 0x2C}},
                                     {0x05, text},
                                     {0x61, {0xFF}},
                                     {0x200, Bytes(9, 0xAB)},
                                     {0x300, {}},
                                     {0x400, {0x1B, 0x5B}}});
    const TQELParamData b = decoded({{0x10, {0x00, 0x32}},
                                     {0x05, textAfterZero},
                                     {0x61, {0x05}},
                                     {0x200, Bytes(9, 0xCD)}});
    const ImageComparison c = CompareImages(a, b, &defs);
    // 0x10's two bytes read high byte first: 0x012C = 300 and 0x0032 = 50. The unnamed one-byte
    // 0xFF reads as -1, and 0x1B5B as 7003, so the escape byte never shows as text. Nine bytes
    // show as hex and an empty record as "0x". The text record shows its text and its bytes, so
    // the change stays visible.
    EXPECT_EQ(ComparisonLines(c, "Japanese"),
              (std::vector<std::string>{
                  "変更 0010 速度: 300 → 50",
                  "変更 0005 機種名: 機種 (0x8B408EED0000000000000000) → 機種 "
                  "(0x8B408EED0000000000000058)",
                  "変更 0061: -1 → 5",
                  "変更 0200: 0xABABABABABABABABAB → 0xCDCDCDCDCDCDCDCDCD",
                  "削除 0300: 0x",
                  "削除 0400: 7003",
              }));
    EXPECT_EQ(ComparisonLines(c, "English")[0], "changed 0010 速度: 300 -> 50");
    EXPECT_EQ(ComparisonLines(c, "English")[4], "removed 0300: 0x");

    // A control character in a text value or an explanation never reaches
    // the lines as it is.
    const TQELParamData c1 = decoded({{0x05, {'A', 0x1B, '[', '2', 'J', 0}}});
    const TQELParamData c2 = decoded({{0x05, {'B', '\r', '\n', 0, 0, 0}}});
    // Every line is searched for ESC, CR and LF.
    for (const std::string& line : ComparisonLines(CompareImages(c1, c2, nullptr), "English")) {
        EXPECT_EQ(line.find_first_of("\x1b\r\n"), std::string::npos) << line;
    }

    // At most N lines, then a count of the rest.
    EXPECT_EQ(FormatComparison(c, "English", 2),
              "4 changed, 0 added, 2 removed\n"
              "  changed 0010 速度: 300 -> 50\n"
              "  changed 0005 機種名: 機種 (0x8B408EED0000000000000000) -> 機種 "
              "(0x8B408EED0000000000000058)\n"
              "  ... and 4 more");
    // The summary, then up to the given number of lines, then the count of the rest: of 6 lines, 2
    // shown leave 4, and 0 shown leave all 6.
    EXPECT_EQ(FormatComparison(c, "Japanese", 0), "変更 4、追加 0、削除 2\n  …ほか 6 件");
}

TEST(ImageCompare, DuplicateRanksShowInTheLines) {
    const TQELParamData a = decoded({{0x20, {1}}, {0x20, {2}}});
    const TQELParamData b = decoded({{0x20, {1}}, {0x20, {3}}});
    // The second record of an ID, rank 1, shows as [2]; with no definitions no name appears.
    EXPECT_EQ(ComparisonLines(CompareImages(a, b, nullptr), "English"),
              (std::vector<std::string>{"changed 0020 [2]: 2 -> 3"}));
}

} // namespace
} // namespace qel::test
