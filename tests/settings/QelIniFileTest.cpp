/*
 * Tests TQELIniFile, which reads Config.ini in its constructor into public fields with defaults
 * and collects problems in Warnings rather than showing them, while Save writes the general and
 * Window keys back and keeps comments, unknown keys and machine-type sections. The fixture gives
 * each test a fresh temporary folder and a Config.ini path in it, and write() stores raw bytes
 * there. The tests cover defaults, invalid values, checks on machine-type sections, the
 * SetPassword conversion, merging with edits made by others, the ShowEditor key and random or
 * malformed files.
 */
#include "core/settings/QelIniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace qel {
namespace {

class QelIniFileTest : public ::testing::Test {
protected:
    // Returns the path so a test can write the file and construct the reader in one expression.
    std::string write(std::string_view bytes) {
        test::writeFile(path, bytes);
        return path;
    }
    test::TempDir dir;
    // Members are initialized in declaration order, so dir must stay declared before path, which
    // is built from it.
    std::string path = dir.file("Config.ini");
};

// With no file, every field takes its default, and the constructor must not create the file.
TEST_F(QelIniFileTest, MissingFileGivesDefaults) {
    TQELIniFile s(path);
    EXPECT_EQ(s.FileName, "");
    EXPECT_EQ(s.Port, "COM1");
    EXPECT_EQ(s.BaudRate, 57600);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.Timeout, 1000);
    EXPECT_EQ(s.Language, "Japanese");
    EXPECT_EQ(s.BlockNum, "1");
    EXPECT_EQ(s.IpAddress, "192.168.1.253");
    EXPECT_EQ(s.FIFileName, "engine.jfl");
    EXPECT_EQ(s.SIFileName, "miscctl.mfl");
    EXPECT_EQ(s.PRFileName, "*.prm");
    EXPECT_EQ(s.PSFileName, "*.prm");
    EXPECT_EQ(s.Top, -1);
    EXPECT_EQ(s.Left, -1);
    EXPECT_EQ(s.Width, -1);
    EXPECT_EQ(s.Height, -1);
    EXPECT_EQ(s.State, 0);
    EXPECT_EQ(s.SortState, 2);
    EXPECT_EQ(s.ColumnToSort, 0);
    EXPECT_TRUE(s.TypeNames.empty());
    EXPECT_TRUE(s.Warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(path));  // reading never writes
}

// Empty Language, IpAddress and FIFileName fall back to their defaults, while empty Port and
// FIPass stay empty. A non-integer BaudRate or Top takes the default, and valid numbers such as
// Timeout=2000 and Left=15 are taken as written.
TEST_F(QelIniFileTest, EmptyAndInvalidValues) {
    TQELIniFile s(write("[InitInfo]\r\nLanguage=\r\nPort=\r\nBaudRate=fast\r\nIpAddress=\r\n"
                        "FIFileName=\r\nFIPass=\r\nTimeout=2000\r\n[Window]\r\nTop=x\r\nLeft=15\r\n"));
    EXPECT_EQ(s.Language, "Japanese");
    EXPECT_EQ(s.Port, "");               // present and empty stays empty
    EXPECT_EQ(s.BaudRate, 57600);        // not an integer: default
    EXPECT_EQ(s.Timeout, 2000);
    EXPECT_EQ(s.IpAddress, "192.168.1.253");
    EXPECT_EQ(s.BlockNum, "1");
    EXPECT_EQ(s.FIFileName, "engine.jfl");
    EXPECT_EQ(s.FIPass, "");
    EXPECT_EQ(s.Top, -1);
    EXPECT_EQ(s.Left, 15);
}

