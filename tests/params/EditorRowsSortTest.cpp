// The list's sort works through keys and a store of folded texts; whatever
// the texts, it must give the order of a stable sort by ListView1Compare.

#include "core/editor/EditorRows.h"
#include "core/params/ParamRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qel::test {
namespace {

EditorRow row(std::int32_t tag, const std::string& id, const std::string& explanation,
              std::int32_t size) {
    EditorRow r;
    r.Tag = tag;
    r.Texts.DataId = id;
    r.Texts.Description = explanation;
    r.SizeValue = size;
    r.Texts.Size = std::to_string(size);
    return r;
}

std::vector<std::int32_t> tags(const std::vector<EditorRow>& rows) {
    std::vector<std::int32_t> t;
    for (const EditorRow& r : rows) {
        t.push_back(r.Tag);
    }
    return t;
}

TEST(EditorRowsSortTest, SortsAsAStableSortByTheComparator) {
    // Case folding (also on a trail byte, 0x83 0x61), texts equal to 8 and 16
    // bytes that part after them, prefixes of one another, a zero byte, bytes
    // above 0x7F, duplicates in both directions, sizes 9 and 10.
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
    std::vector<EditorRow> rows;
    std::int32_t tag = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (const std::string& t : texts) {
            const std::int32_t size = (tag * 7) % 12;
            char id[8];
            std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>((tag * 37) % 23));
            rows.push_back(row(tag++, id, t, size == 11 ? 10 : size));
        }
    }
    // Start from a shuffled order, as after an earlier sort.
    std::reverse(rows.begin(), rows.end());
    std::rotate(rows.begin(), rows.begin() + 7, rows.end());

    for (const std::int32_t state : {kSortAscending, kSortDescending, kSortImageOrder}) {
        for (const std::int32_t column : {kColumnDataId, kColumnExplanation, kColumnSize}) {
            SCOPED_TRACE(testing::Message() << "state " << state << " column " << column);
            std::vector<EditorRow> want = rows;
            std::stable_sort(want.begin(), want.end(), [&](const EditorRow& a, const EditorRow& b) {
                return ListView1Compare(a, b, state, column) < 0;
            });
            std::vector<EditorRow> got = rows;
            SortRows(got, state, column);
            EXPECT_EQ(tags(got), tags(want));
            // The rows move whole, texts with them.
            for (const EditorRow& r : got) {
                EXPECT_EQ(r.Texts.Description, texts[static_cast<std::size_t>(r.Tag) % 20]);
            }
        }
    }
    // A column that does not sort leaves the order alone.
    std::vector<EditorRow> same = rows;
    SortRows(same, kSortAscending, 4);
    EXPECT_EQ(tags(same), tags(rows));
}

TEST(EditorRowsSortTest, RowTextsWrittenIntoAUsedRowReplaceAllOfIt) {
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
