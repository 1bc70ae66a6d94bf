/*
 * These tests cover RunLanOperation, which carries each LAN operation through dialogs, settings
 * and a host: pick a file, confirm, flush, transfer, report. FakeHost logs each call and ends
 * every transfer in a scripted state, optionally handing back scripted bytes. ScriptedDialogs
 * supplies file names and answers and records each request and message. The parameter-send tests
 * swap in FakePrinter, which holds an image, so the backup receive, the write and the read-back
 * can be traced through one object. The settings live in a temporary Config.ini, so folder keys
 * stored by one run are seen by the next run in the same test.
 */
#include "core/ops/LanOperations.h"

#include "core/ops/ParamBackup.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"
#include "core/text/Cp932.h"
#include "support/ImageFixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

using test::ScriptedDialogs;

// Records what the operations ask of the main window; the transfer ends in
// a scripted state and, for a receive, returns the scripted bytes.
class FakeHost : public LanHost {
public:
    // Logged as "arp" so tests can check the flush comes before "transfer", and that a stopped
    // operation does neither.
    void FlushArpCache() override { events.push_back("arp"); }
    // Every job field is copied for later checks. The result carries finalState and, when received
    // is set, the scripted bytes in place of the job's own; otherwise the sent bytes come back
    // unchanged.
    TransferResult RunTransfer(TransferJob job) override {
        events.push_back("transfer");
        lastTitle = job.Title;
        lastMode = job.Kind;
        sentBytes.assign(job.Bytes.begin(), job.Bytes.end());
        sentName = job.RemoteFileName;
        // Stored as 1 or 0, so the starting value of -1 shows that no transfer ran.
        dateTimeModeDuring = job.DateTimeMode ? 1 : 0;
        TransferResult result{finalState, std::move(job.Bytes)};
        if (received) {
            result.Bytes.assign(received->begin(), received->end());
        }
        return result;
    }

    std::vector<std::string> events;
    std::string lastTitle;
    std::int32_t lastMode = -1;
    std::string sentBytes;
    std::string sentName;
    int dateTimeModeDuring = -1;
    // When empty, a receive gets back the job's own bytes rather than printer data.
    std::optional<std::string> received;
    std::int32_t finalState = kStateCompleted;
};

class LanOperationsTest : public ::testing::Test {
protected:
    // The settings are tied to a Config.ini file inside the temporary folder, so nothing outside
    // it is touched.
    LanOperationsTest() : settings(dir.file("Config.ini")) {}
    // Each run builds a fresh context with a fixed clock and four dialog titles; fileRequests
    // reports these titles, for example "OpenDialog1" for firmware and "SaveDialog1" for the
    // receive's save dialog.
    void run(LanOperation op) {
        // Friday, 21 July 2006, 10:28.
        LanContext ctx{settings, dialogs, host,
                       {"OpenDialog1", "OpenDialog2", "OpenDialog3", "SaveDialog1"},
                       [] { return LocalDateTime{2006, 7, 21, 5, 10, 28}; }};
        // Backups are placed under the temporary folder as well.
        ctx.backupFolder = dir.path() / "backups";
        RunLanOperation(op, ctx);
    }
    // Every picked file goes into dir/in, which is the folder the send tests expect to find stored
    // in the folder key afterwards.
    std::string makeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(dir.path() / "in");
        const std::string path = (dir.path() / "in" / name).string();
        test::writeFile(path, bytes);
        return path;
    }

    test::TempDir dir;
    TQELIniFile settings;
    ScriptedDialogs dialogs;
    FakeHost host;
};

// One row per file-sending operation. folderKey points to the TQELIniFile member that the
// operation must update, and it is read back as settings.*folderKey.
struct SendCase {
    LanOperation op;
    std::string TQELIniFile::*folderKey;
    const char* filter;
    const char* dialogTitle;
    const char* remoteName;
    std::int32_t mode;
    const char* progress;
    const char* confirmCaption;
    const char* doneCaption;
};

