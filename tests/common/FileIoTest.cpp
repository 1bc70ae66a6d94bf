/*
 * Tests the file helpers against real POSIX behaviour: writeFileAtomically, the piecewise
 * AtomicFileWriter (Open, any number of Writes, then Commit; ending without Commit discards the
 * work), readWholeFileUpTo and writeNewFile. Each test builds files, links, pipes or devices in a
 * TempDir, calls a helper, and checks the contents, mode and owner. It also uses namesIn to check
 * that no temporary file is left beside the target. Cases that need another user or a small disk
 * run as root: they drop to uid 65534 through asOrdinaryUser, mount a 64 KiB tmpfs through
 * SmallDisk, or skip themselves otherwise. The umask is set around writes whose resulting mode is
 * checked, and restored after them.
 */
#include "core/common/FileIo.h"

#include "support/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link reports its own mode, not its target's. A failed call is flagged as a test
// failure and returns the zeroed mode.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Only the files the test made: no temporary file left anywhere.
std::vector<std::string> namesIn(const fs::path& dir) {
    // Lists every entry, hidden ones included, which is how a leftover temporary file shows up.
    // Sorting makes the comparisons independent of directory order.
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
    // The group is dropped first, because once the effective uid is no longer 0 the process may
    // not change its group. For the same reason the uid is restored before the group.
    EXPECT_EQ(::setegid(65534), 0);
    EXPECT_EQ(::seteuid(65534), 0);
    const bool ok = body();
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
    return ok;
}

// Both folders are reset to 0755 before the case's write and again before its check.
struct Layout {
    fs::path dir;    // the test's folder (mode 0755, so nobody can enter)
    fs::path other;  // a second folder in it
};

// One parameterised write scenario; name serves both for printing and as the generated test name.
struct WriteCase {
    const char* name;
    // Makes the files; returns the path written to.
    std::function<std::string(const Layout&)> prepare;
    // Checks the result of a successful write of "new".
    std::function<void(const Layout&)> check;
    // Written with an ordinary user's rights (root ignores folder modes).
    bool asUser = false;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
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
    // The umask of 027 is in force only for the write, so a newly created file loses group write
    // and all access for others. For example, a requested 0666 becomes 0640.
    const mode_t oldMask = ::umask(027);
    // The same lambda is used in both branches, so error is filled either way.
    const bool ok = GetParam().asUser ? asOrdinaryUser(write) : write();
    ::umask(oldMask);
    ASSERT_TRUE(ok) << error;
    ::chmod(l.dir.c_str(), 0755);
    ::chmod(l.other.c_str(), 0755);
    // Runs after the folders are back to 0755, since a case may have left a folder read-only.
    GetParam().check(l);
}

