/*
 * Drives the real main window against program folders built for each test and records every
 * message box and file request through scripted dialogs. The tests check captions and fonts for
 * each language setting, the fixed layout, and window geometry restored from and stored to the
 * [Window] section. They also cover the bytes of Config.ini after a run, the start-up messages,
 * the language switch, and the View menu's editor, whose controls are shown or hidden in the same
 * window. The form reads Config.ini when it is built, so each folder is prepared first, and the
 * file is read back only after the form is gone.
 */
#include "support/ProgramDir.h"

#include "gui/app/MainForm.h"
#include "gui/editor/ParamListModel.h"
#include "gui/settings/ConfigDlg.h"
#include "gui/settings/VersionDlg.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTableView>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qel::test {
namespace {

// A valid default machine type, so that start-up shows no message.
constexpr const char* kTypeSection = "[T1]\nOSLanguageMagic=M\nInitialMark=I\nSystemName=S\n";

// Builds a Config.ini text whose InitInfo names T1 as the default machine type. The caller's
// InitInfo lines come next, then the valid T1 section, so any section in `rest` follows both.
std::string configWith(const std::string& initInfoLines, const std::string& rest = "") {
    return "[InitInfo]\nFileName=T1\n" + initInfoLines + kTypeSection + rest;
}

// Finds a named child of the given type. A missing one fails the test, but the null pointer is
// still returned, so callers that need the object guard it with ASSERT_NE.
template <class T> T* child(QObject& parent, const char* name) {
    T* c = parent.findChild<T*>(QString::fromLatin1(name));
    if (c == nullptr) {
        ADD_FAILURE() << "no " << name;
    }
    return c;
}

// The caption of a menu, an action, a button or a label.
QString captionOf(QObject& form, const char* name) {
    // Takes the first child of any type with this name and tries the four captioned kinds in turn.
    // Any other kind, or no object, fails the test and yields an empty text.
    QObject* o = form.findChild<QObject*>(QString::fromLatin1(name));
    if (auto* menu = qobject_cast<QMenu*>(o)) {
        return menu->title();
    }
    if (auto* action = qobject_cast<QAction*>(o)) {
        return action->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(o)) {
        return label->text();
    }
    ADD_FAILURE() << "no captioned control " << name;
    return {};
}

// One expected caption per object name, in Japanese and English, as UTF-8.
struct Caption {
    const char* object;
    const char* ja;
    const char* en;
};

// Entries whose two columns match keep one caption whatever the setting: the language menu with
// its two entries, and the C1 menu with its entries.
const Caption kCaptions[] = {
    {"File1", "ファイル(&F)", "File(&F)"},
    {"New1", "新規作成(&N)", "New(&N)"},
    {"Open1", "開く(&O)...", "Open(&O)"},
    {"Save1", "上書き保存(&O)", "Save(&S)"},
    {"SaveAs1", "名前を付けて保存(&A)...", "SaveAs(&A)"},
    {"Exit1", "終了(&X)", "Exit(&X)"},
    {"Comm1", "通信(&C)", "Comm(&C)"},
    {"ParamRecv", "パラメータ受信(&R)", "Parameter Receive(&R)"},
    {"ParamSend", "パラメータ送信(&T)", "Parameter Send(&T)"},
    {"Tool1", "ツール(&T)", "Tool(&T)"},
    {"Fwdl1", "ファームウェアダウンロード(&D)...", "Firmware Download(&D)"},
    {"Setup1", "設定(&S)", "Setup(&S)"},
    {"Option1", "オプション(&O)...", "Option(&O)"},
    {"Lang1", "Language(&L)", "Language(&L)"},
    {"SetJap", "Japanese(&J)", "Japanese(&J)"},
    {"SetEng", "English(&E)", "English(&E)"},
    {"C1", "通信切替(&C)", "通信切替(&C)"},
    {"CommTypeSerial", "シリアル通信(&S)", "シリアル通信(&S)"},
    {"CommTypeUdp", "UDP/IP通信(&U)", "UDP/IP通信(&U)"},
    {"View1", "表示(&V)", "View(&V)"},
    {"ParamEditor1", "パラメータエディタ(&E)", "Parameter editor(&E)"},
    {"Help1", "ヘルプ(&H)", "Help(&H)"},
    {"Ver1", "バージョン情報(&A)", "Version(&A)"},
    {"Label1", "機種：", "Machine Type："},
    {"Label2", "ID検索：", "ID Search："},
    {"IdSearchButton", "検索", "Search"},
    {"FirmIstlButton", "ファームインストール", "Firmware Install"},
    {"SubconIstlButton", "サブコントローラーインストール", "Sub Controller Install"},
    {"DateTimeEntryButton", "年月日・時刻インストール", "Date && Time Install"},
    {"PrmRecvButton", "パラメータ受信", "Parameter Receive"},
    {"PrmSendButton", "パラメータ送信", "Parameter Send"},
    {"ExitButton", "終了", "Exit"},
};

// The six main buttons in top-to-bottom design order; the layout test pairs them with the tops 8
// to 288.
const char* const kButtons[] = {"FirmIstlButton", "SubconIstlButton", "DateTimeEntryButton",
                                "PrmRecvButton",  "PrmSendButton",    "ExitButton"};

struct LanguageCase {
    const char* name;
    // english tells whether the window must end up English; an unknown language value gives the
    // Japanese captions.
    const char* line; // the InitInfo line, or empty for none
    bool english;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class MainFormLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(MainFormLanguage, CaptionsFontsAndTitles) {
    const LanguageCase& c = GetParam();
    ProgramDir dir(configWith(c.line));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);

    // The window title is the same text in both languages.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KELMO TRQ"));
    for (const Caption& cap : kCaptions) {
        EXPECT_EQ(captionOf(form, cap.object), QString::fromUtf8(c.english ? cap.en : cap.ja))
            << cap.object;
    }
    // Expected column headers, in model column order.
    const char* const jaColumns[] = {"データID", "説明", "サイズ", "データ", "最小値", "最大値"};
    const char* const enColumns[] = {"Data Id", "Explanation", "Size",
                                     "Data",    "Min Value",   "Max Value"};
    auto* list = child<QTableView>(form, "ListView1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(c.english ? enColumns[i] : jaColumns[i]));
    }