// The rows differ in filter, dialog title, remote name and texts, but both use mode 9 and the same
// completion caption.
const SendCase kSendCases[] = {
    {LanOperation::FirmwareInstall, &TQELIniFile::FIPass, "Install file(*.jfl)|*.jfl",
     "OpenDialog1", "engine.jfl", 9, "ファームウェア転送中．．．",
     "ファームインストール確認", "転送完了"},
    {LanOperation::SubcontrollerInstall, &TQELIniFile::SIPass, "Install file(*.mfl)|*.mfl",
     "OpenDialog3", "miscctl.mfl", 9, "サブコントローラー転送中．．．",
     "ｻﾌﾞｺﾝﾄﾛｰﾗｲﾝｽﾄｰﾙ確認", "転送完了"},
};

TEST_F(LanOperationsTest, FileSendingOperationsFollowTheCommonSequence) {
    for (const SendCase& c : kSendCases) {
        SCOPED_TRACE(c.remoteName);
        // Dialogs and events are reset for each row so counts don't carry over; the settings are
        // not reset, so the second row starts with the keys the first row stored.
        dialogs = ScriptedDialogs{};
        host.events.clear();
        // The leading NUL and 0xff bytes show the file is sent byte for byte, not cut at the first
        // zero byte.
        const std::string file = makeFile("data.bin", std::string("\x00\x01\xff", 3) + "payload");
        dialogs.files.push_back(file);
        run(c.op);

        ASSERT_EQ(dialogs.fileRequests.size(), 1U);
        EXPECT_FALSE(dialogs.fileRequests[0].save);
        EXPECT_EQ(dialogs.fileRequests[0].request.filter, c.filter);
        EXPECT_EQ(dialogs.fileRequests[0].request.title, c.dialogTitle);
        EXPECT_EQ(settings.*c.folderKey, (dir.path() / "in").string());
        EXPECT_EQ(host.events, (std::vector<std::string>{"arp", "transfer"}));
        EXPECT_EQ(host.sentBytes, std::string("\x00\x01\xff", 3) + "payload");
        EXPECT_EQ(host.sentName, c.remoteName);
        EXPECT_EQ(host.lastMode, c.mode);
        EXPECT_EQ(host.lastTitle, c.progress);
        ASSERT_EQ(dialogs.messages.size(), 2U);
        EXPECT_EQ(dialogs.messages[0].text, "よろしいですか？");
        EXPECT_EQ(dialogs.messages[0].caption, c.confirmCaption);
        EXPECT_EQ(dialogs.messages[0].buttons, Buttons::OkCancel);
        EXPECT_EQ(dialogs.messages[1].caption, c.doneCaption);
        EXPECT_EQ(dialogs.messages[1].icon, Icon::Information);
        // The next open dialog starts in the folder just used.
        dialogs.files.clear();
        // With no file queued, the open dialog counts as cancelled, yet it still opens in the
        // folder the key now holds.
        run(c.op);
        EXPECT_EQ(dialogs.fileRequests.back().request.initialDir, dir.path() / "in");
    }
}

TEST_F(LanOperationsTest, EndsQuietlyOnCancelAndRemembersTheFolder) {
    // File dialog cancelled: nothing else happens.
    run(LanOperation::FirmwareInstall);
    // With no file queued, the open dialog counts as cancelled, and the operation stops before any
    // message or host call.
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    // Confirmation cancelled: the folder is kept, no flush, no transfer.
    dialogs.files.push_back(makeFile("fw.jfl", "x"));
    // Answers are used in order, so this Cancel answers the confirmation that comes after the file
    // is picked.
    dialogs.answers.push_back(Answer::Cancel);
    run(LanOperation::FirmwareInstall);
    EXPECT_EQ(settings.FIPass, (dir.path() / "in").string());
    EXPECT_TRUE(host.events.empty());

    // A failed or cancelled transfer shows no completion message.
    for (std::int32_t state : {kStateFailed, kStateCancelled}) {
        dialogs = ScriptedDialogs{};
        host.finalState = state;
        dialogs.files.push_back(makeFile("fw.jfl", "x"));
        run(LanOperation::FirmwareInstall);
        EXPECT_EQ(dialogs.messages.size(), 1U);  // the confirmation only
    }
}