// Each case's name becomes the test's suffix through the last lambda, so it must be a valid gtest
// name (letters and digits only).
INSTANTIATE_TEST_SUITE_P(
    Cases, FileIoWrite,
    ::testing::Values(
        WriteCase{"LinkIsFollowedToItsTargetInTheTargetsFolder",
                  [](const Layout& l) {
                      test::writeFile((l.other / "real.prm").string(), "old");
                      // The link is relative and resolves against dir, so the write must follow it
                      // into other rather than replace link.prm.
                      fs::create_symlink("other/real.prm", l.dir / "link.prm");
                      return (l.dir / "link.prm").string();
                  },
                  [](const Layout& l) {
                      EXPECT_TRUE(fs::is_symlink(l.dir / "link.prm"));
                      EXPECT_EQ(test::readFile((l.other / "real.prm").string()), "new");
                      // Neither folder may hold a temporary file afterwards, and the link itself
                      // must survive.
                      EXPECT_EQ(namesIn(l.dir), (std::vector<std::string>{"link.prm", "other"}));
                      EXPECT_EQ(namesIn(l.other), std::vector<std::string>{"real.prm"});
                  }},
        WriteCase{"DanglingLinkCreatesItsTarget",
                  [](const Layout& l) {
                      // An absolute link to a missing file: the write must create other/new.prm
                      // and keep the link.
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
                      // Only root can hand the file to 65534; otherwise the caller stays the
                      // owner, as check expects.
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
                      // Under root the owner must stay 65534 rather than become root, the writer.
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
                      // The longer old text shows that the file ends at the new content's length.
                      // The file is 0666 so an ordinary user may write it, and other is 0555 so no
                      // file can be created or renamed there.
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
                      // A fifo reached through a link: the writer must open and write it, not put
                      // a regular file in the link's or the fifo's place.
                      const fs::path fifo = l.dir / "pipe";
                      EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
                      fs::create_symlink(fifo, l.dir / "to-pipe");
                      // A reader that copies what arrives to a plain file.
                      std::thread([fifo, out = (l.dir / "got").string()] {
                          // The reader runs on its own thread because opening a fifo blocks until
                          // the other end is opened too.
                          test::writeFile(out, test::readFile(fifo.string()));
                      }).detach();
                      return (l.dir / "to-pipe").string();
                  },
                  [](const Layout& l) {
                      EXPECT_TRUE(S_ISFIFO(modeOf((l.dir / "pipe").string())));
                      EXPECT_TRUE(fs::is_symlink(l.dir / "to-pipe"));
                      // Waits up to 500 × 10 ms = 5 s for the reader to fill got.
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
    // A folder as target is refused, and the message names its path.
    EXPECT_FALSE(writeFileAtomically(dir, "x", &error));
    EXPECT_NE(error.find(dir), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir));

    // Neither the folder nor the file may be written.
    const std::string file = dir + "/d.ini";
    test::writeFile(file, "old");
    ::chmod(file.c_str(), 0444);
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(dir.c_str(), 0555);
    // Cleared so the check below sees only the second failure's message.
    error.clear();
    // As an ordinary user, with the file 0444 and the folder 0555, neither a rename nor an
    // in-place rewrite is allowed, and the old content must remain.
    EXPECT_FALSE(asOrdinaryUser([&] { return writeFileAtomically(file, "new", &error); }));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(file), "old");
    ::chmod(dir.c_str(), 0755);
}

// A folder shared by all users, as /tmp is: sticky and writable by all.
// Things "another user" (nobody) planted in it are made by root and handed
// over with lchown, so the test needs root.
class SharedFolder : public ::testing::Test {
protected:
    // A skip in SetUp stops the test body from running. shared_ is sticky and world-writable like
    // /tmp, and secret_ is a root-only 0600 file beside it that planted links point at.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to plant files of another user";
        }
        shared_ = tmp_.path() / "shared";
        fs::create_directory(shared_);
        ::chmod(tmp_.path().c_str(), 0755);
        ::chmod(shared_.c_str(), 01777);
        secret_ = (tmp_.path() / "secret").string();
        test::writeFile(secret_, "root only");
        ::chmod(secret_.c_str(), 0600);
    }
    // A link made as the other user, or as `uid`.
    fs::path plantLink(const std::string& name, const fs::path& to, uid_t uid = kNobody) {
        // lchown changes the link itself, not its target, so the link's owner is what the writer
        // sees.
        const fs::path link = shared_ / name;
        fs::create_symlink(to, link);
        EXPECT_EQ(::lchown(link.c_str(), uid, uid), 0);
        return link;
    }
    static constexpr uid_t kNobody = 65534;
    test::TempDir tmp_;
    fs::path shared_;
    std::string secret_;
};

TEST_F(SharedFolder, ALinkAnotherUserPlantedIsNotFollowed) {
    const fs::path link = plantLink("out.bin", secret_);
    std::string error;
    // Root writing through 65534's link in a sticky, world-writable folder must be refused, with a
    // message naming the link's owner.
    EXPECT_FALSE(writeFileAtomically(link.string(), "printer-chosen", &error));
    EXPECT_NE(error.find("symbolic link that another user (uid 65534)"), std::string::npos)
        << error;
    EXPECT_EQ(test::readFile(secret_), "root only");
    EXPECT_TRUE(fs::is_symlink(link));
    // No temporary file may be left in shared_.
    EXPECT_EQ(namesIn(shared_), std::vector<std::string>{"out.bin"});

    // The same refusal for the writer in pieces, before anything is written.
    AtomicFileWriter writer;
    // Open alone already refuses, so the piecewise path reaches the secret no more than the
    // one-call path does.
    EXPECT_FALSE(writer.Open(link.string(), &error));
    EXPECT_EQ(test::readFile(secret_), "root only");
}