    // The "&&" shows as one ampersand on the button.
    auto* dateTime = child<QPushButton>(form, "DateTimeEntryButton");
    ASSERT_NE(dateTime, nullptr);
    // Only the English caption carries the doubled ampersand that stands for a literal one.
    if (c.english) {
        EXPECT_EQ(QString(dateTime->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
                  QStringLiteral("Date & Time Install"));
    }

    // Every main button uses a 17-pixel font whose family follows the language, while the form
    // keeps its 12-pixel Japanese design font in both.
    for (const char* name : kButtons) {
        auto* b = child<QPushButton>(form, name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->font().family(),
                  c.english ? QStringLiteral("Tahoma") : QStringLiteral("ＭＳ Ｐゴシック"))
            << name;
        EXPECT_EQ(b->font().pixelSize(), 17) << name;
    }
    EXPECT_EQ(form.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form.font().pixelSize(), 12);

    // The first and third open-dialog titles are the same text in each language.
    EXPECT_EQ(form.OpenDialog1Title,
              c.english ? "Select of installation file" : "インストールファイルの選択");
    EXPECT_EQ(form.OpenDialog2Title,
              c.english ? "Select of send parameter file" : "送信パラメータファイルの選択");
    EXPECT_EQ(form.OpenDialog3Title,
              c.english ? "Select of installation file" : "インストールファイルの選択");
    EXPECT_EQ(form.SaveDialog1Title,
              c.english ? "Save of receive parameter file" : "受信パラメータファイルの保存");
    // No start-up message for any language value, the unknown one included.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(MainFormLanguage, ButtonCaptionsFitAndHaveGlyphs) {
    const LanguageCase& c = GetParam();
    // Japanese captions are measured with the substitute font that shares the design font's
    // metrics. Without it the width check would measure some other font, so the case is skipped.
    if (!c.english && !QFontDatabase::hasFamily(QStringLiteral("IPAPGothic"))) {
        GTEST_SKIP() << "IPA P Gothic is not installed (scripts/setup.sh installs it)";
    }
    ProgramDir dir(configWith(c.line));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    for (const char* name : kButtons) {
        auto* b = child<QPushButton>(form, name);
        ASSERT_NE(b, nullptr);
        // Glyphs and widths are checked on the text as shown, with && reduced to one &.
        const QString shown = QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (!c.english) {
            // The design font is drawn with the metric-compatible IPA P Gothic.
            EXPECT_EQ(QFontInfo(b->font()).family(), QStringLiteral("IPAPGothic")) << name;
        }
        // A raw font built from the button's own font checks that each shown character has a
        // glyph, so no caption draws as empty boxes.
        const QRawFont raw = QRawFont::fromFont(b->font());
        for (const QChar ch : shown) {
            EXPECT_TRUE(raw.supportsCharacter(ch))
                << name << " lacks U+" << std::hex << static_cast<int>(ch.unicode());
        }
        // At least 8 pixels must be left beside the caption: a 249-pixel button fits text up to
        // 241 pixels wide.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(shown) + 8, b->width())
            << name << " is clipped";
    }
}

// The name lambda gives each case its suffix, e.g.
// MainFormLanguage.CaptionsFontsAndTitles/English.
INSTANTIATE_TEST_SUITE_P(Languages, MainFormLanguage,
                         ::testing::Values(LanguageCase{"NoKey", "", false},
                                           LanguageCase{"Japanese", "Language=Japanese\n", false},
                                           LanguageCase{"Unknown", "Language=French\n", false},
                                           LanguageCase{"English", "Language=English\n", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MainForm, LayoutOfTheVisibleAndHiddenControls) {
    // Top=-1 asks for a centred window.
    ProgramDir dir(configWith("Top=-1\n"));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    form.show();
    // Visibility, cursor and focus-chain checks need the window actually mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The client area keeps the 840 x 522 design size.
    EXPECT_EQ(form.centralWidget()->size(), QSize(840, 522));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes make the border fixed; minimise is offered but not maximise.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed border";
    EXPECT_FALSE(form.windowIcon().isNull());

    // The tops step by 56 pixels, a 49-pixel button plus a 7-pixel gap, from 8 down to 288.
    const int tops[] = {8, 64, 120, 176, 232, 288};
    for (int i = 0; i < 6; ++i) {
        auto* b = child<QPushButton>(form, kButtons[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), QRect(8, tops[i], 249, 49)) << kButtons[i];
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor) << kButtons[i];
        EXPECT_TRUE(b->isVisible()) << kButtons[i];
    }

    // Tab order: the date and time button comes last.
    const char* const tabOrder[] = {"FirmIstlButton", "SubconIstlButton", "PrmRecvButton",
                                    "PrmSendButton",  "ExitButton",       "DateTimeEntryButton"};
    QStringList chain;
    QWidget* w = child<QWidget>(form, "FirmIstlButton");
    // Walks the focus chain from the first button, keeping only buttons placed directly on the
    // client area. The chain loops back on itself, so the 200-step and six-name limits end the
    // walk.
    for (int steps = 0; w != nullptr && steps < 200 && chain.size() < 6; ++steps) {
        if (qobject_cast<QPushButton*>(w) != nullptr && w->parentWidget() == form.centralWidget()) {
            chain << w->objectName();
        }
        w = w->nextInFocusChain();
    }
    QStringList expected;
    for (const char* n : tabOrder) {
        expected << QString::fromLatin1(n);
    }
    EXPECT_EQ(chain, expected);

    // The visible menus, the View menu between Setup and Help, with their
    // icons; the editor's menus hidden.
    QStringList shownMenus;
    // Only menu-bar entries that are visible count, each named by the menu behind it.
    for (QAction* a : form.menuBar()->actions()) {
        if (a->isVisible()) {
            shownMenus << a->menu()->objectName();
        }
    }
    // View sits between Setup and Help; the editor's menus exist but stay hidden until it is
    // shown.
    EXPECT_EQ(shownMenus, QStringList({"Setup1", "View1", "Help1"}));
    EXPECT_TRUE(child<QAction>(form, "ParamEditor1")->isCheckable());
    EXPECT_FALSE(child<QAction>(form, "ParamEditor1")->isChecked());
    for (const char* hidden : {"File1", "Comm1", "Tool1", "C1"}) {
        EXPECT_FALSE(child<QMenu>(form, hidden)->menuAction()->isVisible()) << hidden;
    }
    EXPECT_FALSE(child<QAction>(form, "Option1")->icon().isNull());
    EXPECT_FALSE(child<QMenu>(form, "Lang1")->menuAction()->icon().isNull());
    EXPECT_FALSE(child<QAction>(form, "Ver1")->icon().isNull());
    EXPECT_TRUE(child<QAction>(form, "GoFWDwnLd")->isVisible());

    // The editor's controls exist but stay hidden.
    for (const char* hidden : {"ToolBar1", "StatusBar1", "ListView1", "ComboBox1", "SearchEdit"}) {
        auto* h = child<QWidget>(form, hidden);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->isVisible()) << hidden;
    }
    EXPECT_EQ(child<QLineEdit>(form, "SearchEdit")->maxLength(), 4);
    // The first three status panels have fixed widths; the last one only has a minimum and
    // stretches to the end of the bar.
    const int panelWidths[] = {200, 200, 200, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = child<QLabel>(form, QStringLiteral("StatusPanel%1").arg(i).toLatin1().data());
        ASSERT_NE(panel, nullptr);
        if (i < 3) {
            EXPECT_EQ(panel->width(), panelWidths[i]);
        } else {
            EXPECT_EQ(panel->minimumWidth(), panelWidths[i]); // stretches to the end
        }
        EXPECT_EQ(panel->parentWidget(), child<QStatusBar>(form, "StatusBar1"));
    }
    // The design widths, widened where a caption needs more.
    const int columnWidths[] = {64, 256, 50, 160, 50, 50};
    // Each column takes the larger of its design width and the editor's minimum for that caption;
    // a 50-pixel design column whose caption needs 64 shows at 64.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(child<QTableView>(form, "ListView1")->columnWidth(i),
                  std::max(columnWidths[i],
                           form.Editor->MinimumColumnWidths()[static_cast<std::size_t>(i)]))
            << i;
    }