TEST_F(LanOperationsTest, NameKeyZeroStopsBeforeFlushAndTransfer) {
    settings.PRFileName = "0";
    // A file-name key of "0" stops the receive with a warning as its second message, before any
    // flush or transfer.
    run(LanOperation::ParameterReceive);
    EXPECT_TRUE(host.events.empty());
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[1].text,
              "パケットのファイル名が設定されていません。Iniファイルを確認して下さい。");
    EXPECT_EQ(dialogs.messages[1].caption, "ファイル名確認");
}

TEST_F(LanOperationsTest, UnreadableFileIsReportedAndNothingIsSent) {
    // A path that does not exist makes the read fail: one error box naming the file, and nothing
    // flushed or sent.
    dialogs.files.push_back((dir.path() / "missing.jfl").string());
    run(LanOperation::FirmwareInstall);
    EXPECT_TRUE(host.events.empty());
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].icon, Icon::Error);
    EXPECT_NE(dialogs.messages[0].text.find("missing.jfl"), std::string::npos);
}

TEST_F(LanOperationsTest, DateTimeInstallSendsTheClockAndHidesTheBarOnlyForItself) {
    // No file dialog is used: the clock's six fields {2006,7,21,5,10,28} are joined with slashes
    // into the bytes that are sent.
    run(LanOperation::DateTimeInstall);
    EXPECT_EQ(host.sentBytes, "2006/7/21/5/10/28");
    EXPECT_EQ(host.sentName, "date.tim");
    EXPECT_EQ(host.dateTimeModeDuring, 1);
    EXPECT_EQ(host.lastTitle, "年月日・時刻インストール中．．．");
    EXPECT_EQ(dialogs.messages[0].caption, "年月日・時刻ｲﾝｽﾄｰﾙ確認");
    EXPECT_EQ(dialogs.messages[1].text,
              "年月日・時刻インストールが完了しました。\nパネルから年月日・時刻確認して下さい。");

    dialogs.files.push_back(makeFile("fw.jfl", "x"));
    run(LanOperation::FirmwareInstall);
    // The date-time mode flag is set only for the date-time install, so the firmware run that
    // follows passes 0.
    EXPECT_EQ(host.dateTimeModeDuring, 0);
}

TEST_F(LanOperationsTest, EnglishAndUnknownLanguageTexts) {
    settings.Language = "English";
    run(LanOperation::DateTimeInstall);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure?");
    EXPECT_EQ(dialogs.messages[0].caption, "Date & time installation check");
    EXPECT_EQ(host.lastTitle, "Progress");
    EXPECT_EQ(dialogs.messages[1].caption, "Install completed");

    // An unknown language never skips the send confirmation: Japanese texts.
    // (The printer's image is received for the backup before it.)
    settings.Language = "Klingon";
    // Events from the earlier run stay in the log, so the count is taken here and only the new
    // events are compared.
    const std::size_t events = host.events.size();
    dialogs = ScriptedDialogs{};
    dialogs.files.push_back(makeFile("p.prm", "x"));
    dialogs.answers.push_back(Answer::Cancel);
    run(LanOperation::ParameterSend);
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "パラメータ送信確認");
    // The two new events are the flush and the backup receive (kKindReadParams); the Cancel stops
    // the operation before any write.
    EXPECT_EQ(host.events.size(), events + 2); // the backup's receive, nothing sent
    EXPECT_EQ(host.lastMode, kKindReadParams);
}

