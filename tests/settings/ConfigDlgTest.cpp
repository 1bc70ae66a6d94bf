/*
 * Drives the options dialog TConfigDlg through Qt test input. The tests check how it splits the
 * stored IP address into four boxes, refuses bad addresses with a scripted message box, shows its
 * captions in two languages and hands its result back. Fixture plays the main window: it reads a
 * TQELIniFile from a temporary program folder, builds a Comm over a FakeTty folder and selects the
 * stored port. On acceptance it merges Result() into the settings with ApplyOptions. Message boxes
 * go to ScriptedDialogs, whose recorded messages the tests inspect. Only the address boxes and the
 * two buttons can be reached; every other control is filled but disabled.
 */
#include "support/ProgramDir.h"

#include "core/settings/Comm.h"
#include "gui/settings/ConfigDlg.h"
#include "core/settings/QelIniFile.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// A sysfs tty folder with two serial ports that have a driver and one
// virtual console that has none.
class FakeTty {
public:
    // Only ttyS0 and ttyUSB1 get a driver folder, so the port list is /dev/ttyS0 then
    // /dev/ttyUSB1, and tty1 is left out.
    FakeTty() {
        for (const char* port : {"ttyS0", "ttyUSB1"}) {
            std::filesystem::create_directories(dir_.path() / port / "device" / "driver");
        }
        std::filesystem::create_directories(dir_.path() / "tty1");
    }
    [[nodiscard]] std::string path() const { return dir_.path().string(); }

private:
    TempDir dir_;
};

// The main window's objects and an options dialog filled from them; on OK
// the result is merged into the settings and the port list, as the main
// window does.
struct Fixture {
    // The order of steps matters: the port selection needs the settings' Port, and the dialog is
    // built from both.
    explicit Fixture(const std::string& config) : program(config) {
        settings = std::make_unique<TQELIniFile>(program.configPath());
        ports = std::make_unique<Comm>(tty.path());
        // This gives -1 when the stored port is not in the list, as in
        // OkKeepsStoredValuesMissingFromTheLists.
        ports->SelectedIndex = ports->IndexOf(settings->Port);
        dlg = std::make_unique<TConfigDlg>(*settings, *ports, dialogs);
        // This runs only on acceptance, so Cancel, Escape or a refused address leaves the settings
        // and SelectedIndex untouched.
        QObject::connect(dlg.get(), &QDialog::accepted, [this] {
            ApplyOptions(dlg->Result(), *settings);
            ports->SelectedIndex = dlg->Result().SerialPortIndex;
        });
    }

    // Records a non-fatal failure naming the missing object and returns null.
    template <class T> T* get(const char* name) const {
        T* w = dlg->findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) {
            ADD_FAILURE() << "no " << name;
        }
        return w;
    }
    [[nodiscard]] QStringList boxes() const {
        return {get<QLineEdit>("IpEdit1")->text(), get<QLineEdit>("IpEdit2")->text(),
                get<QLineEdit>("IpEdit3")->text(), get<QLineEdit>("IpEdit4")->text()};
    }
    // Types the four fields as a user would and presses OK.
    void typeAndOk(const std::array<const char*, 4>& fields) const {
        // The dialog must be shown for key and mouse events to reach it.
        dlg->show();
        for (int i = 0; i < 4; ++i) {
            auto* edit = get<QLineEdit>(QStringLiteral("IpEdit%1").arg(i + 1).toLatin1().data());
            // Select-all followed by Backspace empties the box, so an empty field leaves it empty
            // and maxLength limits only the newly typed text.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromUtf8(fields[static_cast<std::size_t>(i)]));
        }
        // Button1 is OK.
        QTest::mouseClick(get<QPushButton>("Button1"), Qt::LeftButton);
    }

    // dlg is declared last so it is destroyed first, before the settings and port list it was
    // built from; program comes first because settings is read from its config path.
    ProgramDir program;
    ScriptedDialogs dialogs;
    FakeTty tty;
    std::unique_ptr<TQELIniFile> settings;
    std::unique_ptr<Comm> ports;
    std::unique_ptr<TConfigDlg> dlg;
};

// Builds a Config.ini with the two sections T1 and T2 that the default-type list offers, FileName
// selecting T2, and the given language and address.
std::string configWithAddress(const std::string& address,
                              const std::string& language = "Japanese") {
    return "[InitInfo]\nFileName=T2\nLanguage=" + language + "\nIpAddress=" + address +
           "\n[T1]\nOSLanguageMagic=a\nInitialMark=b\nSystemName=c\n"
           "[T2]\nOSLanguageMagic=d\nInitialMark=e\nSystemName=f\n";
}