    // The editor starts on comm type 0, and the port list object exists from the start.
    EXPECT_EQ(form.Editor->editor().CommType(), 0);
    ASSERT_NE(form.CommPorts, nullptr);
}

// --- geometry ---------------------------------------------------------------

struct GeometryCase {
    // name is both the test suffix and the printed form of the case.
    const char* name;
    const char* window; // the [Window] section's lines
    int left, top;      // -1: centred on the screen
    int width, height;  // -1: design size
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class MainFormGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(MainFormGeometry, RestoredFromConfig) {
    const GeometryCase& c = GetParam();
    ProgramDir dir(configWith("", std::string("[Window]\n") + c.window));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);

    // The design height adds the menu bar to the 522-pixel client area.
    const QSize design(840, 522 + form.menuBar()->sizeHint().height());
    const int w = c.width != -1 ? c.width : design.width();
    const int h = c.height != -1 ? c.height : design.height();
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring splits the free space in two, never past the desktop's edge: on an 800-pixel-wide
    // desktop, a 500-pixel window starts at 150 and a 1000-pixel one at 0.
    const int x = c.left != -1 ? c.left : desk.x() + std::max(0, (desk.width() - w) / 2);
    const int y = c.top != -1 ? c.top : desk.y() + std::max(0, (desk.height() - h) / 2);

    // Before the window is shown its frame is not known: the stored
    // rectangle is the window's own.
    EXPECT_EQ(form.geometry(), QRect(x, y, w, h));
    // Showing adds the frame, and the stored left and top then belong to the frame's corner.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Shown, the stored rectangle is the frame's; a size not stored stays
    // the design's window size.
    const QRect frame = form.frameGeometry();
    // The frame margins are what separates the window's size from the frame's.
    const QSize margins = frame.size() - form.geometry().size();
    ASSERT_GT(margins.width(), 0) << "the platform shows no frame";
    EXPECT_EQ(frame.topLeft(), QPoint(x, y));
    // A stored width is the frame's, so the frame matches it exactly; a design width is the
    // window's, so the frame adds the margins.
    EXPECT_EQ(frame.width(), c.width != -1 ? w : w + margins.width());
    EXPECT_EQ(frame.height(), c.height != -1 ? h : h + margins.height());
}

// A non-integer Top falls back to centring as -1 does, and a missing Height keeps the design. A
// Top of -3 is clamped to 0. A rectangle wholly off the desktop is centred but keeps its stored
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormGeometry,
    ::testing::Values(
        GeometryCase{"NoWindowKeys", "", -1, -1, -1, -1},
        GeometryCase{"AllStored", "Top=100\nLeft=50\nWidth=600\nHeight=400\n", 50, 100, 600, 400},
        GeometryCase{"CentredWithStoredSize", "Top=-1\nLeft=-1\nWidth=500\nHeight=300\n", -1, -1,
                     500, 300},
        GeometryCase{"OnlyTopStored", "Top=120\nLeft=-1\nWidth=-1\nHeight=-1\n", -1, 120, -1, -1},
        GeometryCase{"UnusableSizeKeepsDesign", "Top=10\nLeft=20\nWidth=0\nHeight=-5\n", 20, 10, -1,
                     -1},
        GeometryCase{"NonIntegerKeepsDesign", "Top=abc\nLeft=20\nWidth=x\n", 20, -1, -1, -1},
        // The title bar comes back onto the desktop; a rectangle wholly off
        // it is centred.
        GeometryCase{"TitleBarAboveTheDesktopComesDown", "Top=-3\nLeft=20\nWidth=600\nHeight=400\n",
                     20, 0, 600, 400},
        GeometryCase{"OffTheDesktopIsCentred", "Top=3000\nLeft=5000\nWidth=600\nHeight=400\n", -1,
                     -1, 600, 400}),
    [](const auto& p) { return std::string(p.param.name); });

// State 0, 1 and 2 become normal, minimised and maximised before the window is ever shown.
TEST(MainForm, StoredStateIsApplied) {
    const std::pair<const char*, Qt::WindowState> cases[] = {
        {"State=0\n", Qt::WindowNoState},
        {"State=1\n", Qt::WindowMinimized},
        {"State=2\n", Qt::WindowMaximized},
    };
    for (const auto& [line, state] : cases) {
        ProgramDir dir(configWith("", std::string("[Window]\n") + line));
        ScriptedDialogs dialogs;
        TMainForm form(dir.path(), &dialogs);
        EXPECT_EQ(form.windowState(), Qt::WindowStates(state)) << line;
    }
}

