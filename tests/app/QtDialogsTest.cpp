/*
 * Checks the Qt dialog layer with no one at the keyboard. Each test hands a ModalAnswerer a
 * callback that gets the modal widget while the QtDialogs call blocks; the callback records what
 * the widget shows and then closes it by clicking a button, rejecting, or typing a name and
 * accepting. The test then compares the returned answer or path, and the recorded title, text,
 * icon, filters and folder, with what the call was given. handled() is checked against the number
 * of dialogs each test expects to be shown. Filter conversion is tested directly through
 * qtNameFilters.
 */
#include "gui/app/QtDialogs.h"

#include "support/ModalAnswerer.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

TEST(QtDialogs, WindowsFilterBecomesNameFilters) {
    // Each row pairs a Windows-style filter (description and pattern joined by '|') with the Qt
    // name filters expected. A description that already ends in its pattern is kept as it is;
    // otherwise " (pattern)" is appended, with ';' turned into a space. A trailing '|' adds
    // nothing, a lone description gets "(*)", and an empty string gives no filters. For example,
    // "Images|*.bin;*.prm" becomes "Images (*.bin *.prm)".
    const std::pair<const char*, QStringList> cases[] = {
        {"Firmware (*.jfl)|*.jfl", {"Firmware (*.jfl)"}},
        {"Install file(*.jfl)|*.jfl", {"Install file(*.jfl)"}},
        {"Parameter file(*.prm)|*.prm", {"Parameter file(*.prm)"}},
        {"Images (*.bin;*.prm)|*.bin;*.prm", {"Images (*.bin *.prm)"}},
        {"Parameter|*.prm|All|*.*", {"Parameter (*.prm)", "All (*.*)"}},
        {"Images|*.bin;*.prm", {"Images (*.bin *.prm)"}},
        {"パラメータ|*.prm|", {"パラメータ (*.prm)"}},
        {"Only a description", {"Only a description (*)"}},
        {"", {}},
    };
    for (const auto& [filter, expected] : cases) {
        // Streaming the filter names the failing row in the test output.
        EXPECT_EQ(qtNameFilters(filter), expected) << filter;
    }
}

// One message-box scenario: what is asked for, how the answerer closes the box, and what must come
// back.
struct BoxCase {
    Buttons buttons;
    Icon icon;
    const char* click; // button text, or null to close the box with Escape
    Answer answer;
    QMessageBox::Icon qtIcon;
};

TEST(QtDialogs, MessageBoxButtonsIconsAndAnswers) {
    // A null click (Escape) must give the box's negative or only answer: Ok for an Ok-only box,
    // Cancel for OkCancel and No for YesNo. Icon::Error must show as Critical and
    // Icon::Exclamation as Warning.
    const BoxCase cases[] = {
        {Buttons::Ok, Icon::Information, "OK", Answer::Ok, QMessageBox::Information},
        {Buttons::Ok, Icon::Error, nullptr, Answer::Ok, QMessageBox::Critical},
        {Buttons::OkCancel, Icon::Question, "OK", Answer::Ok, QMessageBox::Question},
        {Buttons::OkCancel, Icon::Exclamation, "Cancel", Answer::Cancel, QMessageBox::Warning},
        {Buttons::OkCancel, Icon::Question, nullptr, Answer::Cancel, QMessageBox::Question},
        {Buttons::YesNo, Icon::Question, "Yes", Answer::Yes, QMessageBox::Question},
        {Buttons::YesNo, Icon::None, "No", Answer::No, QMessageBox::NoIcon},
        {Buttons::YesNo, Icon::Question, nullptr, Answer::No, QMessageBox::Question},
    };
    QtDialogs dialogs;
    for (const BoxCase& c : cases) {
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        // Captures the box's text, title, icon and button count before closing it, since the box
        // is gone once message() returns; anything that is not a QMessageBox gets false.
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttonCount = static_cast<int>(box->buttons().size());
            if (c.click == nullptr) {
                box->reject();
                return true;
            }
            return clickButton(box, QString::fromLatin1(c.click));
        });
        // The text mixes markup and a newline, so the check below shows that it reaches the box
        // unchanged.
        const Answer a = dialogs.message("本文 <b>text</b>\n2行目", "見出し", c.buttons, c.icon);
        EXPECT_EQ(answerer.handled(), 1);
        EXPECT_EQ(a, c.answer) << (c.click != nullptr ? c.click : "escape");
        EXPECT_EQ(text, QStringLiteral("本文 <b>text</b>\n2行目"));
        // contains() rather than equality, so the check holds even if the title carries more than
        // the caption.
        EXPECT_TRUE(title.contains(QStringLiteral("見出し")));
        EXPECT_EQ(icon, c.qtIcon);
        EXPECT_EQ(buttonCount, c.buttons == Buttons::Ok ? 1 : 2);
    }
}