// Builds one record from the bytes 0, 5, 0, 0x0c and the name cut or padded with NULs to 12 bytes.
// Byte 2 becomes the low byte of 0x05 + 0x0c + every data byte + checksumDelta. For "ABC": 17 + 65
// + 66 + 67 = 215 = 0xD7, and a delta of 1 gives 0xD8, which the "wrong checksum" case expects to
// be rejected.
std::string machineNameRecord(const std::string& name, int checksumDelta = 0) {
    std::string r = {'\x00', '\x05', '\x00', '\x0c'};
    std::string data = name;
    data.resize(12, '\0');
    r += data;
    unsigned sum = 0x05 + 0x0c;
    for (char c : data) {
        sum += static_cast<unsigned char>(c);
    }
    // The sum is written last because it covers the name bytes appended above; doing the
    // arithmetic in unsigned and masking with & 0xff keeps a negative delta in range too.
    r[2] = static_cast<char>((sum + static_cast<unsigned>(checksumDelta)) & 0xff);
    return r;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ProposeReceiveName, UsesTheFirstValidMachineNameRecord) {
    const struct {
        const char* what;
        std::string data;
        const char* language;
        const char* expected;
    } cases[] = {
        {"valid record", std::string(512, '\xff') + machineNameRecord("ABC"), "Japanese",
         "ABC.prm"},
        {"wrong checksum", machineNameRecord("ABC", 1), "Japanese", "新規.prm"},
        {"later record qualifies", machineNameRecord("BAD", 1) + machineNameRecord("GOOD"),
         "English", "GOOD.prm"},
        {"cp932 name", machineNameRecord("\x8b\x40\x8e\xed"), "English", "機種.prm"},
        {"short file", machineNameRecord("ABC").substr(0, 15), "English", "new.prm"},
        {"no record", std::string(64, '\0'), "English", "new.prm"},
        {"twelve letters", machineNameRecord("ABCDEFGHIJKL"), "English", "ABCDEFGHIJKL.prm"},
        // The printer's name leads nowhere but into the dialog's folder.
        {"parent folders", machineNameRecord("../../x"), "English", "new.prm"},
        {"absolute path", machineNameRecord("/root/.x"), "English", "new.prm"},
        {"backslash", machineNameRecord("a\\b"), "English", "new.prm"},
        {"drive", machineNameRecord("C:x"), "English", "new.prm"},
        {"hidden file", machineNameRecord(".bashrc"), "Japanese", "新規.prm"},
        {"control character", machineNameRecord("A\x1b[2J"), "English", "new.prm"},
        {"table sign is no backslash", machineNameRecord("\x95\x5c"), "English", "表.prm"},
    };
    // A name that could point outside the dialog's folder, is hidden, or holds a control character
    // falls back to the language's default name; "short file" is 15 bytes, one short of a full
    // record.
    for (const auto& c : cases) {
        EXPECT_EQ(ProposeReceiveName(bytesOf(c.data), c.language), test::u8(c.expected)) << c.what;
    }
}

TEST_F(LanOperationsTest, ReceiveSavesUnderTheProposedNameAndAsksBeforeOverwriting) {
    const std::string received = std::string(32, '\xff') + machineNameRecord("ABC");
    host.received = received;
    const std::string target = (dir.path() / "ABC.prm").string();
    test::writeFile(target, "old");

    // Overwrite declined: the old file stays.
    dialogs.files.push_back(target);
    // The answers go, in order, to the confirmation, the completion message and the overwrite
    // question; the last is asked because the chosen path already holds "old".
    dialogs.answers = {Answer::Ok, Answer::Ok, Answer::No};
    run(LanOperation::ParameterReceive);
    ASSERT_EQ(dialogs.fileRequests.size(), 1U);
    const auto& save = dialogs.fileRequests[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.request.fileName, "ABC.prm");
    EXPECT_EQ(save.request.defaultExt, "prm"); // a name typed bare becomes NAME.prm
    EXPECT_EQ(save.request.title, "SaveDialog1");
    EXPECT_EQ(dialogs.messages.back().caption, "上書き保存確認");
    EXPECT_EQ(test::readFile(target), "old");
    // Declining the overwrite leaves PRPass untouched; it is set only after a successful write.
    EXPECT_EQ(settings.PRPass, "");

    // Overwrite accepted.
    dialogs = ScriptedDialogs{};
    dialogs.files.push_back(target);
    run(LanOperation::ParameterReceive);
    // The received bytes replace "old" in full, and PRPass becomes the folder of the saved file.
    EXPECT_EQ(test::readFile(target), received);
    EXPECT_EQ(settings.PRPass, dir.path().string());
    // A receive uses kind 10 with the wildcard remote name.
    EXPECT_EQ(host.lastMode, 10);
    EXPECT_EQ(host.sentName, "*.prm");
}

