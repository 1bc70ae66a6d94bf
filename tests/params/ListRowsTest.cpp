// The list's rules without a window: the comparison, the sort and its cycle,
// the colour rule, the ID search, the row texts, the file naming rule and
// the machine-type detection.

#include "core/params/ListRows.h"
#include "core/params/FileNaming.h"
#include "core/params/ParamRows.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel::test {
namespace {

ListRow row(std::int32_t tag, const std::string& id, const std::string& explanation,
            std::int32_t size) {
    ListRow r;
    r.Tag = tag;
    r.Texts.DataId = id;
    r.Texts.Description = explanation;
    r.Texts.Size = std::to_string(size);
    r.SizeValue = size;
    return r;
}

int sign(int v) { return (v > 0) - (v < 0); }

// A definition set from (ID, description) pairs, each with a size of 2 and
// no range; made through the definition file, as the program loads one.
TQELFormatData definitionsOf(const std::vector<std::pair<std::uint16_t, std::string>>& defs) {
    std::string text = "config:T\r\n";
    for (const auto& [id, description] : defs) {
        char head[16];
        std::snprintf(head, sizeof head, "0x%04X,,2,", static_cast<unsigned>(id));
        text += head + description + "\r\n";
    }
    DefinitionsResult loaded = DefinitionsFromBytes(text, "t.cfg");
    EXPECT_TRUE(loaded.Message.empty()) << loaded.Message;
    if (!loaded.Ok()) {
        throw std::runtime_error("definitions not loaded: " + loaded.Message);
    }
    return std::move(*loaded.Definitions);
}

// The positions of `order` sorted by SortRows, and as a stable sort of
// their whole rows by the comparison.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> order, const TParams& records,
                                  const TQELFormatData* formats, std::int32_t state,
                                  std::int32_t column) {
    const ExplanationRanks ranks(formats);
    SortRows(order, records, &ranks, state, column);
    return order;
}
std::vector<std::uint32_t> stableSorted(std::vector<std::uint32_t> order, const TParams& records,
                                        const TQELFormatData* formats, std::int32_t state,
                                        std::int32_t column) {
    std::vector<ListRow> rows;
    for (std::size_t i = 0; i < records.size(); ++i) {
        rows.push_back(MakeListRow(records, i, formats));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return ListView1Compare(rows[a], rows[b], state, column) < 0;
    });
    return order;
}

TEST(ListRows, TextComparisonFoldsLowerCaseOnBytes) {
    const struct {
        std::string a, b;
        int want;
    } cases[] = {
        {"abc", "ABC", 0},
        {"abc", "ABD", -1},
        {"Speed", "speed", 0},
        {"ab", "abc", -1},
        {"", "", 0},
        {"[", "a", 1},   // '[' 0x5B after 'A' 0x41: the fold is to upper case
        {"_", "a", 1},   // 0x5F after 'A'
        // Second bytes of double-byte characters fold too: 0x82 0x61 = 0x82 0x41.
        {"\x82\x61", "\x82\x41", 0},
        {"\x88\x9f", "\x82\xa0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(sign(CompareListText(c.a, c.b)), c.want);
        EXPECT_EQ(sign(CompareListText(c.b, c.a)), -c.want);
    }
}

TEST(ListRows, ComparisonTableOfSortStatesAndColumns) {
    const ListRow nine = row(0, "0010", "abc", 9);
    const ListRow ten = row(1, "0002", "ABD", 10);
    const struct {
        std::int32_t state, column;
        int want; // sign of compare(nine, ten)
    } cases[] = {
        {kSortImageOrder, kColumnDataId, -1},   {kSortImageOrder, kColumnSize, -1},
        {kSortAscending, kColumnDataId, 1},     {kSortDescending, kColumnDataId, -1},
        {kSortAscending, kColumnExplanation, -1}, {kSortDescending, kColumnExplanation, 1},
        {kSortAscending, kColumnSize, -1},      // numeric: 9 before 10
        {kSortDescending, kColumnSize, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.column));
        EXPECT_EQ(sign(ListView1Compare(nine, ten, c.state, c.column)), c.want);
    }
    EXPECT_EQ(ListView1Compare(row(0, "0001", "abc", 1), row(1, "0002", "ABC", 1), kSortAscending,
                               kColumnExplanation),
              0);
}

