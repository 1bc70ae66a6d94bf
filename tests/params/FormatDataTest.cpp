/*
 * Checks how a definition file's bytes become a TQELFormatData: a first line naming the model,
 * then entries of ID, sub-section, size, description and an optional range, with sections expanded
 * into their parents. The fixture's load and failure helpers run DefinitionsFromBytes on UTF-8
 * text converted to CP932 and record a failure when the outcome is the opposite of the one wanted.
 * The syntax helper builds the whole message expected for a bad line. Further cases cover the
 * limits on expansion, reading from disk through LoadDefinitions, FindDefinition's index in copies
 * and moved-to objects, and messages in English.
 */
#include "core/params/QelFormatData.h"

#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace qel::test {
namespace {

// Only a name carried into messages: the byte-based loads never open it, and syntax() embeds it so
// expected and actual messages match.
constexpr const char* kPath = "/defs/TYPEA.cfg";

// A definition without a range; its zero bounds are never compared, since expectDefinitions checks
// bounds only where a range is wanted.
TFormat def(std::uint16_t id, std::int32_t size, const std::string& text) {
    return {id, size, cp932(text), false, 0, 0};
}

TFormat ranged(std::uint16_t id, std::int32_t size, const std::string& text, std::int64_t lo,
               std::int64_t hi) {
    return {id, size, cp932(text), true, lo, hi};
}

// ASSERT on the size stops the loop from indexing past a shorter list. Bounds are compared only
// when the wanted entry has a range, so a loaded entry without one may carry any bounds.
void expectDefinitions(const TFormatArray& got, const TFormatArray& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].DataId, want[i].DataId);
        EXPECT_EQ(got[i].Size, want[i].Size);
        EXPECT_EQ(got[i].Description, want[i].Description);
        EXPECT_EQ(got[i].HasRange, want[i].HasRange);
        if (want[i].HasRange) {
            EXPECT_EQ(got[i].Minimum, want[i].Minimum);
            EXPECT_EQ(got[i].Maximum, want[i].Maximum);
        }
    }
}

class FormatDataTest : public ::testing::Test {
protected:
    // Loads text that must load.
    static TQELFormatData load(const std::string& utf8Text) {
        // The loader reads the file's bytes as CP932, so the UTF-8 literals are converted first.
        DefinitionsResult r = DefinitionsFromBytes(cp932(utf8Text), kPath);
        if (!r.Ok()) {
            ADD_FAILURE() << "refused: " << r.Message;
            // After a refusal this returns a minimal set that must load, so the caller can go on;
            // the failure is already recorded.
            return *DefinitionsFromBytes("config:EMPTY\n", kPath).Definitions;
        }
        return *r.Definitions;
    }
    // Loads text that must fail; returns the message to show.
    static std::string failure(const std::string& utf8Text) {
        DefinitionsResult r = DefinitionsFromBytes(cp932(utf8Text), kPath);
        if (r.Ok()) {
            ADD_FAILURE() << "loaded: " << utf8Text;
            return {};
        }
        EXPECT_FALSE(r.Message.empty());
        return r.Message;
    }
    // The full message for a bad line: the path, the line number counted from 1 with the config
    // line as 1, and the line's text exactly as written, untrimmed.
    static std::string syntax(int line, const std::string& text) {
        return "シンタックスエラー：\n" + std::string(kPath) + " [" + std::to_string(line) +
               "行目]\n\n" + text + "\n\n読み込みに失敗しました";
    }
};