TEST_F(LanOperationsTest, ReceiveOffersNoSaveAfterFailureAndReportsAFailedWrite) {
    host.received = "data";
    host.finalState = kStateFailed;
    run(LanOperation::ParameterReceive);
    EXPECT_TRUE(dialogs.fileRequests.empty());

    // Saving into a folder that does not exist fails visibly, PRPass unchanged.
    host.finalState = kStateCompleted;
    // The chosen folder does not exist, so the write fails with an error box and PRPass stays
    // empty.
    dialogs = ScriptedDialogs{};
    dialogs.files.push_back((dir.path() / "gone" / "x.prm").string());
    run(LanOperation::ParameterReceive);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().icon, Icon::Error);
    EXPECT_EQ(settings.PRPass, "");

    // Save dialog cancelled: nothing is written.
    dialogs = ScriptedDialogs{};
    // No file is queued, so the save dialog is cancelled and nothing is written under the proposed
    // name.
    run(LanOperation::ParameterReceive);
    EXPECT_EQ(dialogs.fileRequests.size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.prm"));
}

// The folder keys are Config.ini texts in cp932. A folder whose name cp932
// cannot hold is not stored (the key keeps what it had); the file itself is
// still read from where it lies.
TEST_F(LanOperationsTest, FolderKeysTakeOnlyWhatCp932CanHold) {
    // cp932FromPath gives the bytes the key should hold for the first folder. The second folder's
    // name is one the test expects cp932 cannot hold, so both the key and the next dialog's
    // starting folder keep the first one.
    const std::filesystem::path japanese = dir.path() / test::u8("ファーム");
    std::filesystem::create_directories(japanese);
    test::writeFile(japanese / "fw.jfl", "jp");
    dialogs.files.push_back(japanese / "fw.jfl");
    run(LanOperation::FirmwareInstall);
    EXPECT_EQ(host.sentBytes, "jp");
    std::string stored;
    ASSERT_TRUE(text::cp932FromPath(japanese, stored));
    EXPECT_EQ(settings.FIPass, stored);

    const std::filesystem::path umlaut = dir.path() / test::u8("müller");
    std::filesystem::create_directories(umlaut);
    test::writeFile(umlaut / "fw.jfl", "de");
    dialogs.files.push_back(umlaut / "fw.jfl");
    run(LanOperation::FirmwareInstall);
    EXPECT_EQ(host.sentBytes, "de");
    EXPECT_EQ(settings.FIPass, stored);
    EXPECT_EQ(dialogs.fileRequests.back().request.initialDir, japanese);
}

// ------------------------------------------------------- parameter send

// A printer behind the window: a read gives the image it holds, a write
// replaces it (unless it ignores writes); each transfer ends in the next
// scripted state (completed when none is left).
class FakePrinter : public LanHost {
public:
    // Counts flushes; a full send expects three, one before each transfer.
    void FlushArpCache() override { ++flushes; }
    // Each call takes the next scripted state. A state other than completed returns no bytes and
    // changes nothing; a completed read returns the held image; a completed write replaces it only
    // when appliesWrites is set.
    TransferResult RunTransfer(TransferJob job) override {
        std::int32_t state = kStateCompleted;
        if (!states.empty()) {
            state = states.front();
            states.pop_front();
        }
        jobs.push_back(job);
        if (state != kStateCompleted) {
            return {state, {}};
        }
        if (DirectionOfKind(job.Kind) == TransferDirection::Read) {
            return {state, holds};
        }
        if (appliesWrites) {
            holds = job.Bytes;
        }
        return {state, {}};
    }
    // This address becomes the backup subfolder, for example backups/10.0.0.7.
    [[nodiscard]] std::string PrinterHost() const override { return "10.0.0.7"; }

    test::Bytes holds;
    bool appliesWrites = true;
    std::deque<std::int32_t> states;
    std::vector<TransferJob> jobs;
    int flushes = 0;
};