// Sections other than InitInfo and Window are machine types, and Window is matched without regard
// to case. A-TYPE, the only section here without SystemName, is left out of TypeNames and gives
// the single warning. FileName selects CurrentType, whose entry fills CurrentTypeData.
TEST_F(QelIniFileTest, MachineTypeSections) {
    TQELIniFile s(write("[InitInfo]\r\nFileName=B-TYPE\r\n"
                        "[A-TYPE]\r\nOSLanguageMagic=M1\r\nInitialMark=I1\r\n"
                        "[window]\r\nTop=3\r\n"
                        "[B-TYPE]\r\nOSLanguageMagic=M2\r\nInitialMark=I2\r\nSystemName=S2\r\n"
                        "[\x8b\x40\x8e\xed]\r\nOSLanguageMagic=M3\r\nInitialMark=I3\r\nSystemName=S3\r\n"));
    // Lower-case "window" is the Window section, not a machine type.
    EXPECT_EQ(s.Top, 3);
    // TypeNames keeps the valid sections in file order, and a name made of raw non-ASCII bytes is
    // kept byte for byte as a TypeTable key.
    EXPECT_EQ(s.TypeNames, (std::vector<std::string>{"B-TYPE", "\x8b\x40\x8e\xed"}));
    EXPECT_EQ(s.CurrentType, "B-TYPE");
    EXPECT_EQ(s.CurrentTypeData.SystemName, "S2");
    EXPECT_EQ(s.TypeTable.at("\x8b\x40\x8e\xed").InitialMark, "I3");
    // The reading tells its owner what to show, it shows nothing itself.
    ASSERT_EQ(s.Warnings.size(), 1U);
    EXPECT_EQ(s.Warnings[0].Text, "機種セクション[A-TYPE]が正しくありません。\n");
    EXPECT_EQ(s.Warnings[0].Caption, "初期化エラー");
}

// Names with a slash, a backslash or ".." are rejected, and each rejection adds one warning in
// file order, so Warnings[2] is the backslash name. The two-byte name ending in byte 0x5C is
// accepted, so the backslash check does not treat that trailing byte as a separator.
TEST_F(QelIniFileTest, MachineTypeNamesThatWouldLeaveTheFolderAreInvalid) {
    // The name is joined into NAME.cfg beside Config.ini.
    const std::string values = "]\r\nOSLanguageMagic=M\r\nInitialMark=I\r\nSystemName=S\r\n";
    std::string file = "[InitInfo]\r\n";
    for (const char* name : {"../../etc/T", "sub/T", "sub\\T", "T..", "OK-1", "\x83\x5c"}) {
        file += std::string("[") + name + values; // the last is ソ, whose second byte is 0x5C
    }
    TQELIniFile s(write(file));
    EXPECT_EQ(s.TypeNames, (std::vector<std::string>{"OK-1", "\x83\x5c"}));
    ASSERT_EQ(s.Warnings.size(), 4U);
    EXPECT_EQ(s.Warnings[0].Text, "機種セクション[../../etc/T]が正しくありません。\n");
    EXPECT_EQ(s.Warnings[2].Text, "機種セクション[sub\\T]が正しくありません。\n");
}

// A FileName that names no section keeps CurrentType as written and leaves the type data empty.
TEST_F(QelIniFileTest, UnknownDefaultTypeLeavesEmptyTypeData) {
    TQELIniFile s(write("[InitInfo]\r\nFileName=NONE\r\n"));
    EXPECT_EQ(s.CurrentType, "NONE");
    EXPECT_EQ(s.CurrentTypeData.OSLanguageMagic, "");
}

// Constructing the reader rewrites the file at once: the SetPassword line is removed, Secret is
// added at the end of the InitInfo section, and the leading comment and the other sections keep
// their bytes.
TEST_F(QelIniFileTest, SetPasswordIsTakenOverAndRemovedAtOnce) {
    write("; keep me\r\n[InitInfo]\r\nSetPassword=abc\r\nLanguage=English\r\n[T]\r\nOSLanguageMagic=1\r\n"
          "InitialMark=2\r\nSystemName=3\r\n");
    TQELIniFile s(path);
    EXPECT_EQ(s.Secret, "xz|");
    EXPECT_TRUE(s.Warnings.empty());
    const std::string now = test::readFile(path);
    EXPECT_EQ(now.find("SetPassword"), std::string::npos);
    EXPECT_EQ(now, "; keep me\r\n[InitInfo]\r\nLanguage=English\r\nSecret=xz|\r\n[T]\r\n"
                   "OSLanguageMagic=1\r\nInitialMark=2\r\nSystemName=3\r\n");
}

