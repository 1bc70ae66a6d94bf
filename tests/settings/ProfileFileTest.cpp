/*
 * Tests ProfileFile, an in-memory INI profile that reads keys by private-profile rules, edits only
 * the lines concerned and flushes by merging its recorded edits into the file as it is at flush
 * time. Reads and edits are checked on fixed cases first. They are then compared with LineProfile,
 * a model that walks the lines from the top on every look-up, through every single edit and seeded
 * random runs of edits. The flush tests use a TempDir to check whole-file replacement, merging
 * with outside changes and leaving the file untouched when a flush fails.
 */
#include "core/settings/ProfileFile.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qel {
namespace {

TEST(ProfileFile, ReadsFollowPrivateProfileRules) {
    const auto p = ProfileFile::fromBytes("; comment=not a key\r\n"
                                          "[InitInfo]\r\n"
                                          "  Port =  COM3  \r\n"
                                          "Empty=\r\n"
                                          "Quoted=\"a b\"\r\n"
                                          "port=second\r\n"
                                          "[initinfo]\r\n"
                                          "Late=1\r\n"
                                          "[Other]\r\n"
                                          "Number= -42 \r\n"
                                          "Junk=12ab\r\n"
                                          "Huge=99999999999\r\n");
    EXPECT_EQ(p.readString("INITINFO", "PORT", "x"), "COM3");  // names ignore case
    EXPECT_EQ(p.readString("InitInfo", "Empty", "x"), "");      // present but empty
    EXPECT_EQ(p.readString("InitInfo", "Missing", "def"), "def");
    // One pair of matching quotes around a value is removed.
    EXPECT_EQ(p.readString("InitInfo", "Quoted", ""), "a b");
    // "port=second" loses to the first Port, and the later "[initinfo]" repeats the section in
    // another case; only the first occurrence is searched, so its Late is not found.
    EXPECT_EQ(p.readString("InitInfo", "Late", "first section wins"), "first section wins");
    EXPECT_EQ(p.readString("InitInfo", "; comment", "x"), "x");
    // Blanks around a number are allowed, but trailing junk or a value beyond int range yields the
    // default.
    EXPECT_EQ(p.readInt("Other", "Number", 7), -42);
    EXPECT_EQ(p.readInt("Other", "Junk", 7), 7);
    EXPECT_EQ(p.readInt("Other", "Huge", 7), 7);
    // Repeated sections are listed once, under their first spelling.
    EXPECT_EQ(p.sectionNames(), (std::vector<std::string>{"InitInfo", "Other"}));
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ProfileFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileFileWrite, ChangesOnlyTheLineConcerned) {
    // Each case writes Port=COM2 into InitInfo and compares the whole byte image.
    auto p = ProfileFile::fromBytes(GetParam().before);
    p.write("InitInfo", "Port", "COM2");
    EXPECT_EQ(p.bytes(), GetParam().after);
}

// An existing key keeps its own spelling, but the blanks around '=' are dropped; new lines take
// the file's first line ending, so LF files stay LF and an empty file gets CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileWrite,
    ::testing::Values(
        WriteCase{"ReplaceKeepsCommentsOrderAndCrLf",
                  ";top\r\n[A]\r\nx=1\r\n[InitInfo]\r\n; note\r\nport = COM1\r\nLang=J\r\n",
                  ";top\r\n[A]\r\nx=1\r\n[InitInfo]\r\n; note\r\nport=COM2\r\nLang=J\r\n"},
        WriteCase{"MissingKeyGoesAfterLastEntryOfSection",
                  "[InitInfo]\r\nLang=J\r\n; about Window\r\n\r\n[Window]\r\nTop=1\r\n",
                  "[InitInfo]\r\nLang=J\r\nPort=COM2\r\n; about Window\r\n\r\n[Window]\r\nTop=1\r\n"},
        WriteCase{"EmptySectionTakesKeyAfterHeader", "[InitInfo]\n; c\n[Window]\n",
                  "[InitInfo]\nPort=COM2\n; c\n[Window]\n"},
        WriteCase{"MissingSectionGoesAtEnd", "[Window]\nTop=1",
                  "[Window]\nTop=1\n[InitInfo]\nPort=COM2\n"},
        WriteCase{"EmptyFile", "", "[InitInfo]\r\nPort=COM2\r\n"},
        WriteCase{"NoTrailingLineEnd", "[InitInfo]\r\nLang=J", "[InitInfo]\r\nLang=J\r\nPort=COM2\r\n"},
        WriteCase{"DuplicateKeyOnlyFirstChanges", "[InitInfo]\nPort=A\nPort=B\n",
                  "[InitInfo]\nPort=COM2\nPort=B\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ProfileFile, DeleteRemovesTheLineAndValuesCannotSplitLines) {
    auto p = ProfileFile::fromBytes("[InitInfo]\r\nSetPassword=abc\r\nLang=J\r\n");
    p.deleteKey("initinfo", "setpassword");
    // CR and LF are stripped from values, so a value cannot start a new line or section; deleting
    // a key removes its whole line, ending included.
    p.write("InitInfo", "Lang", "x\r\n[Evil]\r\ny=1");
    EXPECT_EQ(p.bytes(), "[InitInfo]\r\nLang=x[Evil]y=1\r\n");
}

TEST(ProfileFile, FlushReplacesTheFileWholeAndOnlyWhenChanged) {
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    test::writeFile(path, "[InitInfo]\r\nPort=COM1\r\n");
    ProfileFile p(path);
    // Writing the value that is already there leaves the profile clean.
    p.write("InitInfo", "Port", "COM1");
    EXPECT_FALSE(p.dirty());
    p.write("InitInfo", "Port", "COM9");
    std::string error;
    ASSERT_TRUE(p.flush(&error)) << error;
    EXPECT_EQ(test::readFile(path), "[InitInfo]\r\nPort=COM9\r\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ProfileFile, FlushMergesItsEditsIntoTheFileAsItIsNow) {
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    test::writeFile(path, "[InitInfo]\nPort=COM1\nGone=1\n");
    ProfileFile p(path);
    // These edits are recorded against the copy read at construction.
    p.write("InitInfo", "Port", "COM9");
    p.write("Window", "Top", "5");
    p.deleteKey("InitInfo", "Gone");
    // Another writer changes the file before the flush.
    test::writeFile(path, "; note\n[InitInfo]\nGone=1\nBaud=9600\nPort=COM2\n[Other]\nk=v\n");
    std::string error;
    ASSERT_TRUE(p.flush(&error)) << error;
    // The edits are replayed onto the current file: Port is replaced in place, Gone deleted and
    // Window appended, while the outside comment, Baud and Other survive.
    EXPECT_EQ(test::readFile(path), "; note\n[InitInfo]\nBaud=9600\nPort=COM9\n[Other]\nk=v\n"
                                    "[Window]\nTop=5\n");
    EXPECT_EQ(p.read("Other", "k"), "v");  // the held copy is the file as written
    // Flushed edits are not applied again.
    test::writeFile(path, "[InitInfo]\nPort=COM3\n");
    // A flush clears the recorded edits, so only Baud is applied and the outside COM3 stays.
    p.write("InitInfo", "Baud", "1200");
    ASSERT_TRUE(p.flush(&error)) << error;
    EXPECT_EQ(test::readFile(path), "[InitInfo]\nPort=COM3\nBaud=1200\n");
}

TEST(ProfileFile, FailedFlushKeepsTheOldFileAndSaysWhy) {
#ifdef _WIN32
    const bool readOnlyFolderHolds = false; // Windows ignores a folder's read-only mark
#else
    const bool readOnlyFolderHolds = geteuid() != 0; // root writes into read-only folders
#endif
    if (!readOnlyFolderHolds) {
        // Use a folder that does not exist instead.
        ProfileFile p("/nonexistent-folder-qel/Config.ini");
        p.write("InitInfo", "Port", "COM9");
        std::string error;
        EXPECT_FALSE(p.flush(&error));
        // The error must name the folder that could not be written.
        EXPECT_NE(error.find("/nonexistent-folder-qel/"), std::string::npos) << error;
        return;
    }
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    test::writeFile(path, "[InitInfo]\r\nPort=COM1\r\n");
    ProfileFile p(path);
    p.write("InitInfo", "Port", "COM9");
#ifndef _WIN32
    // Neither the folder nor the file may be written (a writable file in a
    // read-only folder is rewritten in place).
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);
#endif
    std::string error;
    EXPECT_FALSE(p.flush(&error));
    EXPECT_FALSE(error.empty());
    // After the failed flush the original content is still there.
    EXPECT_EQ(test::readFile(path), "[InitInfo]\r\nPort=COM1\r\n");
}

// The profile as a plain list of lines, every look-up a walk from the top:
// the rules of the header comment and nothing else. The held profile finds
// its sections through an index kept through every write; whatever the
// writes, it must read and write exactly what this walk does.
class LineProfile {
public:
    // Splits on LF, dropping a CR before it; each line notes whether it had a line end, and the
    // first ending found sets eol_. For example, "[Window]\nTop=1" gives "[Window]" with an end,
    // "Top=1" without, and eol_ "\n"; with no line end at all, eol_ stays CR LF.
    explicit LineProfile(std::string_view bytes) {
        std::size_t pos = 0;
        bool eolKnown = false;
        while (pos < bytes.size()) {
            const std::size_t nl = bytes.find('\n', pos);
            if (nl == std::string_view::npos) {
                lines_.push_back({std::string(bytes.substr(pos)), false});
                break;
            }
            std::size_t end = nl;
            const bool crlf = end > pos && bytes[end - 1] == '\r';
            end -= crlf ? 1 : 0;
            if (!eolKnown) {
                eol_ = crlf ? "\r\n" : "\n";
                eolKnown = true;
            }
            lines_.push_back({std::string(bytes.substr(pos, end - pos)), true});
            pos = nl + 1;
        }
    }
    // Looks in the first matching section only and takes the first matching key; it trims the text
    // after the first '=' and strips one pair of matching single or double quotes, so "'q'" reads
    // as q.
    std::optional<std::string> read(std::string_view section, std::string_view key) const {
        const std::size_t line = findKey(findSection(section), key);
        if (line == npos) {
            return std::nullopt;
        }
        const std::string_view text = lines_[line].text;
        std::string_view v = trim(text.substr(text.find('=') + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        return std::string(v);
    }
    // Case-insensitive deduplication keeps each name's first spelling.
    std::vector<std::string> sectionNames() const {
        std::vector<std::string> names;
        for (const Line& l : lines_) {
            if (auto name = header(l.text)) {
                if (std::none_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return same(n, *name); })) {
                    names.emplace_back(*name);
                }
            }
        }
        return names;
    }
    void write(std::string_view section, std::string_view key, std::string value) {
        // Stripping CR and LF first keeps each value on one line.
        std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
        const std::size_t head = findSection(section);
        // A missing section is appended with its key; the old last line gets its line end first,
        // so the header starts on a new line.
        if (head == npos) {
            if (!lines_.empty()) {
                lines_.back().hasEnd = true;
            }
            lines_.push_back({"[" + std::string(section) + "]", true});
            lines_.push_back({std::string(key) + "=" + value, true});
            return;
        }
        if (const std::size_t line = findKey(head, key); line != npos) {
            std::string& t = lines_[line].text;
            // Keeps the key's spelling, trimmed, and drops the blanks around '='.
            t = std::string(trim(t.substr(0, t.find('=')))) + "=" + value;
            return;
        }
        // A new key goes after the section's last entry, or right after the header if the section
        // has no entry, so comments and blank lines before the next header stay with that header.
        std::size_t at = head + 1;
        for (std::size_t i = head + 1; i < end(head); ++i) {
            at = entryKey(lines_[i].text) ? i + 1 : at;
        }
        // Inserting at the very end gives the former last line its line end.
        if (at == lines_.size()) {
            lines_.back().hasEnd = true;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{std::string(key) + "=" + value, true});
    }
    void deleteKey(std::string_view section, std::string_view key) {
        const std::size_t line = findKey(findSection(section), key);
        if (line == npos) {
            return;
        }
        // Deleting a last line that had no ending passes that lack to the new last line, so the
        // file keeps its form: deleting k from "[A]\nK2=1\nk=2" leaves "[A]\nK2=1".
        const bool hadEnd = lines_[line].hasEnd;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
        if (!hadEnd && line == lines_.size() && !lines_.empty()) {
            lines_.back().hasEnd = false;
        }
    }
    std::string bytes() const {
        std::string out;
        for (const Line& l : lines_) {
            out += l.text + (l.hasEnd ? eol_ : "");
        }
        return out;
    }

private:
    struct Line {
        std::string text;
        bool hasEnd;
    };
    static constexpr std::size_t npos = std::string::npos;
    // CR is trimmed only at the end, where a line split on LF may still hold one.
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        }
        return s;
    }
    static bool same(std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    }
    // A header is a trimmed line that starts with '[' and contains ']'; its name is the trimmed
    // text up to the first ']', so "[k=open" is no header and no read name can contain ']'.
    static std::optional<std::string_view> header(std::string_view line) {
        const std::string_view t = trim(line);
        if (t.empty() || t.front() != '[' || t.find(']') == npos) {
            return std::nullopt;
        }
        return trim(t.substr(1, t.find(']') - 1));
    }
    // A line is an entry when, trimmed, it does not start with ';' and it contains '='; its key is
    // the trimmed text before the first '='.
    static std::optional<std::string_view> entryKey(std::string_view line) {
        const std::string_view t = trim(line);
        if ((!t.empty() && t.front() == ';') || line.find('=') == npos) {
            return std::nullopt;
        }
        return trim(line.substr(0, line.find('=')));
    }
    std::size_t findSection(std::string_view section) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (auto name = header(lines_[i].text); name && same(*name, section)) {
                return i;
            }
        }
        return npos;
    }
    // A section runs to the next header line or to the end of the lines.
    std::size_t end(std::size_t head) const {
        std::size_t i = head + 1;
        while (i < lines_.size() && !header(lines_[i].text)) {
            ++i;
        }
        return i;
    }
    std::size_t findKey(std::size_t head, std::string_view key) const {
        if (head == npos) {
            return npos;
        }
        for (std::size_t i = head + 1; i < end(head); ++i) {
            if (auto k = entryKey(lines_[i].text); k && same(*k, key)) {
                return i;
            }
        }
        return npos;
    }
    std::vector<Line> lines_;
    // This is the ending used when the text has no line end to copy.
    std::string eol_ = "\r\n";
};