class ParameterSendTest : public ::testing::Test {
protected:
    ParameterSendTest() : settings(dir.file("Config.ini")) {
        // The definitions name 0x10 "Speed" and 0x20 "Mode"; 0x30 and 0x40 are not defined, so the
        // change list shows them by id only.
        test::writeFile(dir.file("T.cfg"), "config:T\r\n0x10,,2,Speed,0,1000\r\n0x20,,1,Mode\r\n");
        DefinitionsResult loaded = LoadDefinitions(dir.file("T.cfg"));
        EXPECT_TRUE(loaded.Ok()) << loaded.Message;
        definitions = std::move(loaded.Definitions);
    }
    // Starts with a head for the model "QEL1"/"AB"/"SYSNAME", the same one set as ctx.paramType,
    // appends each record and pads the result to 1024 bytes with 0xFF.
    static test::Bytes image(const TParams& records) {
        test::Bytes b = test::imageHead("QEL1", "AB", "SYSNAME", 5);
        for (const TParamRecord& r : records) {
            test::append(b, test::recordBytes(r.DataId, r.Data));
        }
        b.resize(1024, 0xFF);
        return b;
    }
    // Picks `file` in the open dialog and runs the send at 10:28:05.
    void send(const test::Bytes& file) {
        const std::string path = dir.file("send.prm");
        test::writeFile(path, test::asString(file));
        dialogs.files.push_back(path);
        // The clock's seventh field, 5, supplies the seconds in the backup name 20060721-102805.
        LanContext ctx{settings, dialogs, printer,
                       {"OpenDialog1", "OpenDialog2", "OpenDialog3", "SaveDialog1"},
                       [] { return LocalDateTime{2006, 7, 21, 5, 10, 28, 5}; }};
        ctx.backupFolder = backups();
        ctx.paramType = TModelData{"QEL1", "AB", "SYSNAME"};
        ctx.paramDefinitions = definitions.get();
        RunLanOperation(LanOperation::ParameterSend, ctx);
    }
    [[nodiscard]] std::filesystem::path backups() const { return dir.path() / "backups"; }
    [[nodiscard]] std::vector<std::int32_t> kinds() const {
        std::vector<std::int32_t> k;
        for (const TransferJob& j : printer.jobs) {
            k.push_back(j.Kind);
        }
        return k;
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    test::TempDir dir;
    TQELIniFile settings;
    ScriptedDialogs dialogs;
    FakePrinter printer;
    std::unique_ptr<TQELFormatData> definitions;

    // Going from held to toSend, 0x10 changes from {0x01,0x2C} = 300 to {0x00,0x32} = 50, 0x20
    // stays the same, 0x30 is removed and 0x40 is added: one change, one addition, one removal.
    const TParams held{{0x10, {0x01, 0x2C}}, {0x20, {7}}, {0x30, {1}}};
    const TParams toSend{{0x10, {0x00, 0x32}}, {0x20, {7}}, {0x40, {9}}};
};

TEST_F(ParameterSendTest, KeepsABackupListsTheChangesAndChecksTheReadBack) {
    printer.holds = image(held);
    send(image(toSend));

    // Backup receive, send, read-back; the names of the settings.
    EXPECT_EQ(kinds(), (std::vector<std::int32_t>{kKindReadParams, kKindWriteParams,
                                                  kKindReadParams}));
    // Three transfers (backup receive, write, read-back), each flushed first, so the flush count
    // is three as well.
    ASSERT_EQ(printer.jobs.size(), 3U);
    EXPECT_EQ(printer.jobs[0].RemoteFileName, "*.prm");
    EXPECT_EQ(printer.jobs[0].Title, "現在のパラメータ受信中．．．");
    EXPECT_EQ(printer.jobs[1].Title, "パラメータ送信中．．．");
    EXPECT_EQ(printer.jobs[2].Title, "送信したパラメータの確認中．．．");
    EXPECT_EQ(printer.jobs[1].Bytes, image(toSend));
    EXPECT_EQ(printer.flushes, 3);
    EXPECT_EQ(printer.holds, image(toSend));
    EXPECT_EQ(settings.PSPass, dir.path().string());

    // The backup holds what the printer held, under its address and the time.
    const std::filesystem::path backup = backups() / "10.0.0.7" / "20060721-102805.prm";
    EXPECT_EQ(test::readFile(backup), test::asString(image(held)));

    ASSERT_EQ(dialogs.messages.size(), 2U);
    const auto& confirm = dialogs.messages[0];
    EXPECT_EQ(confirm.caption, "パラメータ送信確認");
    EXPECT_EQ(confirm.buttons, Buttons::OkCancel);
    EXPECT_EQ(confirm.icon, Icon::Question);
    // Only differing ids are listed, in id order, with the definition's name where one exists; the
    // unchanged 0x20 does not appear.
    EXPECT_EQ(confirm.text, "送信するとプリンタのパラメータが次のとおり変わります：\n"
                            "変更 1、追加 1、削除 1\n"
                            "  変更 0010 Speed: 300 → 50\n"
                            "  削除 0030: 1\n"
                            "  追加 0040: 9\n\n"
                            "バックアップ： " +
                                text::displayPath(backup) + "\n\nよろしいですか？");
    EXPECT_TRUE(confirm.details.empty());
    const auto& done = dialogs.messages[1];
    EXPECT_EQ(done.caption, "パラメータ送信終了確認");
    EXPECT_EQ(done.icon, Icon::Information);
    EXPECT_EQ(done.text, "送信が完了しました。\n\n"
                         "読み戻して照合しました：プリンタは送信したパラメータを保持しています。\n\n"
                         "バックアップ： " +
                             text::displayPath(backup));

    // A second send in the same second keeps the first backup and adds one.
    dialogs = ScriptedDialogs{};
    // A second backup in the same second gets a "-2" suffix instead of overwriting the first, and
    // NewestBackup picks the suffixed file.
    send(image(held));
    EXPECT_EQ(test::readFile(backup), test::asString(image(held)));
    EXPECT_EQ(test::readFile(backups() / "10.0.0.7" / "20060721-102805-2.prm"),
              test::asString(image(toSend)));
    EXPECT_EQ(NewestBackup(backups(), "10.0.0.7"),
              backups() / "10.0.0.7" / "20060721-102805-2.prm");
}

TEST_F(ParameterSendTest, CancelAtTheConfirmationSendsNothingAndKeepsTheBackup) {
    printer.holds = image(held);
    dialogs.answers = {Answer::Cancel};
    send(image(toSend));
    EXPECT_EQ(kinds(), (std::vector<std::int32_t>{kKindReadParams}));
    EXPECT_EQ(printer.holds, image(held));
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "パラメータ送信確認");
    EXPECT_TRUE(std::filesystem::exists(backups() / "10.0.0.7" / "20060721-102805.prm"));
}