// Save keeps existing keys where they are and adds the missing InitInfo keys after the section's
// last key, before its blank line. A Window section absent from the file is added at the end.
TEST_F(QelIniFileTest, SaveWritesGeneralKeysAndKeepsEverythingElse) {
    write("; comment\r\n[InitInfo]\r\nLanguage=English\r\nUnknown=keep\r\n\r\n"
          "[M]\r\nOSLanguageMagic=a\r\nInitialMark=b\r\nSystemName=c\r\n");
    {
        TQELIniFile s(path);
        s.Top = 10;
        s.Left = 20;
        s.Width = 300;
        s.Height = 400;
        s.State = 2;
        std::string error;
        ASSERT_TRUE(s.Save(&error)) << error;
    }
    EXPECT_EQ(test::readFile(path),
              "; comment\r\n[InitInfo]\r\nLanguage=English\r\nUnknown=keep\r\nFileName=\r\n"
              "Port=COM1\r\nBaudRate=57600\r\nParity=0\r\nTimeout=1000\r\nSecret=\r\nBlockNum=1\r\n"
              "IpAddress=192.168.1.253\r\nFIFileName=engine.jfl\r\nFIPass=\r\n"
              "SIFileName=miscctl.mfl\r\nSIPass=\r\nPRFileName=*.prm\r\nPRPass=\r\n"
              "PSFileName=*.prm\r\nPSPass=\r\n\r\n"
              "[M]\r\nOSLanguageMagic=a\r\nInitialMark=b\r\nSystemName=c\r\n"
              "[Window]\r\nTop=10\r\nLeft=20\r\nWidth=300\r\nHeight=400\r\nState=2\r\nColSize=\r\n"
              "SortState=2\r\nColumnToSort=0\r\n");
    // And reads back the same.
    TQELIniFile again(path);
    EXPECT_EQ(again.Width, 300);
    EXPECT_EQ(again.State, 2);
    EXPECT_EQ(again.TypeNames, std::vector<std::string>{"M"});
}