struct CloseCase {
    const char* name;
    int state; // what the window is when closed: 0 normal, 1 minimised, 2 maximised
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class MainFormClose : public ::testing::TestWithParam<CloseCase> {};

// The stored rectangle opens the window at 50, 100 with a 600 x 400 frame, then the test moves it.
TEST_P(MainFormClose, StoresTheRestoredRectangle) {
    const CloseCase& c = GetParam();
    ProgramDir dir(configWith("", "[Window]\nTop=100\nLeft=50\nWidth=600\nHeight=400\n"));
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>(dir.path(), &dialogs);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The user moved the window before minimising or maximising it.
    form->move(70, 90);
    // Processes the move before the state changes, so the moved position is the one expected in
    // the file.
    QCoreApplication::processEvents();
    const QRect frame = form->frameGeometry();
    ASSERT_GT(frame.width(), form->width()) << "the platform shows no frame";
    // Minimising or maximising after the move must not change the stored rectangle, only State.
    if (c.state == 1) {
        form->showMinimized();
    } else if (c.state == 2) {
        form->showMaximized();
    }
    QCoreApplication::processEvents();
    form->close();
    // Config.ini is read only once the form is destroyed.
    form.reset();

    // The frame's rectangle, as stored before.
    const ProfileFile ini = dir.config();
    // The position comes from the move, the size from the stored 600 x 400 frame, and State from
    // the state at closing.
    EXPECT_EQ(ini.readInt("Window", "Top", -99), 90);
    EXPECT_EQ(ini.readInt("Window", "Left", -99), 70);
    EXPECT_EQ(ini.readInt("Window", "Width", -99), 600);
    EXPECT_EQ(ini.readInt("Window", "Height", -99), 400);
    EXPECT_EQ(ini.readInt("Window", "State", -99), c.state);
    EXPECT_TRUE(dialogs.messages.empty());

    // The next start opens at the same place.
    TMainForm again(dir.path(), &dialogs);
    // Before showing, the stored rectangle is the window's own, so geometry() equals it.
    EXPECT_EQ(again.geometry(), QRect(70, 90, 600, 400));
}

TEST(MainForm, MaximisedThroughoutKeepsTheStoredRectangle) {
    // Started maximised and closed so: the window never had its normal
    // size, and the stored one is kept as it was, frame included.
    ProgramDir dir(
        configWith("", "[Window]\nTop=100\nLeft=50\nWidth=600\nHeight=400\nState=2\n"));
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>(dir.path(), &dialogs);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    // The window has no normal rectangle of its own, and the frame check confirms the platform
    // draws one.
    ASSERT_TRUE(form->isMaximized());
    ASSERT_NE(form->frameGeometry(), form->geometry()) << "the platform shows no frame";
    form->close();
    form.reset();

    const ProfileFile ini = dir.config();
    // All five values come back as they were, not taken from the maximised frame.
    EXPECT_EQ(ini.readInt("Window", "Top", -99), 100);
    EXPECT_EQ(ini.readInt("Window", "Left", -99), 50);
    EXPECT_EQ(ini.readInt("Window", "Width", -99), 600);
    EXPECT_EQ(ini.readInt("Window", "Height", -99), 400);
    EXPECT_EQ(ini.readInt("Window", "State", -99), 2);
}

INSTANTIATE_TEST_SUITE_P(States, MainFormClose,
                         ::testing::Values(CloseCase{"Normal", 0}, CloseCase{"Minimised", 1},
                                           CloseCase{"Maximised", 2}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Config.ini as the user sees it -----------------------------------------

std::vector<std::string> sectionLines(const std::string& bytes, const std::string& header) {
    std::vector<std::string> lines;
    // The file is written with CRLF line ends, so the header is matched together with its own
    // CRLF; a missing section gives no lines.
    const std::size_t start = bytes.find(header + "\r\n");
    if (start == std::string::npos) {
        return lines;
    }
    std::size_t pos = start + header.size() + 2;
    // Collects lines until one opens the next section with '['.
    while (pos < bytes.size() && bytes[pos] != '[') {
        const std::size_t end = bytes.find("\r\n", pos);
        lines.push_back(bytes.substr(pos, end - pos));
        // A last line without CRLF is taken whole, since substr with npos runs to the end.
        if (end == std::string::npos) {
            break;
        }
        pos = end + 2;
    }
    return lines;
}

TEST(MainForm, ConfigRoundTripThroughTheWindow) {
    const std::string typeBlock = "[機種A]\nOSLanguageMagic=M\nInitialMark=I\nSystemName=S\n"
                                  "Extra=an unknown key stays\n";
    // The file mixes cp932 text, a comment line and an unknown key, all of which must survive the
    // window's save.
    ProgramDir dir("[InitInfo]\nFileName=機種A\nSetPassword=abc\n; ～ a comment ①\n"
                   "Language=Japanese\n" +
                   typeBlock + "[Window]\nTop=100\nLeft=50\n");
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>(dir.path(), &dialogs);
    // The stored height is this design window height plus the frame.
    const int designHeight = 522 + form->menuBar()->sizeHint().height();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The frame's size is stored: the design's window size and the frame.
    const QSize frame = form->frameGeometry().size() - form->size();
    form->close();
    form.reset();
    EXPECT_TRUE(dialogs.messages.empty());

    const std::string bytes = dir.configBytes();
    // The SetPassword key is removed from the saved file.
    EXPECT_EQ(bytes.find("SetPassword"), std::string::npos);
    // The machine-type section is byte for byte what it was.
    std::string typeBlockCrlf = cp932(typeBlock);
    // Turns each LF into CRLF. After an insert the LF sits one place on, hence the step of 2: a LF
    // b LF becomes a CR LF b CR LF.
    for (std::size_t p = 0; (p = typeBlockCrlf.find('\n', p)) != std::string::npos; p += 2) {
        typeBlockCrlf.insert(p, "\r");
    }
    // The expected block is converted the same way as the file, so the comparison is byte for
    // byte.
    EXPECT_NE(bytes.find(typeBlockCrlf), std::string::npos) << bytes;

    // Existing lines keep their places; missing keys follow in table order.
    const std::vector<std::string> initInfo = {
        cp932("FileName=機種A"),
        cp932("; ～ a comment ①"),
        "Language=Japanese",
        "Secret=xz|",
        "Port=COM1",
        "BaudRate=57600",
        "Parity=0",
        "Timeout=1000",
        "BlockNum=1",
        "IpAddress=192.168.1.253",
        "FIFileName=engine.jfl",
        "FIPass=",
        "SIFileName=miscctl.mfl",
        "SIPass=",
        "PRFileName=*.prm",
        "PRPass=",
        "PSFileName=*.prm",
        "PSPass=",
    };
    // Existing lines keep their places, the comment included, and the keys the file lacked follow
    // with their defaults.
    EXPECT_EQ(sectionLines(bytes, "[InitInfo]"), initInfo);
    // ColSize, SortState and ColumnToSort are written with their defaults even though the editor
    // was never shown.
    const std::vector<std::string> window = {
        "Top=100", "Left=50",  "Width=" + std::to_string(840 + frame.width()),
        "Height=" + std::to_string(designHeight + frame.height()),
        "State=0", "ColSize=64,256,50,160,50,50", "SortState=2", "ColumnToSort=0",
    };
    EXPECT_EQ(sectionLines(bytes, "[Window]"), window);
}

// A definition file without its model line is reported once at start. The window still opens, and
// the editor holds no definitions.
TEST(MainForm, UnloadableDefinitionFileIsReportedAndTheWindowStillOpens) {
    ProgramDir dir("[InitInfo]\nFileName=T1\n");
    test::writeFile(dir.dir().file("T1.cfg"), "no model line\r\n");
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].text, "機種名が見つかりません");
    EXPECT_EQ(dialogs.messages[0].caption, "ファイルオープンエラー");
    EXPECT_EQ(form.Editor->editor().Definitions(), nullptr);
}

TEST(MainForm, DefaultMachineTypeDefinitionsAndEditorStateLoadAtStart) {
    ProgramDir dir("[InitInfo]\nFileName=T1\n[Window]\nSortState=1\nColumnToSort=2\n"
                   "ColSize=70,200,40,100,30,30\n" + std::string(kTypeSection));
    // The definition file names model T1 and holds one definition line.
    test::writeFile(dir.dir().file("T1.cfg"), "config:T1\r\n0x10,,2,Speed,0,100\r\n");
    ScriptedDialogs dialogs;
    {
        TMainForm form(dir.path(), &dialogs);
        EXPECT_TRUE(dialogs.messages.empty());
        const TQELFormatData* definitions = form.Editor->editor().Definitions();
        ASSERT_NE(definitions, nullptr);
        EXPECT_EQ(definitions->ModelName, "T1");
        ASSERT_EQ(definitions->Definitions.size(), 1U);
        // The sort state and column come from [Window] before the list is ever shown.
        EXPECT_EQ(form.Editor->editor().List().SortState(), 1);
        EXPECT_EQ(form.Editor->editor().List().ColumnToSort(), 2);
        auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
        ASSERT_NE(panel, nullptr);
        // Panel 2 names the sort column (index 2) and the order that SortState 1 stands for.
        EXPECT_EQ(panel->text(), QStringLiteral("サイズ： 降順"));
        form.close();
    }
    const ProfileFile ini(dir.configPath());
    // The values read at start are written back unchanged at exit.
    EXPECT_EQ(ini.readString("Window", "ColSize", ""), "70,200,40,100,30,30");
    EXPECT_EQ(ini.readInt("Window", "SortState", -1), 1);
}

TEST(MainForm, MissingDefaultMachineTypeIsReportedOnce) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 1},                                  // no Config.ini at all
        {"[InitInfo]\nLanguage=English\n", 1},    // the message is Japanese in both
        {"[InitInfo]\nFileName=\n", 1},           // empty value
        {"[InitInfo]\nFileName=NoSuchType\n", 0}, // a name with its definition file
    };
    for (const auto& [config, count] : cases) {
        ProgramDir dir;
        // The first case gets no Config.ini at all.
        if (*config != '\0') {
            dir.writeConfig(config);
        }
        ScriptedDialogs dialogs;
        TMainForm form(dir.path(), &dialogs);
        ASSERT_EQ(dialogs.messages.size(), count) << config;
        // The message is the same Japanese text whatever the Language key says.
        if (count == 1) {
            const auto& m = dialogs.messages.front();
            EXPECT_EQ(m.text,
                      "デフォルト機種名が確認できませんでした。Config.ini を確認して下さい\n"
                      "このままでは一部の機能が使用できない可能性があります");
            EXPECT_EQ(m.caption, "初期設定ファイル確認");
            EXPECT_EQ(m.buttons, Buttons::Ok);
            EXPECT_EQ(m.icon, Icon::Error);
        }
        // The LAN operations stay usable.
        EXPECT_TRUE(child<QPushButton>(form, "FirmIstlButton")->isEnabled());
    }
}