TEST(ListRows, SortIsStableAndImageOrderComesBack) {
    const TQELFormatData formats = definitionsOf({{1, "A"}, {2, "a"}, {3, "b"}});
    // Tags 0 to 3: 0003 "b" 2 bytes, 0001 "A" 10, 0002 "a" 9, 0001 "A" 2.
    const TParams records = {{3, Bytes(2, 0)}, {1, Bytes(10, 0)}, {2, Bytes(9, 0)},
                             {1, Bytes(2, 0)}};
    std::vector<std::uint32_t> order = {0, 1, 2, 3};
    const ExplanationRanks ranks(&formats);
    SortRows(order, records, &ranks, kSortAscending, kColumnExplanation);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 0})); // A = a keep their order
    SortRows(order, records, &ranks, kSortAscending, kColumnSize);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 0, 2, 1})); // equal sizes keep order
    SortRows(order, records, &ranks, kSortDescending, kColumnDataId);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 3, 1})); // the two 0001 as they were
    SortRows(order, records, &ranks, kSortImageOrder, kColumnDataId);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(ListRows, ColumnClickCycle) {
    struct Step {
        int column;
        bool hasImage;
        bool changes;
        std::int32_t state, sortColumn;
    };
    // From image order on the ID column: three clicks on Size, one on
    // Explanation in between, clicks on Data/Min/Max and before any image.
    const Step steps[] = {
        {kColumnSize, false, false, kSortImageOrder, kColumnDataId},
        {kColumnSize, true, true, kSortAscending, kColumnSize},
        {kColumnSize, true, true, kSortDescending, kColumnSize},
        {kColumnExplanation, true, true, kSortAscending, kColumnExplanation},
        {kColumnSize, true, true, kSortAscending, kColumnSize},
        {kColumnSize, true, true, kSortDescending, kColumnSize},
        {kColumnSize, true, true, kSortImageOrder, kColumnSize},
        {kColumnSize, true, true, kSortAscending, kColumnSize},
        {3, true, false, kSortAscending, kColumnSize},
        {4, true, false, kSortAscending, kColumnSize},
        {5, true, false, kSortAscending, kColumnSize},
    };
    std::int32_t state = kSortImageOrder;
    std::int32_t column = kColumnDataId;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(ListColumnClick(state, column, s.column, s.hasImage), s.changes);
        EXPECT_EQ(state, s.state);
        EXPECT_EQ(column, s.sortColumn);
    }
}

TEST(ListRows, StatusTextsInBothLanguages) {
    EXPECT_EQ(SortStatusText("Japanese", kSortAscending, kColumnSize), "サイズ： 昇順");
    EXPECT_EQ(SortStatusText("Japanese", kSortDescending, kColumnDataId), "データID： 降順");
    EXPECT_EQ(SortStatusText("Japanese", kSortImageOrder, kColumnSize), "データレコード： 取得順");
    EXPECT_EQ(SortStatusText("English", kSortAscending, kColumnExplanation),
              "Explanation： Ascending order");
    EXPECT_EQ(SortStatusText("English", kSortImageOrder, 0), "Data record ： Receive order");
    EXPECT_EQ(DataSizeText("Japanese", 512, 16372), "データサイズ： 512 / 16372 bytes");
    EXPECT_EQ(DataSizeText("English", 717, 16372), "Data size： 717 / 16372 bytes");
    EXPECT_EQ(FirmVersionText("English", "V1.02"), "Firm version： V1.02");
}

// Rows are coloured by the range rule edits are checked with (CheckRange):
// limits inside, the value read by its class. The colours themselves stay.
TEST(ListRows, ColourFollowsTheEditRange) {
    const TFormat range0to100{0x1A, 2, "Speed", true, 0, 100};
    const TFormat minus1to10{0x1A, 1, "Offset", true, -1, 10};
    const TFormat signedMinus1to10{0x61, 1, "Offset", true, -1, 10};
    const TFormat noRange{0x1A, 2, "Speed", false, 0, 0};
    const struct {
        const char* name;
        TParamRecord record;
        const TFormat* def;
        RowColour want;
    } cases[] = {
        {"300 above 100", {0x1A, {0x01, 0x2C}}, &range0to100, RowColour::OutOfRange},
        {"50 inside", {0x1A, {0x00, 0x32}}, &range0to100, RowColour::InRange},
        {"100 equals the maximum", {0x1A, {0x00, 0x64}}, &range0to100, RowColour::InRange},
        {"0 equals the minimum", {0x1A, {0x00, 0x00}}, &range0to100, RowColour::InRange},
        {"no range", {0x1A, {0x00, 0x32}}, &noRange, RowColour::Default},
        {"no definition", {0x1A, {0x00, 0x32}}, nullptr, RowColour::Default},
        {"empty record", {0x1A, {}}, &range0to100, RowColour::Default},
        {"unsigned 5 in -1..10", {0x1A, {0x05}}, &minus1to10, RowColour::InRange},
        {"unsigned 255 above 10", {0x1A, {0xFF}}, &minus1to10, RowColour::OutOfRange},
        {"signed -1 in -1..10", {0x61, {0xFF}}, &signedMinus1to10, RowColour::InRange},
        {"12 bytes cannot be read", {0x1A, std::vector<std::uint8_t>(12, 0)}, &range0to100,
         RowColour::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorRow(c.record, c.def), c.want);
    }
}