TEST_F(FormatDataTest, FirstLineNamesTheModel) {
    // The line end is not part of the name, but the name's own trailing space is kept.
    EXPECT_EQ(load("config:ABC\r\n").ModelName, "ABC");
    EXPECT_EQ(load("config:AB C \n0x1,,1,X").ModelName, "AB C "); // untrimmed
    EXPECT_EQ(load("config:機種").ModelName, cp932("機種"));
    // An empty name, even with entries after it, a first line without the config prefix, an empty
    // file and a blank first line all give the same message.
    for (const char* bad : {"config:", "config:\r\n1,,1,X", "model:ABCDEFG", "", "\r\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failure(bad), "機種名が見つかりません");
    }
}

TEST_F(FormatDataTest, EntryFieldsAndRanges) {
    // A range needs both bounds; a single bound, an empty one or a comment leaves the entry
    // without one. Tabs separate fields like commas, and the hex prefix ignores case. Values read
    // as 32 bits: -1 gives ID 0xFFFF, 0x12345 keeps its low 16 bits as 0x2345, a maximum of
    // 0xFFFFFFFF reads as -1 and 0x80000000 as -2147483648. Fields are trimmed, fields after the
    // sixth are ignored, and a negative size is kept.
    const struct {
        const char* line;
        TFormat want;
    } cases[] = {
        {"0x10, , 2, Speed, 0, 100", ranged(0x10, 2, "Speed", 0, 100)},
        {"0x10,,2,Speed", def(0x10, 2, "Speed")},
        {"0x10,,2,Speed,0,", def(0x10, 2, "Speed")},
        {"0x10,,2,Speed,,100", def(0x10, 2, "Speed")},
        {"0x10,,2,Speed,5", def(0x10, 2, "Speed")},
        {"0x10,,2,Speed,/* note */", def(0x10, 2, "Speed")},
        {"16\t\t2\tSpeed\t-5\t0x7FFFFFFF", ranged(0x10, 2, "Speed", -5, 0x7FFFFFFF)},
        {"0X1a,,4,Mixed,-0x10,0xFFFFFFFF", ranged(0x1A, 4, "Mixed", -16, -1)},
        {"-1,,1,Wraps,-2147483648,2147483647",
         ranged(0xFFFF, 1, "Wraps", -2147483648LL, 2147483647)},
        {"0x12345,,-3,Low bits,0,0x80000000", ranged(0x2345, -3, "Low bits", 0, -2147483648LL)},
        {"  0x20 ,, 1 , 温度：上限 , 1 , 2  ", ranged(0x20, 1, "温度：上限", 1, 2)},
        {"0x21,,1,Extra fields,1,2,3,4", ranged(0x21, 1, "Extra fields", 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TQELFormatData d = load(std::string("config:T\r\n") + c.line + "\r\n");
        expectDefinitions(d.Definitions, {c.want});
    }
}

TEST_F(FormatDataTest, SyntaxErrorsNameTheFileLineAndText) {
    // Fewer than four fields, a field that is not a number, one bound that is not a number, and a
    // comment in the minimum with a maximum after it all fail, unlike an empty bound or a lone
    // comment. So do IDs past 32 bits of either sign, "0x" without digits, a plus sign and a
    // decimal point.
    for (const char* line : {"0x10,,2", "zz,,2,X", "0x10,,two,X", "0x10,,2,X,a,5", "0x10,,2,X,5,b",
                             "0x10,,2,X,/* c */,5", "2147483648,,1,X", "-2147483649,,1,X",
                             "0x100000000,,1,X", "0x,,1,X", "+1,,1,X", "1.5,,1,X"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(failure(std::string("config:T\r\n") + line + "\r\n"), syntax(2, line));
    }
}

TEST_F(FormatDataTest, LineNumbersCountCommentsBlanksAndEveryLineEnd) {
    // Line 5 is the bad one: CR LF, CR and LF all end lines; comments and
    // blank lines count.
    const std::string text = "config:T\r\n# comment\r//  comment\n   \t \r\n  bad line  \n1,,1,X\n";
    EXPECT_EQ(failure(text), syntax(5, "  bad line  "));
    // A lone CR ends the config line, and a line starting with one slash is skipped like the blank
    // one between the entries.
    const TQELFormatData ok = load("config:T\r# a\n\r\n/ b\r1,,1,X\n\n2,,1,Y");
    expectDefinitions(ok.Definitions, {def(1, 1, "X"), def(2, 1, "Y")});
}

TEST_F(FormatDataTest, SubSectionsExpandDepthFirstBeforeTheirParent) {
    // A section's entries come before the entry that names it, with the parent's ID added (0x100 +
    // 1 = 0x101) and the descriptions joined by " / ". Each keeps its own size.
    const TQELFormatData one = load("config:T\n0x100,Sub,0,Head\n[Sub]\n1,,1,Tail\n");
    expectDefinitions(one.Definitions, {def(0x101, 1, "Head / Tail"), def(0x100, 0, "Head")});

    const TQELFormatData nested = load("config:T\n"
                                       "0x1000,A,0,Top\n"
                                       "0xFFFF,B,3,Wrap\n"
                                       "5,,1,After\n"
                                       "[A]\n"
                                       "0x10,B,0,Mid\n"
                                       "0x20,,1,Other,0,9\n"
                                       "[B]\n"
                                       "# comment inside a section\n"
                                       "2,,2,Leaf,-1,1\n"
                                       "3,Missing,2,Nothing to expand\n");
    // Depth first: 0x1000 + 0x10 + 2 = 0x1012 with Leaf's range. An entry naming a section that
    // does not exist stays plain as 0x1013. Addition wraps at 16 bits: 0xFFFF + 2 = 0x0001 and
    // 0xFFFF + 3 = 0x0002. The comment line inside [B] adds nothing.
    expectDefinitions(nested.Definitions, {
                                              ranged(0x1012, 2, "Top / Mid / Leaf", -1, 1),
                                              def(0x1013, 2, "Top / Mid / Nothing to expand"),
                                              def(0x1010, 0, "Top / Mid"),
                                              ranged(0x1020, 1, "Top / Other", 0, 9),
                                              def(0x1000, 0, "Top"),
                                              ranged(0x0001, 2, "Wrap / Leaf", -1, 1),
                                              def(0x0002, 2, "Wrap / Nothing to expand"),
                                              def(0xFFFF, 3, "Wrap"),
                                              def(5, 1, "After"),
                                          });
}

TEST_F(FormatDataTest, SectionLookupRules) {
    // Exact names, the first header of a name wins, an indented header ends a section but is not
    // found by name, and a trail byte 0x5D of a double-byte name is not the closing bracket.
    const TQELFormatData d = load("config:T\n"
                                  "0x100,Sub,0,A\n"
                                  "0x200,sub,0,B\n"
                                  "0x300,In,0,C\n"
                                  "0x400,ゾ,0,D\n"
                                  "[Sub]\n"
                                  "1,,1,first\n"
                                  "  [In]\n"
                                  "3,,1,never\n"
                                  "[Sub]\n"
                                  "4,,1,second\n"
                                  "[ゾ]\n"
                                  "5,,1,zo\n");
    // "sub" does not match [Sub], so B stays unexpanded. A takes only the first [Sub], which ends
    // at the indented header, so "never" belongs to no section and C is not expanded either.
    // "second" is never reached.
    expectDefinitions(d.Definitions, {
                                         def(0x101, 1, "A / first"),
                                         def(0x100, 0, "A"),
                                         def(0x200, 0, "B"),
                                         def(0x300, 0, "C"),
                                         def(0x405, 1, "D / zo"),
                                         def(0x400, 0, "D"),
                                     });
}

TEST_F(FormatDataTest, CommentMarkInsideASectionDropsTheRange) {
    // Inside a section, a comment in the range only drops the range of Q; the same line at the top
    // level is a syntax error.
    const TQELFormatData d = load("config:T\n0x10,S,0,P\n[S]\n1,,1,Q,/* 0 to 9 */,x\n2,,1,R,0,9\n");
    expectDefinitions(d.Definitions,
                      {def(0x11, 1, "P / Q"), ranged(0x12, 1, "P / R", 0, 9), def(0x10, 0, "P")});
    EXPECT_EQ(failure("config:T\n0x10,,1,Q,/* 0 to 9 */,x\n"),
              syntax(2, "0x10,,1,Q,/* 0 to 9 */,x"));
}

TEST_F(FormatDataTest, BadSectionEntriesFailWithTheirLine) {
    EXPECT_EQ(failure("config:T\n0x10,S,0,P\n[S]\n1,,x,Q\n"), syntax(4, "1,,x,Q"));
    EXPECT_EQ(failure("config:T\n0x10,S,0,P\n[S]\n1,,1\n"), syntax(4, "1,,1"));
    // A section nobody names is never converted.
    EXPECT_EQ(load("config:T\n0x10,,0,P\n[S]\n1,,x,Q\n").Definitions.size(), 1u);
}

TEST_F(FormatDataTest, CyclesFailNamingTheSection) {
    std::string text = failure("config:T\n0x10,A,0,P\n[A]\n1,B,1,Q\n[B]\n2,A,1,R\n");
    EXPECT_NE(text.find("サブセクションの参照が循環しています"), std::string::npos) << text;
    EXPECT_NE(text.find("[A]"), std::string::npos) << text;
    EXPECT_NE(text.find("[6行目]"), std::string::npos) << text;

    // A section naming itself is a cycle too.
    text = failure("config:T\n0x10,Self,0,P\n[Self]\n1,Self,1,Q\n");
    EXPECT_NE(text.find("[Self]"), std::string::npos) << text;

    // The same section twice side by side is no cycle.
    EXPECT_EQ(load("config:T\n0x10,A,0,P\n[A]\n1,B,1,Q\n2,B,1,R\n[B]\n1,,1,S\n").Definitions.size(),
              5u);
    // "[]" names no section: inside one it is an entry line, and a bad one.
    EXPECT_EQ(failure("config:T\n0x10,A,0,P\n[A]\n[]\n"), syntax(4, "[]"));
}

TEST_F(FormatDataTest, ExplosiveExpansionFailsInsteadOfExhaustingMemory) {
    // Every level names the next one twice: 2^30 definitions.
    std::string text = "config:T\n1,L0,0,top\n";
    // Each level's two entries name the next level, so 30 levels would give 2^30 leaves; the
    // loader must stop on the total description size before building them.
    for (int i = 0; i < 30; ++i) {
        text += "[L" + std::to_string(i) + "]\n1,L" + std::to_string(i + 1) + ",1,a\n2,L" +
                std::to_string(i + 1) + ",1,b\n";
    }
    text += "[L30]\n1,,1,leaf\n";
    const std::string message = failure(text);
    EXPECT_NE(message.find("説明の合計が"), std::string::npos) << message;
    // With little to copy, the count of definitions stops a file.
    std::string flat = "config:T\n";
    // One entry past kMaxDefinitions, each with a one-byte description, so only the count limit
    // can stop it.
    for (std::size_t i = 0; i <= TQELFormatData::kMaxDefinitions; ++i) {
        flat += "1,,1,a\n";
    }
    EXPECT_NE(failure(flat).find("定義の数が多すぎます"), std::string::npos);

    // Sections nested 64 deep load; 65 (or 100) are refused.
    const auto nested = [](int levels) {
        // Each section's single entry names the next; the last names a section that does not
        // exist, so it stays a plain entry. For 64 levels that gives 64 section entries plus the
        // top one, 65 in all.
        std::string deep = "config:T\n1,L0,0,top\n";
        for (int i = 0; i < levels; ++i) {
            deep += "[L" + std::to_string(i) + "]\n1,L" + std::to_string(i + 1) + ",1,x\n";
        }
        return deep;
    };
    EXPECT_EQ(load(nested(64)).Definitions.size(), 65u);
    for (const int levels : {65, 100}) {
        EXPECT_NE(failure(nested(levels)).find("サブセクションの入れ子が深すぎます"),
                  std::string::npos)
            << levels;
    }

    // A 4 KB file: 18 levels that each name the next twice and one long
    // description would copy it into 2^19 entries, gigabytes; the budget of
    // description bytes stops it early.
    std::string wide = "config:T\n1,L0,0," + std::string(3500, 'd') + "\n";
    // The 3500-byte description is copied into every descendant's description, and 18 doubling
    // levels give 2^19 entries. The message gives the byte budget and the location after the path.
    for (int i = 0; i < 18; ++i) {
        wide += "[L" + std::to_string(i) + "]\n1,L" + std::to_string(i + 1) + ",1,a\n2,L" +
                std::to_string(i + 1) + ",1,b\n";
    }
    wide += "[L18]\n1,,1,leaf\n";
    // Keeps the input small, so the refusal comes from expansion and not from the file's size.
    ASSERT_LT(wide.size(), 4096u);
    const std::string refused = failure(wide);
    EXPECT_NE(refused.find("説明の合計が 16777216 バイトを超えます："), std::string::npos)
        << refused;
    EXPECT_NE(refused.find(std::string(kPath) + " ["), std::string::npos) << refused;
}

TEST_F(FormatDataTest, AFileTooLargeForADefinitionFileIsNotRead) {
    TempDir dir;
    const std::string path = dir.file("HUGE.cfg");
    writeFile(path, "config:HUGE\n");
    // Extends the file past the limit without writing any data; LoadDefinitions must refuse it on
    // its size.
    std::filesystem::resize_file(path, TQELFormatData::kMaxFileBytes + 1); // sparse
    const DefinitionsResult r = LoadDefinitions(path);
    ASSERT_FALSE(r.Ok());
    // rfind at position 0 is a prefix check: the open-failure text and path, then a line with the
    // reason.
    EXPECT_EQ(r.Message.rfind("ファイルを開けませんでした：\n" + path + "\n", 0), 0u);
    EXPECT_NE(r.Message.find("File too large"), std::string::npos);
    EXPECT_EQ(std::string(kDefinitionErrorCaption), "ファイルオープンエラー");
}

TEST_F(FormatDataTest, FilesAndLookUps) {
    TempDir dir;
    const std::string path = dir.file("TYPEA.cfg");
    // ID 0x0101 appears twice; a lookup must give the first of them, "First", not "Again".
    writeFile(path,
              cp932("config:TYPEA\r\n0x0101,,1,First\r\n0x0102,,1,Other\r\n0x0101,,2,Again\r\n"));
    const DefinitionsResult loaded = LoadDefinitions(path);
    ASSERT_TRUE(loaded.Ok()) << loaded.Message;
    const TQELFormatData& d = *loaded.Definitions;
    EXPECT_EQ(d.ModelName, "TYPEA");
    ASSERT_NE(d.FindDefinition(0x0101), d.Definitions.end());
    EXPECT_EQ(d.FindDefinition(0x0101)->Description, "First");
    EXPECT_EQ(d.FindDefinition(0x0102) - d.Definitions.begin(), 1);
    EXPECT_EQ(d.FindDefinition(0x0103), d.Definitions.end());

    // A missing file and a directory both give the open-failure text with the path and no reason
    // line.
    for (const std::string& bad : {dir.file("missing.cfg"), dir.path().string()}) {
        SCOPED_TRACE(bad);
        const DefinitionsResult r = LoadDefinitions(bad);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Message, "ファイルを開けませんでした：\n" + bad);
    }
}

// The lookup answers from an index; it must give what a walk from the front
// gives, in copies and moved-to objects too (each with its own list).
TEST_F(FormatDataTest, LookUpsGiveTheFirstDefinitionOfAnId) {
    // The reference answer: a linear search from the front of the object's own list.
    auto walk = [](const TQELFormatData& d, std::uint16_t id) {
        return std::find_if(d.Definitions.begin(), d.Definitions.end(),
                            [id](const TFormat& f) { return f.DataId == id; });
    };
    auto expectAsWalk = [&](const TQELFormatData& d, const char* which) {
        SCOPED_TRACE(which);
        EXPECT_EQ(d.FindDefinition(0x10)->Description, "A");
        // 0x40 exists only through expansion (0x30 + 0x10), so the index must cover expanded
        // entries. 0x10 appears three times and must give "A".
        EXPECT_EQ(d.FindDefinition(0x40)->Description, "E / F");
        for (const std::uint16_t id : {0x10, 0x20, 0x30, 0x40, 0xFFFF, 0x0000}) {
            // The comparison holds only if FindDefinition returns an iterator into this object's
            // own list, not into the list of the object it was copied from.
            EXPECT_EQ(d.FindDefinition(id), walk(d, id)) << id;
        }
    };
    std::optional<TQELFormatData> first(load("config:T\n0x10,,1,A\n0x20,,1,B\n0x10,,1,C\n"
                                             "0xFFFF,,1,D\n0x30,S,0,E\n[S]\n0x10,,1,F\n"));
    expectAsWalk(*first, "loaded");
    TQELFormatData copy(*first);
    TQELFormatData assigned = load("config:U\n0x10,,1,X\n");
    // Assigning over an object that held another model must replace both its list and its index.
    assigned = *first;
    TQELFormatData moved(std::move(*first));
    // Destroying the source leaves any lookup that still refers to its list pointing into freed
    // storage.
    first.reset();
    expectAsWalk(copy, "copy");
    expectAsWalk(assigned, "assigned");
    expectAsWalk(moved, "moved");
    EXPECT_EQ(assigned.ModelName, "T");
    EXPECT_NE(&copy.Definitions, &moved.Definitions);
}

TEST_F(FormatDataTest, OwnMessagesFollowTheLanguage) {
    const DefinitionsResult r =
        DefinitionsFromBytes("config:T\n1,A,0,P\n[A]\n1,A,1,Q\n", kPath, "English");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Message,
              "A sub-section leads back to itself:\n[A]\n" + std::string(kPath) + " [line 4]");
}

} // namespace
} // namespace qel::test