TEST(MainForm, InvalidMachineTypeSectionIsWarnedThroughTheDialogs) {
    ProgramDir dir(configWith("", "[Broken]\nOSLanguageMagic=M\nInitialMark=I\n"));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    ASSERT_EQ(dialogs.messages.size(), 1U);
    // The Broken section lacks SystemName, so it draws one warning and stays out of the
    // machine-type list.
    EXPECT_EQ(dialogs.messages[0].text, "機種セクション[Broken]が正しくありません。\n");
    EXPECT_EQ(form.Settings->TypeNames, std::vector<std::string>{"T1"});
}

// --- failed save at exit ----------------------------------------------------

TEST(MainForm, FailedSaveAtExitIsReported) {
    // A read-only Config.ini in a read-only folder: neither replaced nor
    // rewritten in place (a writable file there is rewritten in place).
    enum class Cause { ReadOnlyFileAndFolder, FolderRemoved };
    for (const Cause cause : {Cause::ReadOnlyFileAndFolder, Cause::FolderRemoved}) {
        if (cause == Cause::ReadOnlyFileAndFolder && geteuid() == 0) {
            continue; // permissions do not stop the superuser
        }
        TempDir outer;
        const std::filesystem::path program = outer.path() / "program";
        std::filesystem::create_directory(program);
        writeFile((program / "Config.ini").string(), cp932(configWith("Language=English\n")));
        writeFile((program / "T1.cfg").string(), "config:T1\r\n");
        ScriptedDialogs dialogs;
        auto form = std::make_unique<TMainForm>(QString::fromStdString(program.string()), &dialogs);
        form->show();
        form->close();
        // The folder is made unwritable after close but before the form is destroyed, and exactly
        // one failure message is expected from that point.
        if (cause == Cause::ReadOnlyFileAndFolder) {
            std::filesystem::permissions(program / "Config.ini", std::filesystem::perms::owner_read);
            std::filesystem::permissions(program, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
        } else {
            // With the whole folder gone, the save has nowhere to write.
            std::filesystem::remove_all(program);
        }
        form.reset();
        // Restores write access so the temporary folder can be removed; the error_code overload
        // keeps the removed-folder case from throwing.
        std::error_code ec;
        std::filesystem::permissions(program, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);

        // The box names the failure and the full Config.ini path, in English as the setting asks.
        ASSERT_EQ(dialogs.messages.size(), 1U);
        const auto& m = dialogs.messages[0];
        EXPECT_NE(m.text.find("The settings could not be saved to Config.ini."), std::string::npos)
            << m.text;
        EXPECT_NE(m.text.find((program / "Config.ini").string()), std::string::npos) << m.text;
        EXPECT_EQ(m.caption, "Settings save error");
        EXPECT_EQ(m.icon, Icon::Error);
    }
}

// --- language switch --------------------------------------------------------

constexpr const char* kToEnglishEn =
    "The language will be set as English after restarting the application.";
constexpr const char* kToEnglishJa =
    "言語を英語に設定します。\nアプリケーション終了後、再起動すると反映されます。";
constexpr const char* kToJapaneseEn =
    "The language will be set as Japanese after restarting the application.";
constexpr const char* kToJapaneseJa =
    "言語を日本語に設定します。\nアプリケーション終了後、再起動すると反映されます。";

struct SwitchCase {
    const char* name;
    // current is the starting Language value, toEnglish picks the menu entry, answer is the
    // scripted reply, and after is the Language setting expected afterwards.
    const char* current;
    bool toEnglish;
    Answer answer;
    std::string text;
    const char* caption;
    const char* after;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class MainFormLanguageSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MainFormLanguageSwitch, AsksAndStoresOnlyTheSetting) {
    const SwitchCase& c = GetParam();
    ProgramDir dir(configWith(std::string("Language=") + c.current + "\n"));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    const QString captionBefore = child<QPushButton>(form, "FirmIstlButton")->text();
    // The answer is queued before the trigger, because the box is asked while the action runs.
    dialogs.answers.push_back(c.answer);

    if (c.toEnglish) {
        child<QAction>(form, "SetEng")->trigger();
    } else {
        child<QAction>(form, "SetJap")->trigger();
    }

    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].text, c.text);
    EXPECT_EQ(dialogs.messages[0].caption, c.caption);
    EXPECT_EQ(dialogs.messages[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(dialogs.messages[0].icon, Icon::Exclamation);
    // Only OK changes the setting, and captions already shown keep their language until the next
    // start.
    EXPECT_EQ(form.Settings->Language, c.after);
    // Captions change only at the next start.
    EXPECT_EQ(child<QPushButton>(form, "FirmIstlButton")->text(), captionBefore);
}

// Both paragraphs are separated by a blank line. In these cases the paragraph in the language
// other than the current setting comes first, with a caption in that language.
const std::string kEnJa = std::string(kToEnglishEn) + "\n\n" + kToEnglishJa;
const std::string kJaEnToJapanese = std::string(kToJapaneseJa) + "\n\n" + kToJapaneseEn;
const std::string kEnJaToJapanese = std::string(kToJapaneseEn) + "\n\n" + kToJapaneseJa;

// Choosing the current language still asks, and French leads with English just as Japanese does.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormLanguageSwitch,
    ::testing::Values(SwitchCase{"JapaneseToEnglishOk", "Japanese", true, Answer::Ok, kEnJa,
                                 "Language check", "English"},
                      SwitchCase{"JapaneseToEnglishCancel", "Japanese", true, Answer::Cancel, kEnJa,
                                 "Language check", "Japanese"},
                      SwitchCase{"EnglishToJapaneseOk", "English", false, Answer::Ok,
                                 kJaEnToJapanese, "言語設定確認", "Japanese"},
                      SwitchCase{"EnglishToJapaneseCancel", "English", false, Answer::Cancel,
                                 kJaEnToJapanese, "言語設定確認", "English"},
                      SwitchCase{"SameLanguageAsksToo", "Japanese", false, Answer::Ok,
                                 kEnJaToJapanese, "Language check", "Japanese"},
                      SwitchCase{"UnknownCountsAsJapanese", "French", true, Answer::Ok, kEnJa,
                                 "Language check", "English"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MainForm, LanguageSwitchWithTheRealBoxReachesConfigAtExit) {
    ProgramDir dir(configWith("Language=Japanese\n"));
    // No scripted dialogs, so the real message box appears and the modal answerer presses its
    // buttons.
    auto form = std::make_unique<TMainForm>(dir.path());
    form->show();

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString answer = QStringLiteral("Cancel");
    // Records the box's text, title and icon, then presses the button captioned with the current
    // `answer`. Modals that are not message boxes are left alone.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            return false;
        }
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        return clickButton(box, answer);
    });

    child<QAction>(*form, "SetEng")->trigger();
    // Each trigger opens exactly one box.
    EXPECT_EQ(answerer.handled(), 1);
    EXPECT_EQ(text, QString::fromStdString(kEnJa));
    // The real box's title may carry more than the caption, so only containment is checked.
    EXPECT_TRUE(title.contains(QStringLiteral("Language check"))) << title.toStdString();
    // The scripted Exclamation icon appears as the warning icon on the real box.
    EXPECT_EQ(icon, QMessageBox::Warning);
    // Cancel leaves the setting as it was.
    EXPECT_EQ(form->Settings->Language, "Japanese");

    answer = QStringLiteral("OK");
    child<QAction>(*form, "SetEng")->trigger();
    EXPECT_EQ(answerer.handled(), 2);
    EXPECT_EQ(form->Settings->Language, "English");

    form->close();
    form.reset();
    // The English setting reaches Config.ini only at exit.
    EXPECT_EQ(dir.config().readString("InitInfo", "Language", ""), "English");
}