TEST_F(SharedFolder, LinksTheProtectedLinksRuleAllowsAreFollowed) {
    struct Case {
        const char* name;
        uid_t linkOwner;
        uid_t folderOwner;
        mode_t folderMode;
    };
    // Each row is one case where the link must be followed: a link owned by the caller (root), a
    // link owned by the folder's owner, a folder without the sticky bit, and a folder others
    // cannot write (01775).
    const Case cases[] = {
        {"the caller's own link", 0, 0, 01777},
        {"the folder owner's link", kNobody, kNobody, 01777},
        {"a folder not sticky", kNobody, 0, 0777},
        {"a folder not writable by all", kNobody, 0, 01775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = (tmp_.path() / (std::string(c.name) + ".prm")).string();
        test::writeFile(target, "old");
        const fs::path link = plantLink("link", target, c.linkOwner);
        // The folder's owner and mode are set per row after the link is planted. At the end of
        // each row the link is removed and the mode set back to 01777, but the owner stays as the
        // last row left it.
        ASSERT_EQ(::chown(shared_.c_str(), c.folderOwner, c.folderOwner), 0);
        ::chmod(shared_.c_str(), c.folderMode);
        std::string error;
        EXPECT_TRUE(writeFileAtomically(link.string(), "new", &error)) << error;
        EXPECT_EQ(test::readFile(target), "new");
        EXPECT_TRUE(fs::is_symlink(link));
        fs::remove(link);
        ::chmod(shared_.c_str(), 01777);
    }
}

TEST_F(SharedFolder, APipeAnotherUserPlantedIsRefusedWithoutWaiting) {
    // A fifo owned by 65534 in the shared folder. Opening it for writing would block until a
    // reader appears, so the writer must refuse it without waiting.
    const fs::path fifo = shared_ / "out.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), kNobody, kNobody), 0);
    // Should the write wait for a reader after all, one comes after a while,
    // and the write then succeeds, which the test refuses.
    std::atomic<bool> done{false};
    // After up to 100 × 50 ms = 5 s, the reader opens the read end non-blocking and holds it until
    // done. A writer blocked on open would then go through and succeed, so the test fails instead
    // of hanging.
    std::thread reader([&] {
        for (int i = 0; i < 100 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!done) {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
        }
    });
    std::string error;
    const bool written = writeFileAtomically(fifo.string(), "x", &error);
    // done is set before join, so a reader still in either loop ends within one sleep.
    done = true;
    reader.join();
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("pipe (FIFO) of another user"), std::string::npos) << error;
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo.string())));

    // A link to a block device is the same (as far as the link is followed).
    const fs::path device = tmp_.path() / "disk";
    // A block device node made by root and given to 65534 must be refused the same way.
    ASSERT_EQ(::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
    ASSERT_EQ(::chown(device.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(writeFileAtomically(device.string(), "x", &error));
    EXPECT_NE(error.find("block device of another user"), std::string::npos) << error;
}

TEST(FileIo, LeftoversOfKilledRunsAreRemovedByTheNextWrite) {
    test::TempDir tmp;
    const std::string target = tmp.file("out.bin");
    // Both access and modification times are set minutesOld minutes back; utimes takes seconds, so
    // 20 minutes is 1200 s.
    const auto make = [&](const char* name, int minutesOld) {
        const std::string p = tmp.file(name);
        test::writeFile(p, "partial");
        const timeval when[2] = {{::time(nullptr) - minutesOld * 60, 0},
                                 {::time(nullptr) - minutesOld * 60, 0}};
        EXPECT_EQ(::utimes(p.c_str(), when), 0);
    };
    make(".out.bin.AbC123.tmp", 20);   // a killed run's: removed
    make(".out.bin.XyZ789.tmp", 1);    // may be a write in progress: kept
    make(".out.bin.AbC12.tmp", 20);    // not a name the writer makes
    make(".other.bin.AbC123.tmp", 20); // another target's
    make("out.bin.AbC123.tmp", 20);    // not hidden
    std::string error;
    // The expected list shows that one write removes only .out.bin.AbC123.tmp: hidden, for this
    // target, of the writer's name shape, and old enough. Every other leftover stays.
    ASSERT_TRUE(writeFileAtomically(target, "whole", &error)) << error;
    EXPECT_EQ(namesIn(tmp.path()),
              (std::vector<std::string>{".other.bin.AbC123.tmp", ".out.bin.AbC12.tmp",
                                        ".out.bin.XyZ789.tmp", "out.bin", "out.bin.AbC123.tmp"}));
    if (::geteuid() == 0) {
        // Another user's leftover is that user's to remove.
        make(".out.bin.Other1.tmp", 20);
        // A stale leftover of the right shape, but owned by 65534, must survive a root write.
        ASSERT_EQ(::chown(tmp.file(".out.bin.Other1.tmp").c_str(), 65534, 65534), 0);
        ASSERT_TRUE(writeFileAtomically(target, "whole", &error)) << error;
        EXPECT_TRUE(fs::exists(tmp.file(".out.bin.Other1.tmp")));
    }
}

TEST(FileIo, TheWriterInPiecesReplacesTheTargetOnlyAtCommit) {
    test::TempDir tmp;
    const std::string target = tmp.file("big.prm");
    test::writeFile(target, "old");
    // The same target is written twice: first abandoned, then committed. The abandoned pass must
    // leave "old" in place.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "abort");
        std::string error;
        {
            // The inner scope ends the writer; without Commit its temporary file must go and the
            // target must stay as it was.
            AtomicFileWriter writer;
            ASSERT_TRUE(writer.Open(target, &error)) << error;
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(writer.Write("block" + std::to_string(i) + ";", &error)) << error;
            }
            EXPECT_EQ(test::readFile(target), "old");
            EXPECT_EQ(namesIn(tmp.path()).size(), 2u); // the target and its temporary file
            if (commit) {
                ASSERT_TRUE(writer.Commit(&error)) << error;
                // After Commit the writer refuses any further Write.
                EXPECT_FALSE(writer.Write("more", &error));
            }
            // Without Commit the writer's end is an abort.
        }
        EXPECT_EQ(test::readFile(target), commit ? "block0;block1;block2;" : "old");
        EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"big.prm"});
    }

    // A new file gets the mode asked for (less the umask).
    const mode_t oldMask = ::umask(022);
    AtomicFileWriter writer;
    std::string error;
    // Committing with no Write at all produces an empty file.
    ASSERT_TRUE(writer.Open(tmp.file("Config.ini"), &error, 0600)) << error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    ::umask(oldMask);
    EXPECT_EQ(modeOf(tmp.file("Config.ini")) & 07777, 0600U);
}