TEST_F(ParameterSendTest, AReadBackThatDiffersFailsTheCheck) {
    printer.holds = image(held);
    // The printer ignores the write, so the read-back still holds the old image; the difference
    // then runs from sent to read (50 → 300) and the result is shown with an error icon.
    printer.appliesWrites = false;
    send(image(toSend));
    ASSERT_EQ(dialogs.messages.size(), 2U);
    const auto& done = dialogs.messages[1];
    EXPECT_EQ(done.icon, Icon::Error);
    EXPECT_TRUE(contains(done.text, "送信が完了しました。\n\n照合に失敗しました（verify failed）。\n"
                                    "読み戻したパラメータが送信したものと異なります：\n"
                                    "変更 1、追加 1、削除 1\n"
                                    "  変更 0010 Speed: 50 → 300\n"))
        << done.text;

    // In English; a read-back that does not complete leaves the result open.
    settings.Language = "English";
    printer.appliesWrites = true;
    // The third transfer, the read-back, fails, so the result is shown as open with an exclamation
    // icon rather than as verified.
    printer.states = {kStateCompleted, kStateCompleted, kStateFailed};
    dialogs = ScriptedDialogs{};
    send(image(toSend));
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[0].caption, "Parameter send check");
    EXPECT_TRUE(contains(dialogs.messages[0].text, "changed 0010 Speed: 300 -> 50"));
    EXPECT_EQ(dialogs.messages[1].icon, Icon::Exclamation);
    EXPECT_EQ(dialogs.messages[1].caption, "Send completed");
    EXPECT_TRUE(contains(dialogs.messages[1].text,
                         "Data send completed.\n\nThe parameters could not be read back"));
}