// The editor's start-up choice: absent means off and stays absent until a
// run changes it; then it is kept like the other Window keys.
TEST_F(QelIniFileTest, ShowEditorIsWrittenOnlyOnceChanged) {
    // The saved value is compared with the value read, not with whether it was assigned, so
    // turning it on and off leaves the key absent. Once it is present, it follows ColumnToSort,
    // and a save with no change leaves the file byte for byte the same.
    write("[InitInfo]\r\nLanguage=English\r\n");
    {
        TQELIniFile s(path);
        EXPECT_FALSE(s.ShowEditor);
        s.ShowEditor = true;
        s.ShowEditor = false; // turned on and off again: unchanged
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(test::readFile(path).find("ShowEditor"), std::string::npos);
    {
        TQELIniFile s(path);
        s.ShowEditor = true;
        ASSERT_TRUE(s.Save());
    }
    const std::string on = test::readFile(path);
    EXPECT_NE(on.find("ColumnToSort=0\r\nShowEditor=1\r\n"), std::string::npos) << on;
    {
        TQELIniFile s(path);
        EXPECT_TRUE(s.ShowEditor);
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(test::readFile(path), on); // nothing changed, nothing rewritten
    {
        TQELIniFile s(path);
        s.ShowEditor = false;
        ASSERT_TRUE(s.Save());
    }
    EXPECT_NE(test::readFile(path).find("ShowEditor=0\r\n"), std::string::npos);
    // Only the shown "1" reads as true; "yes" reads as false.
    EXPECT_FALSE(TQELIniFile(write("[Window]\r\nShowEditor=yes\r\n")).ShowEditor);
}

// Save merges with the file as it is on disk. Values this run changed (Top, Port) override it, the
// outside edits to IpAddress and SystemName, the new comment and the new section survive, and keys
// the file lacks, such as Width, are added.
TEST_F(QelIniFileTest, EditsMadeByOthersDuringTheRunSurviveSave) {
    write("[InitInfo]\r\nFileName=M\r\nIpAddress=10.0.0.1\r\n"
          "[M]\r\nOSLanguageMagic=a\r\nInitialMark=b\r\nSystemName=c\r\n");
    TQELIniFile s(path);
    s.Top = 10;  // changed by this run
    s.Port = "COM3";
    // Meanwhile another program fixes the address and a machine type, adds a
    // comment and a new machine-type section.
    test::writeFile(path, "; fixed by hand\r\n[InitInfo]\r\nFileName=M\r\nIpAddress=10.0.0.2\r\n"
                          "[M]\r\nOSLanguageMagic=a\r\nInitialMark=b\r\nSystemName=z\r\n"
                          "[N]\r\nOSLanguageMagic=d\r\nInitialMark=e\r\nSystemName=f\r\n");
    std::string error;
    ASSERT_TRUE(s.Save(&error)) << error;
    const std::string now = test::readFile(path);
    // An rfind starting at position 0 returning 0 is a starts-with test: the outside comment must
    // still open the file.
    EXPECT_EQ(now.rfind("; fixed by hand\r\n[InitInfo]\r\n", 0), 0U) << now;
    TQELIniFile again(path);
    EXPECT_EQ(again.IpAddress, "10.0.0.2");
    EXPECT_EQ(again.TypeTable.at("M").SystemName, "z");
    EXPECT_EQ(again.TypeNames, (std::vector<std::string>{"M", "N"}));
    EXPECT_EQ(again.Top, 10);
    EXPECT_EQ(again.Port, "COM3");
    EXPECT_EQ(again.Width, -1);  // a key the file lacked is still written

    // A second save merges again and writes this run's newer change.
    s.Port = "COM4";
    test::writeFile(path, test::readFile(path) + "; later\r\n");
    ASSERT_TRUE(s.Save(&error)) << error;
    EXPECT_NE(test::readFile(path).find("; later"), std::string::npos);
    EXPECT_EQ(TQELIniFile(path).Port, "COM4");
}

// The fixed seed makes the random bytes the same on every run. Each input (random bytes, a value
// of 1 MiB, repeated sections and keys, broken brackets) must construct, keep a non-empty
// IpAddress and save without error.
TEST_F(QelIniFileTest, HostileFilesNeverCrashAndGiveDefaults) {
    std::mt19937 rng(1234);
    std::string junk(64 * 1024, '\0');
    for (char& c : junk) {
        c = static_cast<char>(rng());
    }
    const std::string longLine = "[InitInfo]\r\nPort=" + std::string(1 << 20, 'x') + "\r\nBaudRate=9600";
    for (const std::string& bytes :
         {junk, longLine, std::string("[InitInfo]\r\n[InitInfo]\r\nBaudRate=1\r\nBaudRate=2"),
          std::string("[\r\n]\r\n=\r\n[]\r\n==\r\n[InitInfo")}) {
        write(bytes);
        TQELIniFile s(path);
        EXPECT_EQ(s.IpAddress.empty(), false);
        std::string error;
        EXPECT_TRUE(s.Save(&error)) << error;
    }
    // The full value of 1 MiB is kept, and the last line is read even without a closing CRLF,
    // giving BaudRate 9600.
    TQELIniFile last(write(longLine));
    EXPECT_EQ(last.Port.size(), 1U << 20);
    EXPECT_EQ(last.BaudRate, 9600);
}

} // namespace
} // namespace qel