struct SplitCase {
    const char* address;
    std::array<const char*, 4> boxes;
    const char* ipText;
};

TEST(ConfigDlg, StoredAddressIsSplitIntoTheBoxes) {
    // Missing parts leave boxes empty and extra parts are dropped; IpText joins the four boxes
    // with dots, so "10.0.5" gives "10.0.5." and "printer" gives "printer...".
    const SplitCase cases[] = {
        {"10.0.0.5", {"10", "0", "0", "5"}, "10.0.0.5"},
        {"10.0.5", {"10", "0", "5", ""}, "10.0.5."},
        {"1.2.3.4.5", {"1", "2", "3", "4"}, "1.2.3.4"},
        {"printer", {"printer", "", "", ""}, "printer..."},
        // A longer field of a hand-edited file is shown whole, never cut.
        {"1921.168.1.5", {"1921", "168", "1", "5"}, "1921.168.1.5"},
    };
    for (const SplitCase& c : cases) {
        Fixture f(configWithAddress(c.address));
        EXPECT_EQ(f.boxes(), QStringList({c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3]}))
            << c.address;
        EXPECT_EQ(f.dlg->IpText, c.ipText) << c.address;
    }
    // Without the key: the default address.
    Fixture f("");
    EXPECT_EQ(f.dlg->IpText, "192.168.1.253");
}

struct CheckCase {
    const char* name;
    std::array<const char*, 4> fields;
    bool accepted;
    const char* message; // expected message text, when refused
};

// Names each case by its name field in test names and failure output.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ConfigDlgCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ConfigDlgCheck, OkChecksTheAddress) {
    const CheckCase& c = GetParam();
    // Starts from a valid stored address, so a refusal shows as that address staying put.
    Fixture f(configWithAddress("192.168.1.253"));
    f.typeAndOk(c.fields);
    if (c.accepted) {
        // On acceptance the boxes, joined with dots, become IpText, the dialog's Result() and,
        // through ApplyOptions, the settings.
        const std::string address =
            std::string(c.fields[0]) + "." + c.fields[1] + "." + c.fields[2] + "." + c.fields[3];
        EXPECT_TRUE(f.dialogs.messages.empty());
        EXPECT_FALSE(f.dlg->isVisible());
        EXPECT_EQ(f.dlg->result(), QDialog::Accepted);
        EXPECT_EQ(f.dlg->IpText, address);
        EXPECT_EQ(f.settings->IpAddress, address);
        EXPECT_EQ(f.dlg->Result().IpAddress, address);
    } else {
        // Exactly one message with an OK button is expected; the dialog stays open for correction.
        ASSERT_EQ(f.dialogs.messages.size(), 1U);
        EXPECT_EQ(f.dialogs.messages[0].text, c.message);
        EXPECT_EQ(f.dialogs.messages[0].caption, "IPアドレス確認");
        EXPECT_EQ(f.dialogs.messages[0].buttons, Buttons::Ok);
        EXPECT_TRUE(f.dlg->isVisible()) << "the dialog stays open";
        EXPECT_EQ(f.dlg->IpText, "192.168.1.253");
        EXPECT_EQ(f.settings->IpAddress, "192.168.1.253");
    }
}

