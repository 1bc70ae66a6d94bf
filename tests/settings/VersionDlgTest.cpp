/*
 * Tests the version dialog, which is built from a language name. The title and the maker label
 * follow that name, and an empty name gives the Japanese texts. The other labels are fixed. The
 * checks cover the label texts, that no label is narrower than its text, that no label overlaps
 * the button or the version label, the fixed size, the missing close button, and that clicking
 * either the OK button or the picture accepts and hides the dialog.
 */
#include "gui/settings/VersionDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Looks the label up by object name. A missing label records a non-fatal failure and gives an
// empty string, so the remaining checks still run.
QString labelText(const TVersionDlg& dlg, const char* name) {
    const auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(name));
    if (label == nullptr) {
        ADD_FAILURE() << "no " << name;
        return {};
    }
    return label->text();
}

TEST(VersionDlg, CaptionsInBothLanguages) {
    struct Case {
        const char* language;
        const char* title;
        const char* maker;
    };
    const Case cases[] = {
        {"Japanese", "バージョン情報", "KELMO株式会社"},
        {"English", "Version information", "KELMO Corporation"},
        {"", "バージョン情報", "KELMO株式会社"},
    };
    for (const Case& c : cases) {
        TVersionDlg dlg(c.language);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(labelText(dlg, "Label1"), QStringLiteral("KELMO Servanta"));
        EXPECT_EQ(labelText(dlg, "Label2"), QStringLiteral("Version 1.0.9"));
        EXPECT_EQ(labelText(dlg, "Label4"), QStringLiteral(" 2006/07/21"));
        EXPECT_EQ(labelText(dlg, "Label3"), QString::fromUtf8(c.maker));
        // No text is cut, and the date does not cover the version.
        for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
            const auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(name));
            // A label narrower than its size hint would cut its text.
            EXPECT_GE(label->width(), label->sizeHint().width()) << c.language << " " << name;
            if (label->geometry().bottom() >= 40) { // the rows beside the button
                EXPECT_LE(label->geometry().right(), 239) << name << " runs into the button";
            }
        }
        const auto* version = dlg.findChild<QLabel*>(QStringLiteral("Label2"));
        // The date label starts to the right of the version label's right edge, so the two on one
        // row never overlap.
        EXPECT_GT(dlg.findChild<QLabel*>(QStringLiteral("Label4"))->x(),
                  version->geometry().right());
        EXPECT_EQ(dlg.size(), QSize(320, 80));
        // Without the title bar's close button, only the OK button or the picture closes the
        // dialog.
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dlg.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
    }
}

// The same dialog is shown again on each pass, and each click must hide it with the Accepted
// result.
TEST(VersionDlg, OkAndThePictureClose) {
    TVersionDlg dlg("Japanese");
    for (const char* target : {"Button1", "Image1"}) {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QWidget* w = dlg.findChild<QWidget*>(QString::fromLatin1(target));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible()) << target;
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

} // namespace
} // namespace qel::test
