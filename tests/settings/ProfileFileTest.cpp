#include "core/settings/ProfileFile.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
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
    EXPECT_EQ(p.readString("InitInfo", "Quoted", ""), "a b");
    EXPECT_EQ(p.readString("InitInfo", "Late", "first section wins"), "first section wins");
    EXPECT_EQ(p.readString("InitInfo", "; comment", "x"), "x");
    EXPECT_EQ(p.readInt("Other", "Number", 7), -42);
    EXPECT_EQ(p.readInt("Other", "Junk", 7), 7);
    EXPECT_EQ(p.readInt("Other", "Huge", 7), 7);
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
    auto p = ProfileFile::fromBytes(GetParam().before);
    p.write("InitInfo", "Port", "COM2");
    EXPECT_EQ(p.bytes(), GetParam().after);
}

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
    p.write("InitInfo", "Lang", "x\r\n[Evil]\r\ny=1");
    EXPECT_EQ(p.bytes(), "[InitInfo]\r\nLang=x[Evil]y=1\r\n");
}

TEST(ProfileFile, FlushReplacesTheFileWholeAndOnlyWhenChanged) {
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    test::writeFile(path, "[InitInfo]\r\nPort=COM1\r\n");
    ProfileFile p(path);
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
    p.write("InitInfo", "Port", "COM9");
    p.write("Window", "Top", "5");
    p.deleteKey("InitInfo", "Gone");
    test::writeFile(path, "; note\n[InitInfo]\nGone=1\nBaud=9600\nPort=COM2\n[Other]\nk=v\n");
    std::string error;
    ASSERT_TRUE(p.flush(&error)) << error;
    EXPECT_EQ(test::readFile(path), "; note\n[InitInfo]\nBaud=9600\nPort=COM9\n[Other]\nk=v\n"
                                    "[Window]\nTop=5\n");
    EXPECT_EQ(p.read("Other", "k"), "v");  // the held copy is the file as written
    // Flushed edits are not applied again.
    test::writeFile(path, "[InitInfo]\nPort=COM3\n");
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
    EXPECT_EQ(test::readFile(path), "[InitInfo]\r\nPort=COM1\r\n");
}

TEST(ProfileFile, AnUnreadableFileIsNeverOverwritten) {
    test::TempDir dir;
    const std::string path = dir.file("Config.ini");
    std::filesystem::create_directory(path);  // exists, cannot be read as a file
    ProfileFile p(path);
    p.write("InitInfo", "Port", "COM9");
    std::string error;
    EXPECT_FALSE(p.flush(&error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
} // namespace qel