// A short question under a long caption: the box is wide enough for the
// caption in a title bar (bold text, the window's icon and buttons).
TEST(QtDialogs, MessageBoxesShowTheirCaptionWhole) {
    // Captions are measured in the bold application font; the +100 below is the allowance for the
    // title bar's icon and buttons.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    QtDialogs dialogs;
    // Full-width, half-width and Latin captions, each far wider than the short question.
    for (const char* caption : {"パラメータ受信確認", "ｻﾌﾞｺﾝﾄﾛｰﾗｲﾝｽﾄｰﾙ確認",
                                "Sub controller installation check", "年月日・時刻ｲﾝｽﾄｰﾙ確認"}) {
        int width = 0;
        ModalAnswerer answerer([&width](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            width = box->width();
            box->reject();
            return true;
        });
        dialogs.message("よろしいですか？", caption, Buttons::OkCancel, Icon::Question);
        EXPECT_EQ(answerer.handled(), 1);
        // For example, a caption 200 pixels wide in bold needs a box at least 300 pixels wide.
        EXPECT_GE(width, title.horizontalAdvance(QString::fromUtf8(caption)) + 100) << caption;
    }
}

TEST(QtDialogs, FileDialogsGetTitleFilterFolderAndDefaultExtension) {
    // a.prm gives the open case an existing file to pick.
    TempDir dir;
    writeFile(dir.file("a.prm"), "x");
    QtDialogs dialogs;

    QString title;
    QStringList filters;
    QString folder;
    QString typed;
    // One answerer serves all three calls. An empty typed makes it reject; otherwise it types the
    // name into the line edit named fileNameEdit and accepts, returning false if no such field
    // exists.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        if (dlg == nullptr) {
            return false;
        }
        title = dlg->windowTitle();
        filters = dlg->nameFilters();
        folder = dlg->directory().absolutePath();
        if (typed.isEmpty()) {
            dlg->reject();
        } else {
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                return false;
            }
            name->setText(typed);
            static_cast<QDialog*>(dlg)->accept();
        }
        return true;
    });

    // The fields here are the title, the Windows filter, the start folder, an empty fourth field
    // and the default extension "prm".
    FileDialogRequest request{"受信パラメータファイルの保存", "Parameter file(*.prm)|*.prm",
                              dir.path().string(), "", "prm"};
    // A name typed without an extension must come back with the default one added: saved becomes
    // saved.prm in the start folder.
    typed = QStringLiteral("saved");
    const auto saved = dialogs.saveFile(request);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, dir.file("saved.prm"));
    EXPECT_TRUE(title.contains(QStringLiteral("受信パラメータファイルの保存")));
    EXPECT_EQ(filters, QStringList({QStringLiteral("Parameter file(*.prm)")}));
    EXPECT_EQ(folder, QString::fromStdString(dir.path().string()));

    // Typing an existing name in the open dialog returns its full path.
    typed = QStringLiteral("a.prm");
    const auto opened = dialogs.openFile(request);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, dir.file("a.prm"));

    // With typed empty the dialog is rejected, so nothing is opened; by now three dialogs have
    // been handled.
    typed.clear();
    EXPECT_FALSE(dialogs.openFile(request).has_value());
    EXPECT_EQ(answerer.handled(), 3);
}

} // namespace
} // namespace qel::test