TEST(ListRows, SearchTextsAreHexadecimalIds) {
    const struct {
        const char* text;
        bool valid;
        std::uint32_t id;
    } cases[] = {
        {"1A", true, 0x1A},       {"001a", true, 0x1A},   {" 2", true, 2},
        {"F F", true, 0xFF},      {"FFFF", true, 0xFFFF}, {"10000", true, 0x10000},
        {"FFFFFFFF", true, 0xFFFFFFFF},
        {"", false, 0},           {"   ", false, 0},      {"1G", false, 0},
        {"123456789", false, 0},  {"-1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::uint32_t id = 0;
        EXPECT_EQ(ParseSearchId(c.text, id), c.valid);
        EXPECT_EQ(id, c.id);
    }
}

TEST(FileNaming, PrefixIsCutByTheFirstTypeInListOrder) {
    const std::vector<std::string> types = ComboOrder({"TYPEB", "TYPEA", "AB", "ABC", "abd"});
    EXPECT_EQ(types, (std::vector<std::string>{"AB", "ABC", "abd", "TYPEA", "TYPEB"}));
    EXPECT_EQ(CutTypePrefix("TYPEB_0612.bin", types), "_0612.bin");
    EXPECT_EQ(CutTypePrefix("backup.bin", types), "backup.bin");
    EXPECT_EQ(CutTypePrefix("ABC_1.bin", types), "C_1.bin"); // AB comes first
    EXPECT_EQ(CutTypePrefix("x_TYPEA.bin", types), "x_TYPEA.bin");
}

TEST(FileNaming, DetectionAppliesEveryMatchFromLastToFirst) {
    struct Case {
        const char* name;
        const char* file;
        std::map<std::string, SwitchOutcome> outcomes; // default: switched
        std::vector<std::string> tried;
        bool completes;
    };
    const std::vector<std::string> types = {"AB", "ABC", "TYPEA", "TYPEB"};
    const Case cases[] = {
        {"one type", "TYPEB_0612.bin", {}, {"TYPEB"}, true},
        {"no type", "backup.bin", {}, {}, true},
        {"AB and ABC: ABC first, AB last", "ABC_1.bin", {}, {"ABC", "AB"}, true},
        {"anywhere in the name", "x_TYPEA.bin", {}, {"TYPEA"}, true},
        {"a type without a .cfg ends it",
         "ABC_1.bin",
         {{"ABC", SwitchOutcome::NoDefinitionFile}},
         {"ABC"},
         false},
        {"a broken .cfg is skipped",
         "ABC_1.bin",
         {{"ABC", SwitchOutcome::LoadFailed}},
         {"ABC", "AB"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> tried;
        const bool done = DetectMachineType(c.file, types, [&](const std::string& type) {
            tried.push_back(type);
            const auto it = c.outcomes.find(type);
            return it == c.outcomes.end() ? SwitchOutcome::Switched : it->second;
        });
        EXPECT_EQ(done, c.completes);
        EXPECT_EQ(tried, c.tried);
    }
}

// The sort works through keys: the IDs, ranks of the definitions'
// descriptions, the sizes, by counting. Whatever the texts, it must give the
// order of a stable sort of the whole rows by ListView1Compare.
TEST(ListRows, SortsAsAStableSortByTheComparator) {
    // Case folding (also on a trail byte, 0x83 0x61), texts equal to 8 and 16
    // bytes that part after them, prefixes of one another, a zero byte, bytes
    // above 0x7F, equal texts under other IDs, sizes 9 and 10. ID 3 has no
    // definition (an empty explanation), nor has 0x14 to 0x16.
    const std::string texts[] = {"abc",
                                 "ABC",
                                 "ab",
                                 "",
                                 "Speed HEAD temperature 1",
                                 "speed head temperature 2",
                                 "SPEED HEAD TEMPERATURE 1",
                                 "Speed HEAD temperaturf",
                                 "Speed HEAD tempe",
                                 "Speed HE",
                                 "Speed HEx",
                                 std::string("Speed\0HE", 8),
                                 std::string("Speed", 5),
                                 "\x83\x61\x83\x41",
                                 "\x83\x41\x83\x61",
                                 "\x91\xAC\x93\x78",
                                 "z",
                                 "Z",
                                 "[",
                                 "`"};
    std::vector<std::pair<std::uint16_t, std::string>> defs;
    for (std::uint16_t id = 0; id < 20; ++id) {
        if (!texts[id].empty()) {
            defs.emplace_back(id, texts[id]);
        }
    }
    const TQELFormatData formats = definitionsOf(defs);
    // 60 records over IDs 0 to 0x16, several to an ID; then one set with
    // sizes too far apart to count (sorted another way).
    TParams records;
    for (std::uint32_t tag = 0; tag < 60; ++tag) {
        const std::size_t size = (tag * 7) % 12;
        records.push_back({static_cast<std::uint16_t>((tag * 37) % 23),
                           Bytes(size == 11 ? 10 : size, static_cast<std::uint8_t>(tag))});
    }
    const TParams farApart = {{1, Bytes(200000, 0)}, {2, Bytes(5, 0)}, {3, Bytes(200000, 0)},
                              {4, {}}, {5, Bytes(70000, 0)}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint16_t id = records[i].DataId;
        ASSERT_EQ(MakeListRow(records, i, &formats).Texts.Description,
                  id < 20 ? texts[id] : std::string());
    }

    for (const TParams* set : {static_cast<const TParams*>(&records), &farApart}) {
        // Start from a shuffled order, as after an earlier sort.
        std::vector<std::uint32_t> start(set->size());
        for (std::uint32_t i = 0; i < start.size(); ++i) {
            start[i] = i;
        }
        std::reverse(start.begin(), start.end());
        std::rotate(start.begin(), start.begin() + 3, start.end());
        for (const TQELFormatData* shown : {&formats, static_cast<const TQELFormatData*>(nullptr)}) {
            for (const std::int32_t state : {kSortAscending, kSortDescending, kSortImageOrder}) {
                for (const std::int32_t column :
                     {kColumnDataId, kColumnExplanation, kColumnSize}) {
                    SCOPED_TRACE(testing::Message()
                                 << set->size() << " records, definitions " << (shown != nullptr)
                                 << ", state " << state << ", column " << column);
                    EXPECT_EQ(sorted(start, *set, shown, state, column),
                              stableSorted(start, *set, shown, state, column));
                }
            }
        }
        // A column that does not sort leaves the order alone.
        EXPECT_EQ(sorted(start, *set, &formats, kSortAscending, 4), start);
    }
}

TEST(ListRows, RowTextsWrittenIntoAUsedRowReplaceAllOfIt) {
    const TFormat ranged{0x1A, 2, "Speed", true, 0, 100};
    const TFormat plain{0x1A, 2, "Plain", false, 0, 0};
    const TParamRecord record{0x1A, {0x01, 0x2C}};
    ParamRowTexts texts;
    MakeRowTexts(record, &ranged, texts);
    EXPECT_EQ(texts.Minimum, "0000");
    for (const TFormat* def : {&plain, static_cast<const TFormat*>(nullptr)}) {
        ParamRowTexts reused = texts;
        MakeRowTexts(TParamRecord{0x05, {0xAB}}, def, reused);
        const ParamRowTexts fresh = MakeRowTexts(TParamRecord{0x05, {0xAB}}, def);
        EXPECT_EQ(reused.DataId, "0005");
        EXPECT_EQ(reused.Description, fresh.Description);
        EXPECT_EQ(reused.Size, "1");
        EXPECT_EQ(reused.Data, "AB");
        EXPECT_EQ(reused.Minimum, "");
        EXPECT_EQ(reused.Maximum, "");
    }
}

} // namespace
} // namespace qel::test
