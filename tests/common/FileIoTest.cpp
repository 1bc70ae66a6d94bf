#include "core/common/FileIo.h"

#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Only the files the test made: no temporary file left anywhere.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` with the rights of an ordinary user: as root by switching the
// effective user to nobody for the while, otherwise as it is.
bool asOrdinaryUser(const std::function<bool()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    EXPECT_EQ(::setegid(65534), 0);
    EXPECT_EQ(::seteuid(65534), 0);
    const bool ok = body();
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
    return ok;
}

struct Layout {
    fs::path dir;    // the test's folder (mode 0755, so nobody can enter)
    fs::path other;  // a second folder in it
};

struct WriteCase {
    const char* name;
    // Makes the files; returns the path written to.
    std::function<std::string(const Layout&)> prepare;
    // Checks the result of a successful write of "new".
    std::function<void(const Layout&)> check;
    // Written with an ordinary user's rights (root ignores folder modes).
    bool asUser = false;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class FileIoWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FileIoWrite, LandsWhereItShouldAndKeepsWhatTheTargetWas) {
    test::TempDir tmp;
    const Layout l{tmp.path(), tmp.path() / "other"};
    fs::create_directory(l.other);
    ::chmod(l.dir.c_str(), 0755);
    ::chmod(l.other.c_str(), 0755);
    const std::string path = GetParam().prepare(l);
    std::string error;
    const auto write = [&] { return writeFileAtomically(path, "new", &error); };
    const mode_t oldMask = ::umask(027);
    const bool ok = GetParam().asUser ? asOrdinaryUser(write) : write();
    ::umask(oldMask);
    ASSERT_TRUE(ok) << error;
    ::chmod(l.dir.c_str(), 0755);
    ::chmod(l.other.c_str(), 0755);
    GetParam().check(l);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileIoWrite,
    ::testing::Values(
        WriteCase{"LinkIsFollowedToItsTargetInTheTargetsFolder",
                  [](const Layout& l) {
                      test::writeFile((l.other / "real.prm").string(), "old");
                      fs::create_symlink("other/real.prm", l.dir / "link.prm");
                      return (l.dir / "link.prm").string();
                  },
                  [](const Layout& l) {
                      EXPECT_TRUE(fs::is_symlink(l.dir / "link.prm"));
                      EXPECT_EQ(test::readFile((l.other / "real.prm").string()), "new");
                      EXPECT_EQ(namesIn(l.dir), (std::vector<std::string>{"link.prm", "other"}));
                      EXPECT_EQ(namesIn(l.other), std::vector<std::string>{"real.prm"});
                  }},
        WriteCase{"DanglingLinkCreatesItsTarget",
                  [](const Layout& l) {
                      fs::create_symlink(l.other / "new.prm", l.dir / "link.prm");
                      return (l.dir / "link.prm").string();
                  },
                  [](const Layout& l) {
                      EXPECT_TRUE(fs::is_symlink(l.dir / "link.prm"));
                      EXPECT_EQ(test::readFile((l.other / "new.prm").string()), "new");
                  }},
        WriteCase{"ExistingFileKeepsItsModeAndOwner",
                  [](const Layout& l) {
                      const std::string p = (l.dir / "a.prm").string();
                      test::writeFile(p, "old");
                      ::chmod(p.c_str(), 0604);
                      if (::geteuid() == 0) {
                          EXPECT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                      }
                      return p;
                  },
                  [](const Layout& l) {
                      const std::string p = (l.dir / "a.prm").string();
                      struct stat st {};
                      ASSERT_EQ(::stat(p.c_str(), &st), 0);
                      EXPECT_EQ(st.st_mode & 07777, 0604U);
                      EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? 65534U : ::geteuid());
                      EXPECT_EQ(test::readFile(p), "new");
                  }},
        WriteCase{"NewFileGetsTheModeTheUmaskAllows",
                  [](const Layout& l) { return (l.dir / "b.prm").string(); },
                  [](const Layout& l) {
                      EXPECT_EQ(modeOf((l.dir / "b.prm").string()) & 07777, 0640U);  // umask 027
                  }},
        WriteCase{"ReadOnlyFolderWithWritableFileIsRewrittenInPlace",
                  [](const Layout& l) {
                      const std::string p = (l.other / "c.ini").string();
                      test::writeFile(p, "old and longer");
                      ::chmod(p.c_str(), 0666);
                      ::chmod(l.other.c_str(), 0555);
                      return p;
                  },
                  [](const Layout& l) {
                      EXPECT_EQ(test::readFile((l.other / "c.ini").string()), "new");
                      EXPECT_EQ(modeOf((l.other / "c.ini").string()) & 07777, 0666U);
                      EXPECT_EQ(namesIn(l.other), std::vector<std::string>{"c.ini"});
                  },
                  true},
        WriteCase{"PipeIsWrittenIntoNotReplaced",
                  [](const Layout& l) {
                      const fs::path fifo = l.dir / "pipe";
                      EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
                      fs::create_symlink(fifo, l.dir / "to-pipe");
                      // A reader that copies what arrives to a plain file.
                      std::thread([fifo, out = (l.dir / "got").string()] {
                          test::writeFile(out, test::readFile(fifo.string()));
                      }).detach();
                      return (l.dir / "to-pipe").string();
                  },
                  [](const Layout& l) {
                      EXPECT_TRUE(S_ISFIFO(modeOf((l.dir / "pipe").string())));
                      EXPECT_TRUE(fs::is_symlink(l.dir / "to-pipe"));
                      for (int i = 0; i < 500 && test::readFile((l.dir / "got").string()).empty();
                           ++i) {
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      }
                      EXPECT_EQ(test::readFile((l.dir / "got").string()), "new");
                  }}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

TEST(FileIo, CharacterDeviceIsWrittenIntoNotReplaced) {
    // /dev/null swallows what is written; a plain file in its place would not.
    std::string error;
    ASSERT_TRUE(writeFileAtomically("/dev/null", "x", &error)) << error;
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
}

TEST(FileIo, RefusedWritesSayWhyAndLeaveTheOldFile) {
    test::TempDir tmp;
    const std::string dir = tmp.file("sub");
    fs::create_directory(dir);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir, "x", &error));
    EXPECT_NE(error.find(dir), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir));

    // Neither the folder nor the file may be written.
    const std::string file = dir + "/d.ini";
    test::writeFile(file, "old");
    ::chmod(file.c_str(), 0444);
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(dir.c_str(), 0555);
    error.clear();
    EXPECT_FALSE(asOrdinaryUser([&] { return writeFileAtomically(file, "new", &error); }));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(file), "old");
    ::chmod(dir.c_str(), 0755);
}

// A small tmpfs, mounted for the test and unmounted after it.
class SmallDisk {
public:
    SmallDisk() {
        if (::geteuid() == 0 &&
            ::mount("qeltest", tmp_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(tmp_.path().c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] std::string file(const char* name) const { return tmp_.file(name); }
    [[nodiscard]] const fs::path& path() const { return tmp_.path(); }

private:
    test::TempDir tmp_;
    bool mounted_ = false;
};

TEST(FileIo, FullDiskLeavesTheOldFileWholeAndSaysSo) {
    SmallDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root and tmpfs to make a small disk";
    }
    const std::string path = disk.file("Config.ini");
    const std::string old(20 * 1024, 'o');
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, old, &error)) << error;
    const std::string big(100 * 1024, 'n');
    EXPECT_FALSE(writeFileAtomically(path, big, &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(namesIn(disk.path()), std::vector<std::string>{"Config.ini"});

    // Rewriting in place (the folder takes no new file) finds the full disk
    // before it overwrites anything.
    ::chmod(disk.path().c_str(), 0555);
    ::chmod(path.c_str(), 0666);
    EXPECT_FALSE(asOrdinaryUser([&] { return writeFileAtomically(path, big, &error); }));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), old);
}

} // namespace
} // namespace qel
