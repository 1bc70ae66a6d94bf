// The five operation buttons of the real main window against a real TFTP
// server (tftpd-hpa) on loopback, with the options dialog's port box set to
// the server's port. Message boxes and file dialogs are answered by script.

#include "support/ImageFixtures.h"
#include "gui/app/MainForm.h"
#include "gui/ops/CommDlg.h"
#include "gui/settings/ConfigDlg.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qel {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::string patterned(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>((i * 7 + i / 512) & 0xff);
    }
    return s;
}

class LanEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TftpdHpa::available()) {
            GTEST_SKIP() << "tftpd-hpa is not installed (scripts/setup.sh installs it)";
        }
        server = std::make_unique<test::TftpdHpa>();
    }

    void start(const std::string& initInfo) {
        test::writeFile(dir.file("Config.ini"),
                        "[InitInfo]\r\nFileName=T\r\nIpAddress=127.0.0.1\r\n" + initInfo +
                            "[T]\r\nOSLanguageMagic=M\r\nInitialMark=I\r\nSystemName=S\r\n");
        test::writeFile(dir.file("T.cfg"), "config:T\r\n");
        form = std::make_unique<TMainForm>(QString::fromStdString(dir.path().string()), &dialogs);
        commDlg = std::make_unique<TCommDlg>(dialogs, form->language(), form.get());
        configDlg = std::make_unique<TConfigDlg>(*form->Settings, *form->CommPorts, dialogs,
                                                 form.get());
        form->setCommDlg(commDlg.get());
        form->setConfigDlg(configDlg.get());
        // Friday, 21 July 2006, 10:28.
        form->LocalTime = [] { return LocalDateTime{2006, 7, 21, 5, 10, 28}; };
        // The user sets the port in the options dialog and confirms; the
        // window takes the dialog's result.
        configDlg->findChild<QLineEdit*>(QStringLiteral("PortEdit"))
            ->setText(QString::number(server->port()));
        test::ModalAnswerer answerer([this](QWidget* modal) {
            if (modal != configDlg.get()) {
                return false;
            }
            configDlg->Button1Click();
            return true;
        });
        form->CommOptionClick();
        ASSERT_EQ(form->Printer().Port, server->port());
        ASSERT_EQ(form->Printer().Host, "127.0.0.1");
    }

    void TearDown() override {
        if (form) {
            form->setCommDlg(nullptr);
            form->setConfigDlg(nullptr);
        }
        configDlg.reset();
        commDlg.reset();
        form.reset();
    }

    void click(const char* button) {
        auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    std::string pick(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(dir.path() / "files");
        const std::string path = (dir.path() / "files" / name).string();
        test::writeFile(path, bytes);
        dialogs.files.push_back(path);
        return path;
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<test::TftpdHpa> server;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TCommDlg> commDlg;
    std::unique_ptr<TConfigDlg> configDlg;
};

TEST_F(LanEndToEnd, SendingButtonsDeliverTheChosenFileUnderTheConfiguredName) {
    const struct {
        const char* button;
        std::string TQELIniFile::*folderKey;
        const char* remote;
        std::size_t size;
    } cases[] = {
        {"FirmIstlButton", &TQELIniFile::FIPass, "engine.jfl", 1024 * 1024 + 3},
        {"SubconIstlButton", &TQELIniFile::SIPass, "miscctl.mfl", 512},
    };
    start("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        dialogs.messages.clear();
        const std::string content = patterned(c.size);
        pick(std::string("chosen-") + c.remote, content);
        click(c.button);
        EXPECT_EQ(commDlg->TransferState(), kStateCompleted);
        EXPECT_EQ(server->get(c.remote), bytesOf(content));
        EXPECT_EQ((*form->Settings).*c.folderKey, (dir.path() / "files").string());
        ASSERT_EQ(dialogs.messages.size(), 2U);
        EXPECT_EQ(dialogs.messages[1].icon, Icon::Information);
    }
}

// The parameter send button: the printer's image kept as a backup first,
// the changes in the confirmation, then the send and the read-back check
// (the server serves what was sent under the same name, as a printer does).
TEST_F(LanEndToEnd, ParameterSendKeepsABackupAndChecksTheReadBack) {
    test::Bytes held = test::imageHead("M", "I", "S", 5);
    test::append(held, test::recordBytes(0x0010, {0x01, 0x2C}));
    held.resize(2048, 0xFF);
    test::Bytes changed = test::imageHead("M", "I", "S", 5);
    test::append(changed, test::recordBytes(0x0010, {0x00, 0x32}));
    changed.resize(2048, 0xFF);
    server->put("*.prm", held, true);
    start("");
    const std::filesystem::path backups = dir.path() / "backups" / "127.0.0.1";

    // Answered Cancel: the backup is there, the printer unchanged.
    pick("send.prm", test::asString(changed));
    dialogs.answers = {Answer::Cancel};
    click("PrmSendButton");
    EXPECT_EQ(server->get("*.prm"), held);
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "パラメータ送信確認");
    EXPECT_NE(dialogs.messages[0].text.find("変更 0010: 300 → 50"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_EQ(form->Settings->PSPass, (dir.path() / "files").string());
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(test::asBytes(test::readFile(kept[0])), held);

    // Answered OK: sent, read back and found as sent.
    dialogs.messages.clear();
    pick("send.prm", test::asString(changed));
    click("PrmSendButton");
    EXPECT_EQ(commDlg->TransferState(), kStateCompleted);
    EXPECT_EQ(server->get("*.prm"), changed);
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[1].icon, Icon::Information);
    EXPECT_NE(dialogs.messages[1].text.find("読み戻して照合しました"), std::string::npos);
    // Two backups now, the first one untouched.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backups),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_EQ(test::asBytes(test::readFile(kept[0])), held);
}

TEST_F(LanEndToEnd, ConfiguredNamesAndCancelledConfirmation) {
    start("FIFileName=custom.bin\r\nFIPass=\r\n");
    pick("fw.jfl", "firmware bytes");
    click("FirmIstlButton");
    EXPECT_EQ(server->get("custom.bin"), bytesOf("firmware bytes"));

    // Cancelled confirmation: the folder is remembered, nothing reaches the printer.
    dialogs.messages.clear();
    std::filesystem::create_directories(dir.path() / "other");
    const std::string other = (dir.path() / "other" / "sub.mfl").string();
    test::writeFile(other, "sub");
    dialogs.files.push_back(other);
    dialogs.answers.push_back(Answer::Cancel);
    click("SubconIstlButton");
    EXPECT_EQ(form->Settings->SIPass, (dir.path() / "other").string());
    EXPECT_FALSE(std::filesystem::exists(server->path("miscctl.mfl")));
}

TEST_F(LanEndToEnd, DateTimeInstallSendsSeventeenBytes) {
    start("");
    EXPECT_EQ(form->Printer().Resend, ResendMode::Fixed); // no Resend key: the fixed waits
    click("DateTimeEntryButton");
    EXPECT_EQ(commDlg->TransferState(), kStateCompleted);
    EXPECT_EQ(server->get("date.tim"), bytesOf("2006/7/21/5/10/28"));
}

TEST_F(LanEndToEnd, ResendKeyMakesTheWindowsTransfersAdaptive) {
    start("Resend=adaptive\r\n");
    EXPECT_EQ(form->Printer().Resend, ResendMode::Adaptive);
    click("DateTimeEntryButton");
    EXPECT_EQ(commDlg->TransferState(), kStateCompleted);
    EXPECT_EQ(server->get("date.tim"), bytesOf("2006/7/21/5/10/28"));
}

std::string machineNameRecord(const std::string& name) {
    std::string r = {'\x00', '\x05', '\x00', '\x0c'};
    std::string data = name;
    data.resize(12, '\0');
    unsigned sum = 0x05 + 0x0c;
    for (char ch : data) {
        sum += static_cast<unsigned char>(ch);
    }
    r[2] = static_cast<char>(sum & 0xff);
    return r + data;
}

TEST_F(LanEndToEnd, ReceiveProposesTheMachineNameAndSavesTheFile) {
    const std::string image = std::string(512, '\xff') + machineNameRecord("ABC") +
                              std::string(300, '\xff');
    server->put("*.prm", bytesOf(image));
    start("Language=English\r\n");
    const std::string target = (dir.path() / "saved" / "ABC.prm").string();
    std::filesystem::create_directories(dir.path() / "saved");
    dialogs.files.push_back(target);
    click("PrmRecvButton");
    ASSERT_EQ(commDlg->TransferState(), kStateCompleted);
    ASSERT_EQ(dialogs.fileRequests.size(), 1U);
    EXPECT_EQ(dialogs.fileRequests[0].request.fileName, "ABC.prm");
    EXPECT_EQ(dialogs.fileRequests[0].request.title, "Save of receive parameter file");
    EXPECT_EQ(test::readFile(target), image);
    EXPECT_EQ(form->Settings->PRPass, (dir.path() / "saved").string());
}

TEST_F(LanEndToEnd, FailedReceiveOffersNoSave) {
    start("PRFileName=missing.prm\r\n");
    click("PrmRecvButton");
    EXPECT_EQ(commDlg->TransferState(), kStateFailed);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    // The server's error reached the user as a communication error.
    ASSERT_GE(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[1].caption, "通信エラー");
}

// The editor's own receive and send, through the same progress dialog and
// exchange: the printer's image shows in the list, and what is sent back is
// the image the editor builds.
TEST_F(LanEndToEnd, EditorReceivesAndSendsTheImage) {
    test::Bytes image = test::imageHead("M", "I", "S", 5);
    test::append(image, test::recordBytes(0x0010, {0x01, 0x2C}));
    test::append(image, test::recordBytes(0x0020, {0x07}));
    image.resize(4096, 0xFF);
    server->put("*.prm", image);
    start("PSFileName=upload.prm\r\n");
    form->ShowEditor();
    auto* recv = form->findChild<QAction*>(QStringLiteral("ParamRecv"));
    auto* send = form->findChild<QAction*>(QStringLiteral("ParamSend"));
    ASSERT_NE(recv, nullptr);
    ASSERT_NE(send, nullptr);

    recv->trigger();
    ASSERT_EQ(commDlg->TransferState(), kStateCompleted);
    auto* list = form->findChild<QTableView*>(QStringLiteral("ListView1"));
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 3).data().toString(), QStringLiteral("012C"));
    EXPECT_EQ(dialogs.messages.back().text, "データ取得が終了しました。");
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("QEL - T_新規.bin"));
    EXPECT_TRUE(send->isEnabled());

    // Erase the first record, then send: the printer gets the rebuilt image.
    list->model()->setData(list->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    form->Editor->editor().EraseTicked();
    send->trigger();
    ASSERT_EQ(commDlg->TransferState(), kStateCompleted);
    test::Bytes expected = test::imageHead("M", "I", "S", 5);
    test::append(expected, test::recordBytes(0x0020, {0x07}));
    expected.resize(4096, 0xFF);
    EXPECT_EQ(server->get("upload.prm"), expected);
    EXPECT_EQ(form->Editor->editor().Image().Image, expected);
    // This server keeps the upload beside the image it serves and does not
    // apply it: the read-back still gives the old image, and the check says so.
    EXPECT_EQ(dialogs.messages.back().icon, Icon::Error);
    EXPECT_TRUE(dialogs.messages.back().text.starts_with(
        "データ送信が終了しました。\n\n照合に失敗しました（verify failed）。"))
        << dialogs.messages.back().text;
    EXPECT_TRUE(form->Editor->editor().Modified());
}