// This is the message under the Japanese setting for a box that is out of range, empty or
// negative; a non-integer box gets its own message naming the text, as the last case shows.
constexpr const char* kCheckAddress = "IPアドレスの設定を確認して下さい";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigDlgCheck,
    ::testing::Values(CheckCase{"Valid", {"10", "0", "0", "5"}, true, nullptr},
                      CheckCase{"AllZero", {"0", "0", "0", "0"}, true, nullptr},
                      CheckCase{"AllMax", {"255", "255", "255", "255"}, true, nullptr},
                      CheckCase{"Above255", {"192", "168", "1", "256"}, false, kCheckAddress},
                      CheckCase{"EmptyBox", {"10", "0", "5", ""}, false, kCheckAddress},
                      CheckCase{"Negative", {"10", "-1", "0", "1"}, false, kCheckAddress},
                      CheckCase{"NotAnInteger",
                                {"10", "0", "1a", "1"},
                                false,
                                "'1a' は有効な整数値ではありません。"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ConfigDlg, RefusedAddressIsAcceptedOnceFilled) {
    Fixture f(configWithAddress("10.0.5"));
    f.dlg->show();
    QTest::mouseClick(f.get<QPushButton>("Button1"), Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages.size(), 1U);
    EXPECT_EQ(f.dialogs.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(f.dlg->isVisible());

    QTest::keyClicks(f.get<QLineEdit>("IpEdit4"), QStringLiteral("7"));
    QTest::mouseClick(f.get<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages.size(), 1U);
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->IpText, "10.0.5.7");
    EXPECT_EQ(f.settings->IpAddress, "10.0.5.7");
}

TEST(ConfigDlg, EnglishMessagesAndUnknownLanguage) {
    // English has its own text; an unknown language falls back to the Japanese one.
    const std::pair<const char*, const char*> cases[] = {
        {"English", "Please check a setup of an IP address."},
        {"Klingon", kCheckAddress}, // never an empty or missing box
    };
    for (const auto& [language, text] : cases) {
        Fixture f(configWithAddress("10.0.5", language));
        f.dlg->show();
        QTest::mouseClick(f.get<QPushButton>("Button1"), Qt::LeftButton);
        ASSERT_EQ(f.dialogs.messages.size(), 1U) << language;
        EXPECT_EQ(f.dialogs.messages[0].text, text);
    }
    Fixture f(configWithAddress("10.0.0.5", "English"));
    // "x" in the second box yields the English form of the not-an-integer message, with the
    // English caption.
    f.typeAndOk({"1", "x", "3", "4"});
    ASSERT_EQ(f.dialogs.messages.size(), 1U);
    EXPECT_EQ(f.dialogs.messages[0].text, "'x' is not a valid integer value.");
    EXPECT_EQ(f.dialogs.messages[0].caption, "IP address check");
}

TEST(ConfigDlg, CancelKeepsTypedTextButNotTheAddress) {
    Fixture f(configWithAddress("10.0.0.5"));
    f.dlg->show();
    auto* edit = f.get<QLineEdit>("IpEdit4");
    edit->selectAll();
    // Replaces the fourth box's "5" with "99" without pressing OK.
    QTest::keyClicks(edit, QStringLiteral("99"));
    // Button2 is Cancel: it rejects, and neither IpText nor the settings take the typed 99.
    QTest::mouseClick(f.get<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->result(), QDialog::Rejected);
    EXPECT_EQ(f.dlg->IpText, "10.0.0.5");
    EXPECT_EQ(f.settings->IpAddress, "10.0.0.5");

    // The next showing starts from what was typed.
    f.dlg->show();
    // The boxes are not refilled from IpText when the dialog is shown again.
    EXPECT_EQ(f.boxes(), QStringList({"10", "0", "0", "99"}));
    // Escape rejects in the same way, again leaving IpText unchanged.
    QTest::keyClick(f.dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->IpText, "10.0.0.5");
}

TEST(ConfigDlg, TypingIsLimitedToThreeCharacters) {
    // "1921" puts four characters in the first box, although typing is limited to three.
    Fixture f(configWithAddress("1921.168.1.5"));
    f.dlg->show();
    auto* first = f.get<QLineEdit>("IpEdit1");
    auto* second = f.get<QLineEdit>("IpEdit2");
    // Only "456" fits; the fourth key is dropped.
    QTest::keyClicks(second, QStringLiteral("4567"));
    EXPECT_EQ(second->text().size(), 3);
    // The whole stored field, shortened by the user, gets the limit back.
    first->setCursorPosition(4);
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClicks(first, QStringLiteral("99"));
    EXPECT_EQ(first->text(), QStringLiteral("192"));
}

TEST(ConfigDlg, CaptionsInBothLanguages) {
    struct Expect {
        const char* object;
        const char* ja;
        const char* en;
    };
    const Expect captions[] = {
        {"GroupBox1", "シリアル通信設定", "Communication setup"},
        {"GroupBox2", "機種ファイル", "Machine type file"},
        {"GroupBox3", "IPアドレス", "IP Address"},
        {"GroupBox4", "ポート番号", "Port"},
        {"GroupBox5", "モード", "Mode"},
        {"Label1", "・ポート", "・Port"},
        {"Label2", "・転送速度", "・Baud Rate"},
        {"Label3", "・パリティ", "・Parity"},
        {"Label4", "・タイムアウト(ms)", "・Time Out"},
        {"Label5", "・デフォルト機種", "・Default Type"},
        {"Label6", "・消去ブロック数", "・Block Number"},
        {"Label7", "．", "．"},
        {"Button1", "OK", "OK"},
        {"Button2", "キャンセル", "Cancel"},
    };
    for (const bool english : {false, true}) {
        // Each language needs its own Config.ini, so each gets a fresh fixture.
        Fixture f(configWithAddress("10.0.0.5", english ? "English" : "Japanese"));
        EXPECT_EQ(f.dlg->windowTitle(),
                  english ? QStringLiteral("Option") : QStringLiteral("オプション"));
        for (const Expect& e : captions) {
            QObject* o = f.dlg->findChild<QObject*>(QString::fromLatin1(e.object));
            ASSERT_NE(o, nullptr) << e.object;
            QString text;
            // Group boxes are read by title, and labels and buttons by text; any other type leaves
            // text empty, so its comparison fails.
            if (auto* g = qobject_cast<QGroupBox*>(o)) {
                text = g->title();
            } else if (auto* l = qobject_cast<QLabel*>(o)) {
                text = l->text();
            } else if (auto* b = qobject_cast<QPushButton*>(o)) {
                text = b->text();
            }
            EXPECT_EQ(text, QString::fromUtf8(english ? e.en : e.ja)) << e.object;
        }
        // The parity names are not translated.
        EXPECT_EQ(f.get<QComboBox>("ComboBox3")->itemText(1), QStringLiteral("奇数パリティ"));
    }
}

TEST(ConfigDlg, LayoutAndUnreachableControls) {
    // Port names the second FakeTty port and every other value appears in its list, so each combo
    // box has a current item.
    Fixture f("[InitInfo]\nFileName=T2\nPort=/dev/ttyUSB1\nBaudRate=38400\nParity=2\n"
              "Timeout=3000\nBlockNum=4\n"
              "[T1]\nOSLanguageMagic=a\nInitialMark=b\nSystemName=c\n"
              "[T2]\nOSLanguageMagic=d\nInitialMark=e\nSystemName=f\n");
    f.dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dlg.get()));
    // The 250 by 106 client area holds only the address group and the two buttons.
    EXPECT_EQ(f.dlg->size(), QSize(250, 106));
    EXPECT_EQ(f.dlg->font().pixelSize(), 12);
    EXPECT_EQ(f.get<QGroupBox>("GroupBox3")->geometry(), QRect(8, 8, 233, 57));
    EXPECT_EQ(f.get<QLineEdit>("IpEdit3")->geometry(), QRect(128, 24, 33, 20));
    EXPECT_EQ(f.get<QLineEdit>("IpEdit1")->maxLength(), 3);
    EXPECT_EQ(f.get<QPushButton>("Button1")->geometry(), QRect(48, 72, 75, 25));
    EXPECT_EQ(f.get<QPushButton>("Button2")->geometry(), QRect(128, 72, 75, 25));
    // Everything else lies outside the client area.
    for (const char* outside : {"GroupBox1", "GroupBox2", "GroupBox4", "GroupBox5"}) {
        // Every other group starts at or below the bottom edge, so none of it can be seen.
        EXPECT_GE(f.get<QGroupBox>(outside)->y(), 106) << outside;
    }

    // Filled from the main window's settings and port list; all disabled.
    auto* ports = f.get<QComboBox>("ComboBox1");
    // The port list holds FakeTty's two ports, with /dev/ttyUSB1 current as stored; ComboBox5
    // lists the two sections T1 and T2.
    EXPECT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(f.get<QComboBox>("ComboBox2")->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(f.get<QComboBox>("ComboBox3")->currentText(), QStringLiteral("偶数パリティ"));
    EXPECT_EQ(f.get<QComboBox>("ComboBox4")->currentText(), QStringLiteral("3000"));
    EXPECT_EQ(f.get<QComboBox>("ComboBox5")->count(), 2);
    EXPECT_EQ(f.get<QComboBox>("ComboBox5")->currentText(), QStringLiteral("T2"));
    EXPECT_EQ(f.get<QComboBox>("ComboBox6")->currentText(), QStringLiteral("4"));
    // Neither the port number nor the mode is in this Config.ini, yet the edit shows 69 and the
    // mode box Octet; the dialog's PortNumber and ModeText hold the same values.
    EXPECT_EQ(f.get<QLineEdit>("PortEdit")->text(), QStringLiteral("69"));
    EXPECT_EQ(f.get<QComboBox>("ModeComboBox")->currentText(), QStringLiteral("Octet"));
    EXPECT_EQ(f.get<QComboBox>("ModeComboBox")->count(), 4);
    for (const char* disabled : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5",
                                 "ComboBox6", "ModeComboBox", "PortEdit"}) {
        EXPECT_FALSE(f.get<QWidget>(disabled)->isEnabled()) << disabled;
    }
    EXPECT_EQ(f.dlg->PortNumber, 69);
    EXPECT_EQ(f.dlg->ModeText, "Octet");
    EXPECT_EQ(f.dlg->ModeComboText(), "Octet");

    // Focus starts in the first address box and tabs through to the buttons.
    QStringList chain;
    QWidget* w = f.get<QWidget>("IpEdit1");
    // Follows the focus chain six stops from IpEdit1, skipping widgets that are disabled or take
    // no focus.
    for (int i = 0; i < 6; ++i) {
        chain << w->objectName();
        w = w->nextInFocusChain();
        while (!w->isEnabled() || w->focusPolicy() == Qt::NoFocus) {
            w = w->nextInFocusChain();
        }
    }
    EXPECT_EQ(chain,
              QStringList({"IpEdit1", "IpEdit2", "IpEdit3", "IpEdit4", "Button1", "Button2"}));

    // OK hands the values back unchanged.
    f.typeAndOk({"10", "1", "2", "3"});
    // The disabled controls hand back exactly what they were filled with, and SelectedIndex
    // becomes 1, the position of /dev/ttyUSB1.
    EXPECT_EQ(f.settings->Port, "/dev/ttyUSB1");
    EXPECT_EQ(f.ports->SelectedIndex, 1);
    EXPECT_EQ(f.settings->BaudRate, 38400);
    EXPECT_EQ(f.settings->Parity, 2);
    EXPECT_EQ(f.settings->Timeout, 3000);
    EXPECT_EQ(f.settings->FileName, "T2");
    EXPECT_EQ(f.settings->BlockNum, "4");
}