TEST_F(ParameterSendTest, AFailedBackupReceiveAsksWhetherToSendWithoutOne) {
    printer.holds = image(held);
    // Declined: nothing is sent.
    printer.states = {kStateFailed};
    // The first state makes the backup receive fail; answering No stops before the write, and no
    // backup folder is created.
    dialogs.answers = {Answer::No};
    send(image(toSend));
    EXPECT_EQ(kinds(), (std::vector<std::int32_t>{kKindReadParams}));
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "バックアップ確認");
    EXPECT_EQ(dialogs.messages[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(contains(dialogs.messages[0].text, "バックアップなしで送信しますか？"));
    EXPECT_FALSE(std::filesystem::exists(backups()));

    // Accepted: the confirmation says why no changes show, then the send.
    printer.jobs.clear();
    // Answering yes this time (no answer is queued) sends without a backup, giving three messages:
    // the question, the confirmation and the result.
    printer.states = {kStateFailed};
    dialogs = ScriptedDialogs{};
    send(image(toSend));
    EXPECT_EQ(kinds(), (std::vector<std::int32_t>{kKindReadParams, kKindWriteParams,
                                                  kKindReadParams}));
    ASSERT_EQ(dialogs.messages.size(), 3U);
    EXPECT_EQ(dialogs.messages[1].text,
              "プリンタの現在のパラメータがないため、変更点を表示できません。\n\n"
              "バックアップ： なし\n\nよろしいですか？");
    EXPECT_EQ(dialogs.messages[2].icon, Icon::Information);

    // A receive the user cancelled ends the send without a question.
    printer.jobs.clear();
    // A cancelled backup receive ends the send silently after that single transfer.
    printer.states = {kStateCancelled};
    dialogs = ScriptedDialogs{};
    send(image(toSend));
    EXPECT_EQ(printer.jobs.size(), 1U);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ParameterSendTest, NoChangesAndFilesThatDoNotReadAsParameters) {
    // The same image: "no changes".
    printer.holds = image(held);
    // The held image is sent again, so the confirmation reports no changes and the read-back still
    // verifies.
    settings.Language = "English";
    send(image(held));
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_TRUE(contains(dialogs.messages[0].text,
                         "The parameters to send are the same as the printer's: no changes."));
    EXPECT_TRUE(dialogs.messages[0].text.ends_with("\n\nAre you sure?"));
    EXPECT_TRUE(contains(dialogs.messages[1].text, "Read back and verified"));

    // A file that is no image of the machine type is sent as it is and
    // checked byte for byte.
    settings.Language = "Japanese";
    dialogs = ScriptedDialogs{};
    // These bytes are not an image of the model, so the changes cannot be shown; they are still
    // sent as they are, and the read-back is compared byte for byte.
    const test::Bytes raw = test::asBytes("not an image");
    send(raw);
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_TRUE(contains(dialogs.messages[0].text, "送信するファイルをパラメータとして読めないため"));
    EXPECT_EQ(printer.holds, raw);
    EXPECT_EQ(dialogs.messages[1].icon, Icon::Information);

    // A printer image that does not read: the changes cannot be shown.
    dialogs = ScriptedDialogs{};
    // The printer now holds the raw bytes from the previous send, so its current image cannot be
    // read as parameters.
    send(image(toSend));
    EXPECT_TRUE(contains(dialogs.messages[0].text,
                         "プリンタの現在のパラメータを読めないため、変更点を表示できません：\n"
                         "バイナリデータがありません。"));
}

TEST_F(ParameterSendTest, ManyChangesGoToTheDetails) {
    TParams many;
    // Adds 30 records with ids 0x100 to 0x11D, each with its id's low byte as data. The
    // confirmation lists the first 20, up to 0x113 (data 19), then a count of the 10 left over;
    // the details field holds the full list down to 0x11D (data 29).
    for (std::uint16_t id = 0x100; id < 0x100 + 30; ++id) {
        many.push_back({id, {static_cast<std::uint8_t>(id)}});
    }
    printer.holds = image({});
    send(image(many));
    const auto& confirm = dialogs.messages.at(0);
    EXPECT_TRUE(contains(confirm.text, "  追加 0113: 19\n  …ほか 10 件"));
    EXPECT_FALSE(contains(confirm.text, "追加 0114"));
    EXPECT_TRUE(contains(confirm.details, "追加 011D: 29\n"));
}

TEST_F(ParameterSendTest, NameZeroStopsBeforeAnyTransfer) {
    // A file-name key of "0" stops the send before even the backup receive; the file-name warning
    // is the only message.
    settings.PSFileName = "0";
    printer.holds = image(held);
    send(image(toSend));
    EXPECT_TRUE(printer.jobs.empty());
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "ファイル名確認");
}

} // namespace
} // namespace qel