// The editor's send in the window asks as the button does: Cancel leaves the
// printer alone (the backup is kept), OK sends and the read-back matches.
TEST_F(LanEndToEnd, EditorSendAnsweredCancelThenOk) {
    test::Bytes held = test::imageHead("M", "I", "S", 5);
    test::append(held, test::recordBytes(0x0010, {0x01, 0x2C}));
    held.resize(2048, 0xFF);
    server->put("*.prm", held, true);
    test::Bytes mine = test::imageHead("M", "I", "S", 5);
    test::append(mine, test::recordBytes(0x0010, {0x00, 0x32}));
    mine.resize(2048, 0xFF);
    const std::string file = (dir.path() / "T_mine.bin").string();
    test::writeFile(file, test::asString(mine));
    start("");
    form->ShowEditor();
    form->Editor->editor().OpenFile(file);
    auto* send = form->findChild<QAction*>(QStringLiteral("ParamSend"));
    ASSERT_NE(send, nullptr);
    const std::filesystem::path backups = dir.path() / "backups" / "127.0.0.1";
    const auto backupCount = [&] {
        return std::distance(std::filesystem::directory_iterator(backups),
                             std::filesystem::directory_iterator());
    };

    dialogs.messages.clear();
    dialogs.answers = {Answer::Cancel};
    send->trigger();
    EXPECT_EQ(server->get("*.prm"), held);
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].caption, "パラメータ送信");
    EXPECT_EQ(dialogs.messages[0].buttons, Buttons::OkCancel);
    EXPECT_NE(dialogs.messages[0].text.find("変更 1、追加 0、削除 0\n  変更 0010: 300 → 50"),
              std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_EQ(backupCount(), 1);

    dialogs.messages.clear();
    send->trigger(); // OK
    EXPECT_EQ(commDlg->TransferState(), kStateCompleted);
    EXPECT_EQ(server->get("*.prm"), form->Editor->editor().Image().Image);
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[1].caption, "データ送信");
    EXPECT_EQ(dialogs.messages[1].icon, Icon::Information);
    EXPECT_TRUE(dialogs.messages[1].text.starts_with(
        "データ送信が終了しました。\n\n読み戻して照合しました"))
        << dialogs.messages[1].text;
    EXPECT_EQ(backupCount(), 2);
}