TEST(ConfigDlg, OkKeepsStoredValuesMissingFromTheLists) {
    // No value here is in its list: COM1 is not a FakeTty port, the baud rate, parity and others
    // have no matching item, and with no type sections "Gone" has no entry.
    Fixture f("[InitInfo]\nFileName=Gone\nPort=COM1\nBaudRate=115200\nParity=7\n"
              "Timeout=250\nBlockNum=9\n");
    for (const char* box :
         {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "ComboBox6"}) {
        // Each combo box shows no item at all rather than a wrong one.
        EXPECT_EQ(f.get<QComboBox>(box)->currentIndex(), -1) << box;
        EXPECT_TRUE(f.get<QComboBox>(box)->currentText().isEmpty()) << box;
    }
    f.typeAndOk({"10", "1", "2", "3"});
    EXPECT_TRUE(f.dialogs.messages.empty());
    // OK keeps every stored value even though no list held it, and SelectedIndex stays -1.
    EXPECT_EQ(f.ports->SelectedIndex, -1);
    EXPECT_EQ(f.settings->Port, "COM1");
    EXPECT_EQ(f.settings->BaudRate, 115200);
    EXPECT_EQ(f.settings->Parity, 7);
    EXPECT_EQ(f.settings->Timeout, 250);
    EXPECT_EQ(f.settings->FileName, "Gone");
    EXPECT_EQ(f.settings->BlockNum, "9");
}

