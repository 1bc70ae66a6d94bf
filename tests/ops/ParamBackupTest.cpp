// Where the backups of a parameter send go, how they are named, that none
// is ever overwritten, and which one is the newest.

#include "core/ops/ParamBackup.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

TEST(ParamBackup, FolderBesideAPortableProgramElseThePerUserDataFolder) {
    const fs::path program = "/opt/qel";
    const fs::path data = "/home/u/.local/share";
    EXPECT_EQ(BackupFolderFor({program, {}, true}, data), program / "backups");
    EXPECT_EQ(BackupFolderFor({"/home/u/.config/qel", "/usr/share/qel", false}, data),
              data / "qel" / "backups");
    // Nowhere of one's own: the settings' folder.
    EXPECT_EQ(BackupFolderFor({"/home/u/.config/qel", "/usr/share/qel", false}, {}),
              fs::path("/home/u/.config/qel") / "backups");
}

// The per-user data folder from the environment (POSIX: the Windows build
// leaves the per-user folder cases out, as the settings tests do).
#ifndef _WIN32
TEST(ParamBackup, EnvironmentGivesTheUserDataHome) {
    // $XDG_DATA_HOME counts only when absolute; else $HOME/.local/share.
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg != nullptr ? savedXdg : "";
    const std::string home = savedHome != nullptr ? savedHome : "";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_DATA_HOME", "/data/u", 1);
    EXPECT_EQ(UserDataHome(), fs::path("/data/u"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(UserDataHome(), fs::path("/home/u/.local/share"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataHome(), fs::path("/home/u/.local/share"));
    ::unsetenv("HOME");
    EXPECT_EQ(UserDataHome(), fs::path());
    savedXdg != nullptr ? ::setenv("XDG_DATA_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    savedHome != nullptr ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}
#endif

TEST(ParamBackup, NamesOfPrintersAndFiles) {
    const std::pair<const char*, const char*> hosts[] = {
        {"192.168.10.21", "192.168.10.21"},
        {"plotter-3.shop.lan", "plotter-3.shop.lan"},
        {"../etc", "_._etc"},
        {".hidden", "_hidden"},
        {"a\\b:c d", "a_b_c_d"},
        {"", "printer"},
        {"\xe6\xa9\x9f", "___"},
    };
    for (const auto& [host, folder] : hosts) {
        EXPECT_EQ(BackupHostName(host), folder) << host;
    }
    const LocalDateTime t{2006, 7, 1, 6, 9, 8, 7};
    EXPECT_EQ(BackupFileName(t), "20060701-090807.prm");
    EXPECT_EQ(BackupFileName(t, 2), "20060701-090807-2.prm");
}

TEST(ParamBackup, KeptBackupsAreNeverOverwrittenAndTheNewestIsFound) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "backups";
    EXPECT_EQ(NewestBackup(folder, "10.0.0.1"), std::nullopt);

    const LocalDateTime at{2006, 7, 21, 5, 10, 28, 5};
    std::string error;
    std::vector<fs::path> kept;
    for (const char* content : {"one", "two", "three"}) {
        const auto file = KeepBackup(folder, "10.0.0.1", {content, content + 3}, at, error);
        ASSERT_TRUE(file) << error;
        kept.push_back(*file);
    }
    const fs::path host = folder / "10.0.0.1";
    EXPECT_EQ(kept, (std::vector<fs::path>{host / "20060721-102805.prm",
                                           host / "20060721-102805-2.prm",
                                           host / "20060721-102805-3.prm"}));
    EXPECT_EQ(test::readFile(kept[0]), "one");
    EXPECT_EQ(test::readFile(kept[2]), "thr");

    // The newest by the time in the name, then the number; other files and
    // other printers do not count.
    EXPECT_EQ(NewestBackup(folder, "10.0.0.1"), host / "20060721-102805-3.prm");
    test::writeFile(host / "20060721-102804-9.prm", "older");
    test::writeFile(host / "20991231-235959.txt", "not a backup");
    test::writeFile(host / "20991231-2359.prm", "not a backup");
    test::writeFile(host / "notes.prm", "not a backup");
    fs::create_directories(host / "20991231-235959.prm");
    EXPECT_EQ(NewestBackup(folder, "10.0.0.1"), host / "20060721-102805-3.prm");
    test::writeFile(host / "20060721-102806.prm", "newer");
    EXPECT_EQ(NewestBackup(folder, "10.0.0.1"), host / "20060721-102806.prm");
    EXPECT_EQ(NewestBackup(folder, "10.0.0.2"), std::nullopt);

    // A folder that cannot be made: nothing kept, the reason given.
    test::writeFile(dir.path() / "file", "x");
    EXPECT_FALSE(KeepBackup(dir.path() / "file", "10.0.0.1", {1}, at, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

} // namespace
} // namespace qel