// A LAN operation between Open and Save or Send leaves the editor's image
// alone: the operation owns its own transfer data.
TEST_F(LanEndToEnd, LanOperationLeavesTheEditorsImageAlone) {
    test::Bytes image = test::imageHead("M", "I", "S", 5);
    test::append(image, test::recordBytes(0x0010, {0x01, 0x2C}));
    test::append(image, test::recordBytes(0x0020, {0x07}));
    image.resize(2048, 0xFF);
    const std::string file = (dir.path() / "T_site.bin").string();
    test::writeFile(file, test::asString(image));
    start("PSFileName=upload.prm\r\n");
    form->ShowEditor();
    form->Editor->editor().OpenFile(file);
    ASSERT_EQ(form->Editor->editor().List().Size(), 2U);

    // Firmware download from the Tool menu, its file dialog cancelled; then
    // a completed date and time install.
    form->findChild<QAction*>(QStringLiteral("Fwdl1"))->trigger();
    click("DateTimeEntryButton");
    ASSERT_EQ(commDlg->TransferState(), kStateCompleted);

    // Save writes the opened file as it was; Send delivers the same image.
    form->findChild<QAction*>(QStringLiteral("Save1"))->trigger();
    EXPECT_EQ(test::asBytes(test::readFile(file)), image);
    // (The printer has no image to back up: the send goes on without one.)
    form->findChild<QAction*>(QStringLiteral("ParamSend"))->trigger();
    EXPECT_EQ(server->get("upload.prm"), image);
    EXPECT_EQ(form->Editor->editor().List().Size(), 2U);
}

} // namespace
} // namespace qel