TEST(FileIo, AFileInASharedFolderIsRewrittenFromTheTemporaryCopy) {
    // An ordinary user may not rename over another user's file in a sticky
    // folder, but may write it: the file is rewritten in place from the
    // temporary copy, which goes away.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make another user's file";
    }
    test::TempDir tmp;
    ::chmod(tmp.path().c_str(), 01777);
    const std::string target = tmp.file("shared.prm");
    // The old content is longer than the new, so a leftover tail would show in the check below.
    test::writeFile(target, "old and longer than the new one");
    ::chmod(target.c_str(), 0666);
    std::string error;
    EXPECT_TRUE(asOrdinaryUser([&] {
        AtomicFileWriter writer;
        return writer.Open(target, &error) && writer.Write("new ", &error) &&
               writer.Write("bytes", &error) && writer.Commit(&error);
    })) << error;
    // The two Writes are joined, the old tail is gone, and the owner stays root, so the file was
    // rewritten rather than replaced.
    EXPECT_EQ(test::readFile(target), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0U);
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"shared.prm"});
}

TEST(FileIo, ReadsUpToALimitAndRefusesLargerFilesBeforeReadingThem) {
    test::TempDir tmp;
    const std::string path = tmp.file("image.bin");
    test::writeFile(path, std::string(100, 'x'));
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A file exactly at the limit is accepted: the limit is inclusive.
    EXPECT_TRUE(readWholeFileUpTo(path, 100, bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 100u);
    // One byte over the limit fails, leaves bytes empty, and the message names the path and the
    // limit.
    EXPECT_FALSE(readWholeFileUpTo(path, 99, bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(error, "cannot read " + path + ": File too large (more than 99 bytes)");
    // A device without end is stopped at the limit.
    EXPECT_FALSE(readWholeFileUpTo("/dev/zero", 1000, bytes, &error));
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

// A small tmpfs, mounted for the test and unmounted after it.
class SmallDisk {
public:
    // Mounting needs root. Without root, or if the mount fails, mounted_ stays false and callers
    // skip. The 64 KiB tmpfs is mounted over the TempDir's own folder.
    SmallDisk() {
        if (::geteuid() == 0 &&
            ::mount("qeltest", tmp_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
            mounted_ = true;
        }
    }
    // MNT_DETACH unmounts even while something still uses the mount. The TempDir member is
    // destroyed after this body runs, once the folder is back to its plain contents.
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(tmp_.path().c_str(), MNT_DETACH);
        }
    }
    // Not copyable, since each copy's destructor would unmount the same folder.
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
    // 20 KiB fits on the 64 KiB disk.
    const std::string old(20 * 1024, 'o');
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, old, &error)) << error;
    // 100 KiB exceeds the whole disk, so the write must fail for lack of space, leaving the old 20
    // KiB whole and no temporary file beside it.
    const std::string big(100 * 1024, 'n');
    EXPECT_FALSE(writeFileAtomically(path, big, &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(namesIn(disk.path()), std::vector<std::string>{"Config.ini"});

    // Rewriting in place (the folder takes no new file) finds the full disk
    // before it overwrites anything.
    ::chmod(disk.path().c_str(), 0555);
    ::chmod(path.c_str(), 0666);
    // With the folder 0555, an ordinary user can only rewrite the file in place. The 100 KiB must
    // still fail, and the 20 KiB of 'o' must be untouched.
    EXPECT_FALSE(asOrdinaryUser([&] { return writeFileAtomically(path, big, &error); }));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), old);
}

TEST(FileIo, ANewFileNeverReplacesWhatHoldsItsName) {
    test::TempDir dir;
    const std::string path = dir.file("20240101-101010.prm");
    std::string error;
    EXPECT_EQ(writeNewFile(path, "first", &error), NewFileResult::Written) << error;
    EXPECT_EQ(test::readFile(path), "first");

    // A file, a link and a dangling link hold their names.
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    // The file's own name, a link to it and a dangling link each count as taken. Writing through
    // the dangling link must not create nowhere.
    for (const char* name : {"20240101-101010.prm", "link", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeNewFile(dir.file(name), "second", &error), NewFileResult::NameTaken);
    }
    EXPECT_EQ(test::readFile(path), "first");
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));

    // Writers racing for one name: one wins, the file is whole, nothing is
    // left beside it.
    const std::string raced = dir.file("raced.prm");
    // Eight threads race for raced.prm, each writing 4096 bytes of its own letter. Exactly one may
    // see Written, and the file must hold only that one letter, never a mix of two writers.
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            std::string why;
            if (writeNewFile(raced, std::string(4096, static_cast<char>('a' + i)), &why) ==
                NewFileResult::Written) {
                ++written;
            }
        });
    }
    for (std::thread& t : writers) {
        t.join();
    }
    EXPECT_EQ(written.load(), 1);
    const std::string content = test::readFile(raced);
    EXPECT_EQ(content, std::string(4096, content.at(0)));
    // Nothing else is left in the folder: no temporary file from any racer.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"20240101-101010.prm", "dangling",
                                                             "link", "raced.prm"}));

    // A folder that does not exist: a failure with the reason.
    EXPECT_EQ(writeNewFile(dir.file("gone/x.prm"), "x", &error), NewFileResult::Failed);
    // A missing parent folder gives Failed, not NameTaken, and error carries the system's reason.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(FileIo, ANewFileThatDoesNotFitLeavesNothing) {
    SmallDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root and tmpfs to make a small disk";
    }
    std::string error;
    // 100 KiB on the 64 KiB disk fails and must leave neither a partial file nor a temporary file.
    EXPECT_EQ(writeNewFile(disk.file("big.prm"), std::string(100 * 1024, 'n'), &error),
              NewFileResult::Failed);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_TRUE(namesIn(disk.path()).empty());
}

} // namespace
} // namespace qel