TEST(ProfileFile, ReadsAndWritesAsAWalkThroughTheLinesWould) {
    // Files with text before the first section, repeated sections in other
    // letter cases, blanks around names, comments, an empty section, a last
    // line without its end, LF and CR LF; names and values that look like
    // headers ("[k]=v" reads as a section), a ']' inside a section name.
    const char* const files[] = {
        "",
        "top=1\n; c\n[A]\nk=1\n[a]\nk=2\nK2=3\n[ B ]\n\n[Window]\nTop=1",
        "[InitInfo]\r\nPort=COM1\r\n[initinfo]\r\nLate=1\r\n[Empty]\r\n; note\r\n[B]\r\nx=y\r\n",
        "[A]\n[k=open\n;k=comment\nk = \"quoted\" \n[A]\nk=dup\n",
        "[B]\nx=1\n[A]\nK2=1\nk=2",
    };
    // Sections and keys cover case variants, blanks, names absent from every file and names with
    // brackets.
    const char* const sections[] = {"A",      "a",   "B",   " B ", "InitInfo", "INITINFO",
                                    "Window", "New", "new", "a]b", "Empty"};
    const char* const keys[] = {"k", "K", "K2", "Port", "Late", "Top", "[T]", "[k", "x", "new"};
    // "x\r\ny" exercises stripping on write, and "'q'" quote removal on read.
    const char* const values[] = {"1", "", "v]", "two words", "x\r\ny", "'q'"};
    // Every single edit on each file as it was read, then random runs of
    // edits.
    for (const char* file : files) {
        for (const char* section : sections) {
            for (const char* key : keys) {
                SCOPED_TRACE(testing::Message() << file << " [" << section << "] " << key);
                // Each combination starts from a fresh copy, deletes and then writes, comparing
                // the bytes after each step.
                auto held = ProfileFile::fromBytes(file);
                LineProfile walk(file);
                held.deleteKey(section, key);
                walk.deleteKey(section, key);
                ASSERT_EQ(held.bytes(), walk.bytes());
                held.write(section, key, "w");
                walk.write(section, key, "w");
                ASSERT_EQ(held.bytes(), walk.bytes());
                ASSERT_EQ(held.read(section, key), walk.read(section, key));
            }
        }
    }
    // A fixed seed and a linear congruential step make every run repeat the same edits, so a
    // failure can be replayed.
    std::uint32_t seed = 2024;
    auto next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 16) % n);
    };
    for (int round = 0; round < 40; ++round) {
        const char* file = files[static_cast<std::size_t>(round) % std::size(files)];
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << file);
        auto held = ProfileFile::fromBytes(file);
        LineProfile walk(file);
        for (int step = 0; step < 40; ++step) {
            const char* section = sections[next(std::size(sections))];
            const char* key = keys[next(std::size(keys))];
            // 0 deletes, 1 writes, and 2 or 3 only compare, so states are also checked between
            // edits.
            const std::size_t what = next(4);
            SCOPED_TRACE(testing::Message() << "step " << step << " [" << section << "] " << key);
            if (what == 0) {
                held.deleteKey(section, key);
                walk.deleteKey(section, key);
            } else if (what == 1) {
                const char* value = values[next(std::size(values))];
                held.write(section, key, value);
                walk.write(section, key, value);
            }
            ASSERT_EQ(held.bytes(), walk.bytes());
            ASSERT_EQ(held.sectionNames(), walk.sectionNames());
            // After each step every section and key is read, not only the ones edited.
            for (const char* s : sections) {
                for (const char* k : keys) {
                    ASSERT_EQ(held.read(s, k), walk.read(s, k)) << s << " / " << k;
                }
            }
        }
    }
}

TEST(ProfileFile, AnUnreadableFileIsNeverOverwritten) {
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    std::filesystem::create_directory(path);  // exists, cannot be read as a file
    ProfileFile p(path);
    p.write("InitInfo", "Port", "COM9");
    std::string error;
    // The flush fails, and the directory is not replaced by a file.
    EXPECT_FALSE(p.flush(&error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
} // namespace qel