// --- the editor from the View menu -------------------------------------------

bool editorControlsShown(TMainForm& form) {
    // True only when all three editor widgets and all four editor menus are visible.
    bool shown = true;
    for (const char* name : {"ToolBar1", "ListView1", "StatusBar1"}) {
        shown = shown && child<QWidget>(form, name)->isVisible();
    }
    for (const char* name : {"File1", "Edit1", "Comm1", "Tool1"}) {
        shown = shown && child<QMenu>(form, name)->menuAction()->isVisible();
    }
    return shown;
}

// True only when each of these controls is hidden, the C1 menu included.
bool editorControlsHidden(TMainForm& form) {
    bool hidden = true;
    for (const char* name : {"ToolBar1", "ListView1", "StatusBar1"}) {
        hidden = hidden && !child<QWidget>(form, name)->isVisible();
    }
    for (const char* name : {"File1", "Edit1", "Comm1", "Tool1", "C1"}) {
        hidden = hidden && !child<QMenu>(form, name)->menuAction()->isVisible();
    }
    return hidden;
}

// View > Parameter editor shows the editor in the running window and hides
// it again; the choice is kept in Config.ini for the next start.
TEST(MainForm, ViewMenuShowsAndHidesTheEditorAndKeepsTheChoice) {
    ProgramDir dir(configWith("", "[Window]\nTop=20\nLeft=30\n"));
    ScriptedDialogs dialogs;
    {
        TMainForm form(dir.path(), &dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The plain window's size, to which hiding the editor must return exactly.
        const QSize plain = form.size();
        QAction* entry = child<QAction>(form, "ParamEditor1");

        entry->trigger();
        EXPECT_TRUE(entry->isChecked());
        EXPECT_TRUE(form.EditorShown());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(editorControlsShown(form));
        // The choice is held in the settings at once and written at exit.
        EXPECT_TRUE(form.Settings->ShowEditor);
        // Resizable now, and grown to show every column beside the buttons.
        EXPECT_NE(form.minimumSize(), form.maximumSize());
        EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        auto* list = child<QTableView>(form, "ListView1");
        // Processes the resize so the list's viewport has its new width before it is measured.
        QApplication::processEvents();
        // (as far as the screen allows: the test platform's is 800 x 600)
        const QSize desk = form.screen()->availableGeometry().size();
        // Either the viewport is wide enough for every column, or the window already spans the
        // desktop.
        EXPECT_TRUE(list->viewport()->width() >= form.Editor->ListContentWidth() ||
                    form.width() >= desk.width())
            << list->viewport()->width() << " for " << form.Editor->ListContentWidth();
        EXPECT_TRUE(form.centralWidget()->height() >= 522 || form.height() >= desk.height());
        // Showing the editor makes the window taller than the plain one.
        EXPECT_GT(form.height(), plain.height());

        entry->trigger();
        EXPECT_FALSE(entry->isChecked());
        EXPECT_FALSE(form.EditorShown());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(editorControlsHidden(form));
        EXPECT_FALSE(form.Settings->ShowEditor);
        // Hiding restores the exact plain size, the fixed border and the design client area.
        EXPECT_EQ(form.size(), plain);
        EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed border again";
        EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(form.centralWidget()->size(), QSize(840, 522));

        entry->trigger(); // left on for the next start
        form.close();
    }
    // The last toggle before closing turned the editor on, so the file holds 1.
    EXPECT_EQ(dir.config().readInt("Window", "ShowEditor", -1), 1);
    EXPECT_TRUE(dialogs.messages.empty());

    // The next start shows the editor; turned off, the key says so.
    {
        TMainForm form(dir.path(), &dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.EditorShown());
        EXPECT_TRUE(editorControlsShown(form));
        EXPECT_TRUE(child<QAction>(form, "ParamEditor1")->isChecked());
        child<QAction>(form, "ParamEditor1")->trigger();
        form.close();
    }
    EXPECT_EQ(dir.config().readInt("Window", "ShowEditor", -1), 0);
    // Started with ShowEditor=0, the editor stays hidden.
    TMainForm off(dir.path(), &dialogs);
    EXPECT_FALSE(off.EditorShown());
}

// A run that never touches the entry adds no key to the file.
TEST(MainForm, PlainRunWritesNoEditorKey) {
    ProgramDir dir(configWith(""));
    ScriptedDialogs dialogs;
    {
        TMainForm form(dir.path(), &dialogs);
        // ShowEditor() shows the editor for this run only; as the menu entry was never used, no
        // key is written.
        form.ShowEditor(); // as --editor does: for this run only
        form.close();
    }
    EXPECT_EQ(dir.configBytes().find("ShowEditor"), std::string::npos);
}

// The editor's keys act only while its controls are shown: Ctrl+O in the
// plain window opens nothing.
TEST(MainForm, EditorKeysOnlyWhileTheEditorIsShown) {
    ProgramDir dir(configWith(""));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Ctrl+O in the plain window reaches no file dialog.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.fileRequests.empty());

    child<QAction>(form, "ParamEditor1")->trigger();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // With the editor shown, the same key asks for a file to open, not to save.
    ASSERT_EQ(dialogs.fileRequests.size(), 1U);
    EXPECT_FALSE(dialogs.fileRequests[0].save);

    child<QAction>(form, "ParamEditor1")->trigger();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Hidden again, the key does nothing, and the count stays at one.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.fileRequests.size(), 1U);
}

