// qeltool send-params against tftpd-hpa on loopback: the backup holds what
// the printer had, the printer ends with the image sent, a printer that
// keeps its old image fails the read-back check, and nothing is sent when
// no backup can be kept.

#include "QeltoolProcess.h"

#include "support/FakeTftpServer.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// An image of TYPEA with these records (fill between them).
Bytes image(const std::vector<std::pair<std::uint16_t, Bytes>>& records) {
    Bytes b = imageHead("QEL1", "AB", "SYSNAME", 2);
    for (const auto& [id, data] : records) {
        append(b, fill(2));
        append(b, recordBytes(id, data));
    }
    b.resize(std::max<std::size_t>(b.size(), 600), 0xFF);
    return b;
}

std::vector<fs::path> backupsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Bytes bytesOf(const fs::path& path) {
    return asBytes(readFile(path.string()));
}

class SendParams : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TftpdHpa::available()) {
            GTEST_SKIP() << TftpdHpa::kBinary << " is not installed (package tftpd-hpa)";
        }
        server_ = std::make_unique<TftpdHpa>();
        writeConfig("params.prm");
        writeFile(dir_.file("TYPEA.cfg"), "config:TYPEA\r\n"
                                          "0x0010,,2,Speed,0,1000\r\n"
                                          "0x0021,,1,Mode,0,9\r\n"
                                          "0x0030,,1,Extra,0,9\r\n");
        writeFile(dir_.file("new.prm"), asString(newImage_));
        server_->put("params.prm", oldImage_, true);
    }
    void writeConfig(const std::string& sendName) const {
        writeFile(dir_.file("Config.ini"),
                  "[InitInfo]\r\nFileName=TYPEA\r\nLanguage=English\r\nPRFileName=params.prm\r\n"
                  "PSFileName=" +
                      sendName +
                      "\r\n[TYPEA]\r\nOSLanguageMagic=QEL1\r\n"
                      "InitialMark=AB\r\nSystemName=SYSNAME\r\n");
    }
    std::vector<std::string> args(const std::string& imagePath, std::uint16_t port) const {
        return {"send-params",
                "--ini",
                dir_.file("Config.ini"),
                "--type",
                "TYPEA",
                "--port",
                std::to_string(port),
                "--backup-dir",
                backups(),
                "127.0.0.1",
                imagePath};
    }
    std::vector<std::string> args() const { return args(dir_.file("new.prm"), server_->port()); }
    std::string backups() const { return dir_.file("backups"); }
    fs::path printerBackups() const { return fs::path(backups()) / "127.0.0.1"; }

    TempDir dir_;
    std::unique_ptr<TftpdHpa> server_;
    const Bytes oldImage_ = image({{0x0010, {0x01, 0x2C}}, {0x0021, {0x05}}});
    const Bytes newImage_ = image({{0x0010, {0x00, 0x2D}}, {0x0030, {0x07}}});
};