// The settings are read once and merged once, by their owner: the dialog
// reads no file and writes none; its result reaches Config.ini with the
// owner's one save, which keeps what others wrote meanwhile.
TEST(ConfigDlg, HandsBackItsResultAndWritesNothing) {
    Fixture f(configWithAddress("10.0.0.5"));
    // Changes Config.ini after the settings were read: a leading comment, English as the language
    // and a section T3.
    writeFile(f.program.configPath(),
              "; by hand\n" + configWithAddress("10.0.0.5", "English") + "[T3]\nSystemName=g\n");
    const std::string before = readFile(f.program.configPath());
    f.typeAndOk({"172", "16", "0", "9"});
    // Destroying the dialog must not write the file either.
    f.dlg.reset();
    EXPECT_EQ(readFile(f.program.configPath()), before);
    EXPECT_EQ(f.settings->IpAddress, "172.16.0.9");

    std::string error;
    // Save merges into the file as it is now: the dialog's address goes in, while the hand-written
    // Language, T3 and leading comment stay.
    ASSERT_TRUE(f.settings->Save(&error)) << error;
    const ProfileFile now = f.program.config();
    EXPECT_EQ(now.readString("InitInfo", "IpAddress", ""), "172.16.0.9");
    EXPECT_EQ(now.readString("InitInfo", "Language", ""), "English");
    EXPECT_EQ(now.readString("T3", "SystemName", ""), "g");
    // rfind at position 0 checks that the file still starts with the comment.
    EXPECT_EQ(now.bytes().rfind("; by hand\n", 0), 0U);
}

} // namespace
} // namespace qel::test