// Hiding the editor keeps its image and its unsaved changes; closing the
// window still asks about them.
TEST(MainForm, HidingTheEditorKeepsTheImageAndTheCloseQuestion) {
    ProgramDir dir(configWith(""));
    // A two-byte definition for id 0x10, so the added record holds two bytes.
    test::writeFile(dir.dir().file("T1.cfg"), "config:T1\r\n0x10,,2,Speed,0,100\r\n");
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    form.show();
    child<QAction>(form, "ParamEditor1")->trigger();
    child<QAction>(form, "New1")->trigger();
    // Edit > Add: the pick list's first record, edited to 5.
    {
        // Two modals in turn: the pick list is answered OK, then the value dialog gets 5 and OK.
        ModalAnswerer answerer([](QWidget* modal) {
            if (modal->objectName() == QStringLiteral("PickDefinitionDlg")) {
                return clickButton(modal, QStringLiteral("OK"));
            }
            auto* value = modal->findChild<QLineEdit*>(QStringLiteral("ValueEdit"));
            if (value == nullptr) {
                return false;
            }
            value->setText(QStringLiteral("5"));
            // setText does not emit textEdited, so the signal is sent by hand as a typed edit
            // would send it.
            emit value->textEdited(value->text());
            return clickButton(modal, QStringLiteral("OK"));
        });
        child<QAction>(form, "RecordAdd1")->trigger();
        EXPECT_EQ(answerer.handled(), 2);
    }
    TParamEditor& editor = form.Editor->editor();
    ASSERT_TRUE(editor.Modified());
    // Value 5 in two bytes gives 00 05 under id 0x10.
    ASSERT_EQ(editor.Image().Records, (TParams{{0x10, {0x00, 0x05}}}));

    child<QAction>(form, "ParamEditor1")->trigger();
    EXPECT_FALSE(form.EditorShown());
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Image().Records.size(), 1U);

    // Cancel in the save question keeps the window open, and close() returns false.
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.messages.back().buttons, Buttons::SaveDiscardCancel);
    child<QAction>(form, "ParamEditor1")->trigger();
    EXPECT_EQ(form.Editor->model().rowCount(), 1);
    // Shown again, the list has the record, and the title ends with the modified mark.
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" *")));
    // Discard lets the window close without saving.
    dialogs.answers = {Answer::Discard};
    EXPECT_TRUE(form.close());
}

