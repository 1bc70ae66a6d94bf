// Where Config.ini and the machine-type files live: beside the executable
// for a portable copy, else a per-user folder filled once from the installed
// defaults.

#include "core/settings/ProgramFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// An installed layout: ROOT/bin (the executable's folder), ROOT/share/qel
// (the defaults) and ROOT/home/.config for the user.
struct Layout {
    Layout() {
        fs::create_directories(bin());
        fs::create_directories(data());
        writeFile((data() / "Config.ini").string(), "[InitInfo]\r\nFileName=T1\r\n");
        writeFile((data() / "T1.cfg").string(), "config:T1\r\n");
        writeFile((data() / "T2.cfg").string(), "config:T2\r\n");
        places.executableDir = bin().string();
        places.dataDir = data().string();
        places.userConfigHome = (root.path() / "home" / ".config").string();
    }
    [[nodiscard]] fs::path bin() const { return root.path() / "bin"; }
    [[nodiscard]] fs::path data() const { return root.path() / "share" / "qel"; }
    [[nodiscard]] fs::path user() const { return root.path() / "home" / ".config" / "qel"; }
    TempDir root;
    FolderPlaces places;
};

bool always(const std::string&) {
    return true;
}
bool never(const std::string&) {
    return false;
}

TEST(ProgramFolders, WritableFolderWithConfigStaysPortableAndUntouched) {
    Layout l;
    writeFile((l.bin() / "Config.ini").string(), "portable");
    ProgramFolders f = decideProgramFolders(l.places, always);
    EXPECT_TRUE(f.portable);
    EXPECT_EQ(f.programDir, l.bin().string());
    std::string error;
    EXPECT_TRUE(prepareProgramFolder(f, &error)) << error;
    EXPECT_EQ(f.programDir, l.bin().string());
    EXPECT_FALSE(fs::exists(l.user()));
    EXPECT_EQ(readFile((l.bin() / "Config.ini").string()), "portable");
}

// The executable's folder is not used when either condition is missing.
TEST(ProgramFolders, OtherwiseThePerUserFolderWithTheInstalledDefaults) {
    struct Case {
        const char* name;
        bool configBesideExe;
        bool writable;
        bool dataHasConfig;
        const char* installed; // "data", "bin" or ""
    };
    const Case cases[] = {
        {"installed package", false, true, true, "data"},
        {"read-only copy with a package", true, false, true, "data"},
        {"read-only copy alone", true, false, false, "bin"},
        {"bare executable", false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        if (c.configBesideExe) {
            writeFile((l.bin() / "Config.ini").string(), "beside");
        }
        if (!c.dataHasConfig) {
            fs::remove(l.data() / "Config.ini");
        }
        const ProgramFolders f = decideProgramFolders(l.places, c.writable ? always : never);
        EXPECT_FALSE(f.portable);
        EXPECT_EQ(f.programDir, l.user().string());
        const std::string expected = std::string(c.installed) == "data"  ? l.data().string()
                                     : std::string(c.installed) == "bin" ? l.bin().string()
                                                                         : std::string();
        EXPECT_EQ(f.installedDir, expected);
    }
}

TEST(ProgramFolders, PerUserFolderIsFilledOnceAndNeverOverwritten) {
    Layout l;
    ProgramFolders f = decideProgramFolders(l.places, always);
    std::string error;
    ASSERT_TRUE(prepareProgramFolder(f, &error)) << error;
    EXPECT_EQ(f.programDir, l.user().string());
    EXPECT_EQ(readFile((l.user() / "Config.ini").string()), "[InitInfo]\r\nFileName=T1\r\n");
    EXPECT_EQ(readFile((l.user() / "T1.cfg").string()), "config:T1\r\n");
    EXPECT_EQ(readFile((l.user() / "T2.cfg").string()), "config:T2\r\n");
    // The settings are the user's alone, whatever the umask.
    EXPECT_EQ(fs::status(l.user()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(l.user() / "Config.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // The user's changes, a removed machine type and a newer package.
    writeFile((l.user() / "Config.ini").string(), "mine");
    writeFile((l.user() / "T1.cfg").string(), "my T1");
    fs::remove(l.user() / "T2.cfg");
    writeFile((l.data() / "Config.ini").string(), "newer default");
    writeFile((l.data() / "T2.cfg").string(), "newer T2");

    ProgramFolders again = decideProgramFolders(l.places, always);
    ASSERT_TRUE(prepareProgramFolder(again, &error)) << error;
    EXPECT_EQ(readFile((l.user() / "Config.ini").string()), "mine");
    EXPECT_EQ(readFile((l.user() / "T1.cfg").string()), "my T1");
    EXPECT_FALSE(fs::exists(l.user() / "T2.cfg"));

    // Machine-type files: the user's own first, the installed one otherwise.
    EXPECT_EQ(machineTypeFile(again, "T1"), (l.user() / "T1.cfg").string());
    EXPECT_EQ(machineTypeFile(again, "T2"), (l.data() / "T2.cfg").string());
    EXPECT_EQ(machineTypeFile(again, "T3"), (l.user() / "T3.cfg").string());
}

TEST(ProgramFolders, FolderThatCannotBeMadeFallsBackToTheInstalledOne) {
    Layout l;
    // A file where the configuration home's folder should be.
    fs::create_directories(l.user().parent_path());
    writeFile(l.user().string(), "not a folder");
    ProgramFolders f = decideProgramFolders(l.places, always);
    std::string error;
    EXPECT_FALSE(prepareProgramFolder(f, &error));
    EXPECT_NE(error.find(l.user().string()), std::string::npos) << error;
    EXPECT_EQ(f.programDir, l.data().string());
}

TEST(ProgramFolders, EnvironmentGivesTheConfigurationHome) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/conf", "/h", "/x/conf"}, {"relative/conf", "/h", "/h/.config"}, // only absolute paths
                                                                             // count
        {"", "/h", "/h/.config"},     {nullptr, "/h", "/h/.config"},         {nullptr, nullptr, ""},
    };
    const std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.xdg != nullptr ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        const FolderPlaces p = folderPlacesFromEnvironment("/opt/q/bin", "../share/qel");
        EXPECT_EQ(p.userConfigHome, c.expected);
        EXPECT_EQ(p.dataDir, "/opt/q/share/qel");
    }
    oldXdg.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(ProgramFolders, ReadOnlyFolderIsNotWritable) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; "
                        "scripts/check_package.sh checks this as an unprivileged user";
    }
    TempDir dir;
    EXPECT_TRUE(isWritableFolder(dir.path().string()));
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(isWritableFolder(dir.path().string()));
    ::chmod(dir.path().c_str(), 0755);
}

} // namespace
} // namespace qel