TEST_F(SendParams, KeepsTheOldImageSendsTheNewAndVerifies) {
    std::string err;
    std::string out;
    ASSERT_EQ(run(args(), &err, &out), 0) << err << out;
    const std::vector<fs::path> kept = backupsIn(printerBackups());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(bytesOf(kept[0]), oldImage_);
    EXPECT_EQ(server_->get("params.prm"), newImage_);
    for (const char* line :
         {"backup: ", "1 changed, 1 added, 1 removed", "changed 0010 Speed: 300 -> 45",
          "added 0030 Extra: 7", "removed 0021 Mode: 5", "verified"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(out.find("verify failed"), std::string::npos) << out;

    // The second send finds the new image and keeps it beside the first
    // backup, whatever the second of the clock.
    ASSERT_EQ(run(args(), &err, &out), 0) << err << out;
    EXPECT_NE(out.find("no changes"), std::string::npos) << out;
    const std::vector<fs::path> both = backupsIn(printerBackups());
    ASSERT_EQ(both.size(), 2U);
    const bool firstIsOld = bytesOf(both[0]) == oldImage_;
    EXPECT_EQ(bytesOf(both[firstIsOld ? 0 : 1]), oldImage_);
    EXPECT_EQ(bytesOf(both[firstIsOld ? 1 : 0]), newImage_);
}

TEST_F(SendParams, APrinterThatKeepsItsOldImageFailsTheCheck) {
    // The send lands in another file: the read-back still gives the old one.
    writeConfig("incoming.prm");
    server_->put("incoming.prm", {}, true);
    std::string err;
    std::string out;
    EXPECT_EQ(run(args(), &err, &out), 1) << err << out;
    EXPECT_EQ(server_->get("incoming.prm"), newImage_);
    const std::vector<fs::path> kept = backupsIn(printerBackups());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(bytesOf(kept[0]), oldImage_);
    const std::size_t failed = out.find("verify failed");
    ASSERT_NE(failed, std::string::npos) << out;
    // The differences of the read-back: what was sent against what came back.
    EXPECT_NE(out.find("changed 0010 Speed: 45 -> 300", failed), std::string::npos) << out;
    EXPECT_NE(out.find("removed 0030 Extra: 7", failed), std::string::npos) << out;
    EXPECT_NE(out.find("added 0021 Mode: 5", failed), std::string::npos) << out;

    // Asked not to read back, the same send passes, and says it was not checked.
    std::vector<std::string> unchecked = args();
    unchecked.insert(unchecked.begin() + 1, "--no-verify");
    EXPECT_EQ(run(unchecked, &err, &out), 0) << err << out;
    EXPECT_NE(out.find("not verified (--no-verify)"), std::string::npos) << out;
    EXPECT_EQ(backupsIn(printerBackups()).size(), 2U);
}

TEST_F(SendParams, NothingIsSentWithoutABackup) {
    FakeTftpServer silent; // never answers
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    writeFile(dir_.file("blocked"), "a file where the backup folder should be");
    std::vector<std::string> blocked = args();
    blocked[8] = dir_.file("blocked");
    const std::vector<Case> cases = {
        {"a printer that does not answer", args(dir_.file("new.prm"), silent.port()), 3,
         "Time out. Session aborted."},
        {"a backup folder that cannot be made", blocked, 1, "The backup could not be saved"},
        {"an image that does not read", args(dir_.file("Config.ini"), server_->port()), 2, ""},
        {"no IMAGE",
         {"send-params", "--ini", dir_.file("Config.ini"), "--type", "TYPEA", "127.0.0.1"},
         2,
         ""},
    };
    for (const Case& c : cases) {
        std::string err;
        std::string out;
        EXPECT_EQ(run(c.args, &err, &out), c.code) << c.what << "\n" << err << out;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << "\n" << err;
        EXPECT_EQ(server_->get("params.prm"), oldImage_) << c.what;
        EXPECT_TRUE(backupsIn(printerBackups()).empty()) << c.what;
        EXPECT_EQ(out.find("sent: "), std::string::npos) << c.what << "\n" << out;
    }

    // The printer's file is missing: its error, and still nothing sent.
    fs::remove(server_->path("params.prm"));
    std::string err;
    EXPECT_EQ(run(args(), &err), 1) << err;
    EXPECT_NE(err.find("nothing was sent"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(server_->path("params.prm")));
}

// Without --backup-dir the backups go where the program keeps its data: a
// copy of qeltool with no Config.ini beside it is an installed one and uses
// $XDG_DATA_HOME/qel/backups; a portable copy (a writable folder with a
// Config.ini) keeps them beside itself.
TEST_F(SendParams, TheDefaultBackupFolderFollowsTheProgramsPlace) {
    const fs::path installed = fs::path(dir_.file("installed"));
    const fs::path portable = fs::path(dir_.file("portable"));
    for (const fs::path& folder : {installed, portable}) {
        fs::create_directories(folder);
        fs::copy_file(kQeltool, folder / "qeltool");
    }
    fs::copy_file(dir_.file("Config.ini"), portable / "Config.ini");
    const fs::path data = fs::path(dir_.file("data"));
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::vector<std::string> noFolder = args();
    noFolder.erase(noFolder.begin() + 7, noFolder.begin() + 9);
    for (const auto& [program, expected] :
         {std::pair{installed, data / "qel" / "backups" / "127.0.0.1"},
          std::pair{portable, portable / "backups" / "127.0.0.1"}}) {
        Qeltool tool(noFolder, (program / "qeltool").string());
        EXPECT_EQ(tool.wait(), 0) << program << "\n" << tool.err() << tool.out();
        const std::vector<fs::path> kept = backupsIn(expected);
        ASSERT_EQ(kept.size(), 1U) << expected << "\n" << tool.out();
        EXPECT_NE(tool.out().find(kept[0].string()), std::string::npos) << tool.out();
    }
    if (saved != nullptr) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
} // namespace qel::test