// At its minimum size the editor's window still shows every control whole,
// in either language.
TEST_P(MainFormLanguage, EditorMinimumSizeShowsEveryControl) {
    const LanguageCase& c = GetParam();
    ProgramDir dir(configWith(c.line));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    form.ShowEditor();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Asking for 1 x 1 leaves the window at its minimum size, which the checks below inspect.
    form.resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(form.size(), form.minimumSize());

    // Every button and the list must lie wholly inside the client area, and the list keeps at
    // least 100 x 50 pixels.
    const QRect client = form.centralWidget()->rect();
    for (const char* name : kButtons) {
        auto* b = child<QPushButton>(form, name);
        EXPECT_TRUE(client.contains(b->geometry())) << name << " is cut off";
    }
    auto* list = child<QTableView>(form, "ListView1");
    EXPECT_TRUE(client.contains(list->geometry()));
    EXPECT_GE(list->width(), 100);
    EXPECT_GE(list->height(), 50);

    auto* bar = child<QToolBar>(form, "ToolBar1");
    // Each tool bar action needs its widget shown inside the bar, not pushed to an overflow.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            continue;
        }
        QWidget* w = bar->widgetForAction(a);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << "tool bar overflows: " << a->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(w->geometry())) << a->text().toStdString();
    }
    auto* status = child<QStatusBar>(form, "StatusBar1");
    // All four status panels fit within the bar at this size.
    for (int i = 0; i < 4; ++i) {
        auto* panel = child<QLabel>(form, QStringLiteral("StatusPanel%1").arg(i).toLatin1().data());
        EXPECT_TRUE(status->rect().contains(panel->geometry())) << "panel " << i;
    }
}

// Every column shows its caption whole, with the sort mark beside it on a
// sortable column, as the header itself measures a section.
TEST_P(MainFormLanguage, ListCaptionsFitTheirColumns) {
    const LanguageCase& c = GetParam();
    // A ColSize of 10 for every column is narrower than any caption, so the form must widen each
    // one.
    ProgramDir dir(configWith(c.line, "[Window]\nColSize=10,10,10,10,10,10\n"));
    ScriptedDialogs dialogs;
    TMainForm form(dir.path(), &dialogs);
    form.ShowEditor();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* list = child<QTableView>(form, "ListView1");
    QHeaderView* header = list->horizontalHeader();
    for (int i = 0; i < 6; ++i) {
        // The first three columns are the sortable ones and get the sort mark, which the header
        // counts in its size hint.
        header->setSortIndicatorShown(i <= 2);
        if (i <= 2) {
            header->setSortIndicator(i, Qt::AscendingOrder);
        }
        EXPECT_GE(list->columnWidth(i), header->sectionSizeHint(i))
            << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
        // Dragged narrower, the column stops at its minimum.
        header->resizeSection(i, 5);
        EXPECT_GE(list->columnWidth(i), header->sectionSizeHint(i)) << i;
    }
}

// --- menu entries and the exit button ---------------------------------------

TEST(MainForm, MenuOpensTheDialogsAndExitButtonCloses) {
    ProgramDir dir(configWith(""));
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>(dir.path(), &dialogs);
    TVersionDlg version(form->Settings->Language, form.get());
    TConfigDlg options(*form->Settings, *form->CommPorts, dialogs, form.get());
    // The dialogs are built outside the form and handed to it; they are detached again before they
    // go out of scope.
    form->setVersionDlg(&version);
    form->setConfigDlg(&options);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QStringList seen;
    ModalAnswerer answerer([&](QWidget* modal) {
        seen << modal->objectName();
        // The options dialog is left by its cancel button, captioned in Japanese under the default
        // language; the version dialog is left by OK.
        return clickButton(modal,
                           modal == &options ? QStringLiteral("キャンセル") : QStringLiteral("OK"));
    });
    child<QAction>(*form, "Option1")->trigger();
    child<QAction>(*form, "Ver1")->trigger();
    // Both dialogs opened as modals, in trigger order.
    EXPECT_EQ(seen, QStringList({QStringLiteral("TConfigDlg"), QStringLiteral("TVersionDlg")}));

    form->move(33, 44);  // the frame's position
    QTest::mouseClick(child<QPushButton>(*form, "ExitButton"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // The exit button closes the window and records the frame's position in the settings.
    EXPECT_EQ(form->Settings->Left, 33);
    EXPECT_EQ(form->Settings->Top, 44);
    form->setVersionDlg(nullptr);
    form->setConfigDlg(nullptr);
}

} // namespace
} // namespace qel::test

namespace qel {
namespace {

// The program folder the build ships (Config.ini and the sample machine
// type) starts without any message.
TEST(MainForm, ShippedProgramFolderStartsCleanly) {
    // Outside qel::test, so the helpers are named with their test prefix.
    test::TempDir dir;
    // The shipped files are copied from the source tree's resources into a fresh folder.
    for (const char* name : {"Config.ini", "SAMPLE-TYPE.cfg"}) {
        std::filesystem::copy_file(std::filesystem::path(QEL_SOURCE_DIR) / "resources" / "program" / name,
                                   dir.path() / name);
    }
    test::ScriptedDialogs dialogs;
    TMainForm form(QString::fromStdString(dir.path().string()), &dialogs);
    // The shipped files give Japanese, the default address and one machine type whose definitions
    // load.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form.Settings->Language, "Japanese");
    EXPECT_EQ(form.Settings->IpAddress, "192.168.1.253");
    EXPECT_EQ(form.Settings->TypeNames, std::vector<std::string>{"SAMPLE-TYPE"});
    ASSERT_NE(form.Editor->editor().Definitions(), nullptr);
    EXPECT_EQ(form.Editor->editor().Definitions()->ModelName, "SAMPLE-TYPE");
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("FirmIstlButton"))->text(),
              QStringLiteral("ファームインストール"));
}

} // namespace
} // namespace qel
