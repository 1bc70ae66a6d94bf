// The parameter editor in the real main window (offscreen): the list over
// its model, header clicks, the search field, erasing, the machine-type box,
// and the title and enabled commands after New and Open. Message boxes and
// file dialogs are answered by script.

#include "support/ProgramDir.h"

#include "support/ImageFixtures.h"
#include "gui/app/MainForm.h"
#include "gui/editor/EditRecordDlg.h"
#include "gui/editor/ParamListModel.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Drives the editor through the real main form, offscreen. File dialogs and message boxes are
// answered from a ScriptedDialogs queue, and other modal dialogs by ModalAnswerer callbacks. The
// fixture prepares a program directory whose configuration names two machine types, T1 and T2,
// writes a definition file for each, then builds and shows the form with its editor. Most tests
// open an image built by openImage, act through named actions, keys, header clicks or the
// machine-type box, and check the list's model cells, the status panels, the title and which
// commands are enabled.
constexpr const char* kConfig =
    "[InitInfo]\nFileName=T1\n"
    "[T1]\nOSLanguageMagic=M\nInitialMark=I\nSystemName=S\n"
    "[T2]\nOSLanguageMagic=M\nInitialMark=I\nSystemName=S\n";

// Members are built in declaration order and destroyed in reverse, so the program directory and
// the scripted dialogs exist before the form that receives &dialogs, and they outlive it.
class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // T1 defines 0010 as two bytes named 速度 with limits 0 and 100, and 0020 and 0021 as one
        // byte each without limits. T2 defines only 0010, as Speed 2, so a type switch changes the
        // explanation column.
        writeFile(dir.dir().file("T1.cfg"),
                  cp932("config:T1\r\n0x10,,2,速度,0,100\r\n0x20,,1,abc\r\n0x21,,1,ABD\r\n"));
        writeFile(dir.dir().file("T2.cfg"), "config:T2\r\n0x10,,2,Speed 2\r\n");
        form = std::make_unique<TMainForm>(dir.path(), &dialogs);
        form->ShowEditor();
        form->show();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so the tests use
        // list without checking it again.
        list = form->findChild<QTableView*>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr);
    }

    // Builds an image from a fixed head followed by each record's bytes in the given order, writes
    // it into the program directory and opens it through Open1. The sort tests show that the list
    // keeps this read order until it is sorted.
    std::string openImage(const std::string& name, const std::vector<TParamRecord>& records) {
        Bytes image = imageHead("M", "I", "S", 5);
        for (const TParamRecord& r : records) {
            append(image, recordBytes(r.DataId, r.Data));
        }
        // Fills the rest with 0xFF up to 2048 bytes, the capacity that the data-size panel then
        // reports, as in "529 / 2048 bytes".
        image.resize(2048, 0xFF);
        const std::string path = dir.dir().file(name);
        writeFile(path, asString(image));
        // The path is queued before the trigger because the scripted dialogs answer Open1's file
        // request from this list.
        dialogs.files.push_back(path);
        action("Open1")->trigger();
        return path;
    }
    // Uses EXPECT rather than ASSERT because fatal assertions only work in functions returning
    // void; the missing name is printed with the failure.
    QAction* action(const char* name) {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Reads through the view's current model, so rows come in displayed order after a sort or a
    // comparison, not in image order.
    QString cell(int row, int column) const {
        return list->model()->index(row, column).data().toString();
    }
    QStringList column0() const {
        QStringList ids;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            ids << cell(r, 0);
        }
        return ids;
    }
    // Clicks the middle of the section where it currently sits in the header viewport, so the
    // header's own click handling sorts exactly as a user's click would.
    void clickHeader(int column) {
        QHeaderView* header = list->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // Status labels are found by the numbered object names StatusPanel0 and upwards; in these
    // tests panel 0 shows the data size and panel 2 the sort state.
    QString panel(int i) const {
        return form->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }

    ProgramDir dir{kConfig};
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    QTableView* list = nullptr;
};

TEST_F(EditorWindow, ShownControlsAndStartState) {
    // Each named widget must exist and be visible once SetUp has shown the form; the tool buttons
    // below only need to exist.
    for (const char* name : {"ToolBar1", "ListView1", "StatusBar1", "ComboBox1", "SearchEdit"}) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
    }
    for (const char* name : {"NewButton", "OpenButton", "SaveButton", "RecvButton", "SendButton",
                             "EraseButton", "CommChgButton"}) {
        EXPECT_NE(form->findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
    }
    // Nothing to save, send or erase yet; receiving is always possible.
    for (const char* name : {"Save1", "SaveAs1", "ParamSend"}) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(form->findChild<QToolButton*>(QStringLiteral("EraseButton"))->isEnabled());
    EXPECT_TRUE(action("ParamRecv")->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KELMO TRQ"));
    // The window can now be resized, and the list grows with it.
    const int before = list->width();
    // The list is measured only after processEvents has let the layout apply the resize. Its
    // gaining exactly the 200 extra pixels shows that it alone takes the added width.
    form->resize(form->width() + 200, form->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(list->width(), before + 200);
}

TEST_F(EditorWindow, NewAndOpenSetTitleRowsColoursAndCommands) {
    // New gives an empty image whose composed name, T1_新規.bin, appears without a directory. Save
    // and Send are enabled although nothing has been edited.
    action("New1")->trigger();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("QEL - T1_新規.bin"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(panel(0), QString::fromUtf8("データサイズ： 512 / 16372 bytes"));
    EXPECT_TRUE(action("Save1")->isEnabled());
    EXPECT_TRUE(action("ParamSend")->isEnabled());

    // Two records share id 0010, and 0030 has no definition in T2.cfg; all three still become
    // rows. The second 0010's bytes 0x01 0x2C show in column 3 as 012C.
    const std::string path =
        openImage("T2_0612.bin", {{0x10, {0x00, 0x32}}, {0x10, {0x01, 0x2C}}, {0x30, {7}}});
    // T2 was recognised in the name, the prefix cut, the definitions of T2 used.
    EXPECT_EQ(form->windowTitle(),
              QString::fromUtf8("QEL - ") + QString::fromStdString(dir.dir().path().string()) +
                  QStringLiteral("/T2_0612.bin"));
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText(),
              QStringLiteral("T2"));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Speed 2"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("012C"));
    EXPECT_EQ(panel(0), QString::fromUtf8("データサイズ： 529 / 2048 bytes"));
}

// The File menu's entry after Open opens the newest backup of the printer
// the window's transfers go to.
TEST_F(EditorWindow, TheBackupEntryOpensTheNewestBackupOfThePrinter) {
    QMenu* file = form->findChild<QMenu*>(QStringLiteral("File1"));
    ASSERT_NE(file, nullptr);
    const QList<QAction*> entries = file->actions();
    const qsizetype open = entries.indexOf(action("Open1"));
    ASSERT_GE(open, 0);
    ASSERT_LT(open + 1, entries.size());
    EXPECT_EQ(entries[open + 1]->objectName(), QStringLiteral("OpenBackup1"));
    EXPECT_EQ(entries[open + 1]->text(), QString::fromUtf8("最新のバックアップを開く(&B)"));

    // Backups sit under the editor's backup folder, in a subfolder named after the printer's host.
    // The file written first holds only the text "old", so one row with data 0032 proves the
    // second file was opened.
    Bytes image = imageHead("M", "I", "S", 5);
    append(image, recordBytes(0x10, {0x00, 0x32}));
    image.resize(1024, 0xFF);
    const std::filesystem::path folder =
        form->Editor->editor().BackupFolder() / form->Printer().Host;
    std::filesystem::create_directories(folder);
    writeFile(folder / "20240101-080000.prm", "old");
    writeFile(folder / "20240102-080000.prm", asString(image));
    action("OpenBackup1")->trigger();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 3), QStringLiteral("0032"));
    // The title ends with the type name T1 run together with the backup's file name.
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("T120240102-080000.prm")))
        << form->windowTitle().toStdString();
}

// Compare with... marks the rows in their text colour and the row header,
// keeps the range colours, counts in the status bar, and ends with New.
TEST_F(EditorWindow, CompareWithAFileMarksTheRowsAndCountsThem) {
    QMenu* file = form->findChild<QMenu*>(QStringLiteral("File1"));
    ASSERT_NE(file, nullptr);
    const QList<QAction*> entries = file->actions();
    const qsizetype backup = entries.indexOf(action("OpenBackup1"));
    ASSERT_GE(backup, 0);
    ASSERT_LT(backup + 1, entries.size());
    // Compare1 is a submenu directly after OpenBackup1 in the File menu; its entries stay disabled
    // until an image is open.
    QMenu* compare = entries[backup + 1]->menu();
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->objectName(), QStringLiteral("Compare1"));
    EXPECT_FALSE(action("CompareFile1")->isEnabled()); // no image yet
    EXPECT_FALSE(action("ComparePrinter1")->isEnabled());

    openImage("T1_a.bin", {{0x10, {0x00, 0x32}}, {0x20, {1}}});
    EXPECT_TRUE(action("CompareFile1")->isEnabled());
    EXPECT_FALSE(list->verticalHeader()->isVisible());
    // The reference shares 0010 with a different value, 0x012C, lacks 0020, and adds 0021 with the
    // byte 9.
    Bytes reference = imageHead("M", "I", "S", 5);
    append(reference, recordBytes(0x10, {0x01, 0x2C}));
    append(reference, recordBytes(0x21, {9}));
    reference.resize(2048, 0xFF);
    const std::string path = dir.dir().file("ref.bin");
    writeFile(path, asString(reference));
    dialogs.files.push_back(path);
    action("CompareFile1")->trigger();

    // The comparison lists the union of both id sets. 0010 is changed (0x0032 against 0x012C).
    // 0020 exists only in the open image and counts as added. 0021 exists only in the reference
    // and counts as removed.
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(column0(), (QStringList{"0010", "0020", "0021"}));
    const auto role = [this](int row, int which) {
        return list->model()->index(row, 1).data(which);
    };
    EXPECT_EQ(role(0, Qt::ForegroundRole).value<QColor>(), ParamListModel::kChanged);
    EXPECT_EQ(role(1, Qt::ForegroundRole).value<QColor>(), ParamListModel::kAdded);
    EXPECT_EQ(role(2, Qt::ForegroundRole).value<QColor>(), ParamListModel::kRemoved);
    EXPECT_TRUE(role(0, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(role(2, Qt::FontRole).value<QFont>().strikeOut());
    // The range colours stay: 50 inside; the reference's 9 has no range.
    EXPECT_EQ(role(0, Qt::BackgroundRole).value<QColor>(), ParamListModel::kInRange);
    // The tooltip gives the reference's value in decimal: 0x012C is 300.
    EXPECT_EQ(role(0, Qt::ToolTipRole).toString(), QString::fromUtf8("比較先の値： 300"));
    // The reference's own row cannot be ticked.
    EXPECT_TRUE(list->model()->index(1, 0).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(list->model()->index(2, 0).flags() & Qt::ItemIsUserCheckable);
    // The vertical header is hidden for a plain image and appears only during a comparison, where
    // it carries the *, + and - marks.
    EXPECT_TRUE(list->verticalHeader()->isVisible());
    QStringList header;
    for (int r = 0; r < 3; ++r) {
        header << list->model()->headerData(r, Qt::Vertical).toString();
    }
    EXPECT_EQ(header, (QStringList{"*", "+", "-"}));
    auto* counts = form->findChild<QLabel*>(QStringLiteral("StatusPanel4"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->isVisible());
    EXPECT_EQ(counts->text(), QString::fromUtf8("比較（ref.bin）： 変更 1、追加 1、削除 1"));
    EXPECT_EQ(counts->toolTip(), counts->text()); // whole, where a narrow bar cuts it

    // New ends the comparison: the counts label and the vertical header are hidden again.
    action("New1")->trigger();
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_FALSE(counts->isVisible());
    EXPECT_FALSE(list->verticalHeader()->isVisible());
}

// The colours follow the range rule edits are checked with: a value equal
// to a limit is inside.
TEST_F(EditorWindow, RowsAreColouredByTheirRange) {
    // For 0010, whose limits are 0 and 100, the records give 0x0032 = 50, 0x0064 = 100 and 0x012C
    // = 300. The fourth row is a 0020 record, whose definition has no limits.
    openImage("T1_c.bin",
              {{0x10, {0x00, 0x32}}, {0x10, {0x00, 0x64}}, {0x10, {0x01, 0x2C}}, {0x20, {1}}});
    ASSERT_EQ(list->model()->rowCount(), 4);
    // Columns 4 and 5 show the limits as hex padded to the data size, so 0 and 100 become 0000 and
    // 0064.
    EXPECT_EQ(cell(0, 4), QStringLiteral("0000"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("0064"));
    const auto colour = [this](int row) {
        return list->model()->index(row, 0).data(Qt::BackgroundRole);
    };
    EXPECT_EQ(colour(0).value<QColor>(), ParamListModel::kInRange);  // 50
    EXPECT_EQ(colour(1).value<QColor>(), ParamListModel::kInRange);  // 100, the maximum
    EXPECT_EQ(colour(2).value<QColor>(), ParamListModel::kOutOfRange); // 300
    EXPECT_FALSE(colour(3).isValid()); // no range
}

TEST_F(EditorWindow, HeaderClicksSortAndShowTheirState) {
    openImage("T1_s.bin", {{0x21, {1}}, {0x10, {0, 1}}, {0x20, {2}}});
    // Ascending by explanation puts abc before ABD, so the comparison ignores case; plain byte
    // order would put ABD first.
    clickHeader(1); // explanation: abc, ABD, 速度
    EXPECT_EQ(column0(), (QStringList{"0020", "0021", "0010"}));
    EXPECT_EQ(panel(2), QString::fromUtf8("説明： 昇順"));
    clickHeader(1);
    EXPECT_EQ(column0(), (QStringList{"0010", "0021", "0020"}));
    EXPECT_EQ(panel(2), QString::fromUtf8("説明： 降順"));
    // A third click on the same header stops sorting and restores the order the records were read
    // in: 0021, 0010, 0020.
    clickHeader(1);
    EXPECT_EQ(column0(), (QStringList{"0021", "0010", "0020"}));
    EXPECT_EQ(panel(2), QString::fromUtf8("データレコード： 取得順"));
    clickHeader(3); // data: nothing
    EXPECT_EQ(panel(2), QString::fromUtf8("データレコード： 取得順"));
}

TEST_F(EditorWindow, SearchFieldFiltersKeysAndSelectsTheRow) {
    openImage("T1_f.bin", {{0x10, {0, 1}}, {0x20, {2}}, {0x1A, {3}}});
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    edit->setFocus();
    // Only hex digits are accepted, and letters are upper-cased. Of 1xz!a, the x, z and ! are
    // dropped and a becomes A.
    QTest::keyClicks(edit, QStringLiteral("1xz!a"));
    EXPECT_EQ(edit->text(), QStringLiteral("1A"));
    QTest::keyClick(edit, Qt::Key_Return); // Enter does not search
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    // Only the button searches. 1A is row 2, which becomes the current and only selected row, and
    // no not-found message is shown.
    form->findChild<QPushButton*>(QStringLiteral("IdSearchButton"))->click();
    ASSERT_TRUE(list->selectionModel()->hasSelection());
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 2);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(dialogs.messages.empty() ||
                dialogs.messages.back().text != "IDは見つかりませんでした。");
}

TEST_F(EditorWindow, EraseTickedRowsThroughTheCheckBoxes) {
    openImage("T1_e.bin", {{0x10, {0, 1}}, {0x20, {2}}, {0x10, {0, 3}}});
    // Tick the second 0010 row by clicking its check box: that record goes.
    list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    form->findChild<QToolButton*>(QStringLiteral("EraseButton"))->click();
    // Only the ticked record is erased, not every record with the same id: the remaining 0010
    // still holds 0001.
    EXPECT_EQ(column0(), (QStringList{"0010", "0020"}));
    EXPECT_EQ(cell(0, 3), QStringLiteral("0001"));
    // The refill leaves no ticks.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(EditorWindow, MachineTypeBoxAsksAndCancelKeepsTheType) {
    openImage("T1_t.bin", {{0x10, {0, 1}}});
    auto* combo = form->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_EQ(combo->count(), 2);
    dialogs.answers.push_back(Answer::Cancel);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run the
    // form's handler as a user's pick would.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    // Cancel on the question puts the box back to T1 and keeps the T1 explanations.
    EXPECT_EQ(combo->currentText(), QStringLiteral("T1"));
    EXPECT_EQ(cell(0, 1), QString::fromUtf8("速度"));

    // With no answer queued this time, the switch goes through and the editor's current type
    // follows the box.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("T2"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Speed 2"));
    EXPECT_EQ(form->Editor->editor().CurrentType(), "T2");
}

// File > Save in the window: after a machine-type switch the composed name
// names another file, which exists; Save does not replace it but asks
// through the Save As dialog. The opened file itself is saved without a
// question; Edit and Add follow the image, not the list's rows.
TEST_F(EditorWindow, SaveAsksBeforeAnotherFileAndTheSwitchKeepsTheEditCommands) {
    const std::string other = "not an image of this editor";
    writeFile(dir.dir().file("T2_s.bin"), other);
    const std::string opened = openImage("T1_s.bin", {{0x10, {0, 1}}});
    auto* combo = form->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    combo->setCurrentIndex(1);
    emit combo->activated(1); // T2: the question only, answered OK
    ASSERT_EQ(form->Editor->editor().CurrentType(), "T2");
    const std::size_t requests = dialogs.fileRequests.size();
    action("Save1")->trigger(); // the Save As dialog, cancelled
    ASSERT_EQ(dialogs.fileRequests.size(), requests + 1);
    // The Save As request asks for overwrite confirmation; because it is cancelled, the unrelated
    // T2_s.bin keeps its text.
    EXPECT_TRUE(dialogs.fileRequests.back().request.confirmOverwrite);
    EXPECT_EQ(readFile(dir.dir().file("T2_s.bin")), other);

    // Back to T1: the composed name is the opened file, written in place.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    action("Save1")->trigger();
    // No new file request is made: saving under the opened file's own name writes in place and
    // keeps the 2048-byte image size.
    EXPECT_EQ(dialogs.fileRequests.size(), requests + 1);
    EXPECT_EQ(asBytes(readFile(opened)).size(), 2048U);

    // New, then a switch on the empty image: Edit and Add stay enabled.
    dialogs.answers = {Answer::Ok, Answer::Ok};
    // Two OK answers are queued so that any question New or the following switch raises is
    // accepted.
    action("New1")->trigger();
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_TRUE(action("RecordEdit1")->isEnabled());
    EXPECT_TRUE(action("RecordAdd1")->isEnabled());
}

// The list's keys: Space ticks the selected rows (and unticks them),
// Delete erases the ticked rows after the question, Ctrl+S saves.
TEST_F(EditorWindow, SpaceTicksDeleteErasesAndCtrlSSaves) {
    const std::string path = openImage("T1_k.bin", {{0x10, {0, 1}}, {0x20, {2}}, {0x21, {3}}});
    // Keyboard shortcuts such as Ctrl+S only reach an active window, so the test waits until the
    // form is active.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto ticked = [this] {
        QStringList ids;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            if (list->model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked) {
                ids << cell(r, 0);
            }
        }
        return ids;
    };
    list->setFocus();
    // Row 0 becomes current and selected, and row 2 is added to the selection; Space then acts on
    // both selected rows, ticking 0010 and 0021.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 3),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(ticked(), (QStringList{"0010", "0021"}));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(ticked().isEmpty());
    // A third Space ticks the two rows again, so that Delete has ticked rows to erase.
    QTest::keyClick(list, Qt::Key_Space);

    // Delete asks first; Cancel keeps the rows.
    dialogs.answers = {Answer::Cancel};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialogs.messages.back().caption, "データレコード削除確認");
    EXPECT_EQ(column0(), (QStringList{"0010", "0020", "0021"}));
    // This time the question is accepted: the ticked 0010 and 0021 go, and the title gains the "
    // *" modified mark.
    QTest::keyClick(list, Qt::Key_Delete); // OK
    EXPECT_EQ(column0(), (QStringList{"0020"}));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));

    EXPECT_EQ(action("Save1")->shortcut(), QKeySequence(QKeySequence::Save));
    // Ctrl+S saves to the opened path. The mark goes, Modified() becomes false, and the file on
    // disk contains the bytes of the remaining 0020 record.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_FALSE(form->Editor->editor().Modified());
    EXPECT_NE(readFile(path).find(asString(recordBytes(0x20, {2}))), std::string::npos);
}

// Maximised or widened, the last column takes the free width; what is
// stored is its own width.
TEST_F(EditorWindow, TheLastColumnTakesTheFreeWidth) {
    QHeaderView* header = list->horizontalHeader();
    // own is the last column's stored width, taken before any stretching.
    const int own = header->sectionSize(5);
    form->resize(form->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(5), own);
    // At the minimum size the last column keeps its own width and the columns together are wider
    // than the viewport, so the list scrolls.
    EXPECT_GT(header->length(), list->viewport()->width()); // scrolls
    form->resize(1600, 700);                                // as maximised on a large screen
    QApplication::processEvents();
    // This guards the premise: the viewport must be wider than all columns at their own widths, or
    // there is no free width to take.
    ASSERT_GT(list->viewport()->width(), header->length() - header->sectionSize(5) + own);
    EXPECT_EQ(header->length(), list->viewport()->width());
    // Widening column 1 by 40 makes the last column give up the same room, so the total still
    // equals the viewport width.
    header->resizeSection(1, header->sectionSize(1) + 40); // the others take room back
    EXPECT_EQ(header->length(), list->viewport()->width());
    form->close();
    // ColSize is a comma-separated list; its last entry is the last column's own width, not the
    // stretched one.
    EXPECT_EQ(form->Settings->ColSize.substr(form->Settings->ColSize.rfind(',') + 1),
              std::to_string(own));
}

// The pick list takes several records at once: added zero-filled.
TEST_F(EditorWindow, AddTakesSeveralPickedRecords) {
    openImage("T1_m.bin", {{0x10, {0, 1}}});
    // Returning false leaves any other modal alone; only the pick list is answered here.
    ModalAnswerer answerer([](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("PickDefinitionDlg")) {
            return false;
        }
        auto* table = modal->findChild<QTableWidget*>(QStringLiteral("DefinitionList"));
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Selecting both listed definitions, 0020 and 0021, adds both records in one go. Each is
        // zero-filled to its one byte and shown as 00.
        table->selectAll();
        return clickButton(modal, QStringLiteral("OK"));
    });
    action("RecordAdd1")->trigger();
    EXPECT_EQ(answerer.handled(), 1); // no edit dialog
    EXPECT_EQ(column0(), (QStringList{"0010", "0020", "0021"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("00"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("00"));
    // One Undo removes both added records, so the multiple add is a single undo step.
    action("Undo1")->trigger();
    EXPECT_EQ(column0(), (QStringList{"0010"}));
}

TEST_F(EditorWindow, ClosingStoresSortAndColumnWidths) {
    openImage("T1_w.bin", {{0x10, {0, 1}}});
    // One click on column 2 stores column 2 as the sort column with sort state 0. The resized
    // column 1 is stored as 300 among the six widths.
    clickHeader(2);
    list->horizontalHeader()->resizeSection(1, 300);
    form->close();
    EXPECT_EQ(form->Settings->SortState, 0);
    EXPECT_EQ(form->Settings->ColumnToSort, 2);
    EXPECT_EQ(form->Settings->ColSize, "64,300,50,160,50,50");
}

// The edit dialog on its own: the two fields follow each other, a refusal
// shows and keeps OK off, and out-of-range data needs a Yes.
TEST(EditRecordDialog, LinkedFieldsRefusalAndOutOfRangeConfirmation) {
    ScriptedDialogs dialogs;
    RecordEditRequest request;
    request.DataId = 0x10;
    request.Data = {0x00, 0x32};
    // Definition for 0010: two bytes, the explanation, and limits 0 to 100, which the range label
    // shows both in decimal and in four-digit hex.
    request.Definition = TFormat{0x10, 2, cp932("速度"), true, 0, 100};
    request.Language = "Japanese";
    TEditRecordDlg dlg(request, dialogs);
    dlg.show();
    auto* hex = dlg.findChild<QLineEdit*>(QStringLiteral("HexEdit"));
    auto* value = dlg.findChild<QLineEdit*>(QStringLiteral("ValueEdit"));
    auto* error = dlg.findChild<QLabel*>(QStringLiteral("ErrorLabel"));
    QPushButton* ok =
        dlg.findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"))->button(QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("IdLabel"))->text(), QStringLiteral("0010"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("ExplanationLabel"))->text(),
              QString::fromUtf8("速度"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("RangeLabel"))->text(),
              QString::fromUtf8("0 ～ 100 (0000 ～ 0064)"));
    EXPECT_EQ(hex->text(), QStringLiteral("0032"));
    EXPECT_EQ(value->text(), QStringLiteral("50"));

    value->selectAll();
    // Typing 75 into the value field rewrites the hex field as 004B, which is 75 in four hex
    // digits.
    QTest::keyClicks(value, QStringLiteral("75"));
    EXPECT_EQ(hex->text(), QStringLiteral("004B"));
    EXPECT_TRUE(ok->isEnabled());

    hex->selectAll();
    // 012 is three digits where two bytes need four. The error names both counts, OK is disabled,
    // and the value field is emptied.
    QTest::keyClicks(hex, QStringLiteral("012"));
    EXPECT_EQ(error->text(), QString::fromUtf8("データは 2 バイト（16進数 4 桁）です。入力は 3 桁です。"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(value->text(), QString()); // not the stale 75
    // Adding C completes 012C, which is 300 in decimal and beyond the limit 100, so the hex field
    // takes the out-of-range colour.
    QTest::keyClicks(hex, QStringLiteral("C"));
    EXPECT_TRUE(error->text().isEmpty());
    EXPECT_EQ(value->text(), QStringLiteral("300"));
    EXPECT_EQ(hex->palette().color(QPalette::Base), ParamListModel::kOutOfRange);

    // OK asks; No keeps the dialog open, Yes takes the data.
    dialogs.answers = {Answer::No};
    // With an out-of-range value, OK first asks a Yes/No question; No leaves the dialog open.
    ok->click();
    EXPECT_EQ(dialogs.messages.back().buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.messages.back().caption, "範囲外の値");
    EXPECT_TRUE(dlg.isVisible());
    dialogs.answers = {Answer::Yes};
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Yes accepts, and State().Bytes() holds the two bytes of 300: 0x01, then 0x2C.
    EXPECT_EQ(dlg.State().Bytes(), (std::vector<std::uint8_t>{0x01, 0x2C}));

    // In range again: no colour, no question.
    TEditRecordDlg again(request, dialogs);
    // A fresh dialog from the unchanged request starts at 50, inside 0 to 100, so OK accepts
    // without any message.
    again.show();
    const std::size_t asked = dialogs.messages.size();
    again.findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"))
        ->button(QDialogButtonBox::Ok)
        ->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.messages.size(), asked);
    EXPECT_NE(again.findChild<QLineEdit*>(QStringLiteral("HexEdit"))->palette().color(QPalette::Base),
              ParamListModel::kOutOfRange);
}

// Answers the edit dialog with a value (or cancels it when empty).
std::function<bool(QWidget*)> answerEdit(const QString& typed) {
    // Declines any modal that is not the edit dialog, leaving it to other handlers. Otherwise it
    // types the value over the old text and presses OK.
    return [typed](QWidget* modal) {
        auto* dlg = qobject_cast<TEditRecordDlg*>(modal);
        if (dlg == nullptr) {
            return false;
        }
        auto* box = dlg->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
        // An empty text cancels, which lets the tests check that a cancelled edit changes nothing
        // and records no undo step.
        if (typed.isEmpty()) {
            box->button(QDialogButtonBox::Cancel)->click();
            return true;
        }
        auto* value = dlg->findChild<QLineEdit*>(QStringLiteral("ValueEdit"));
        value->selectAll();
        QTest::keyClicks(value, typed);
        box->button(QDialogButtonBox::Ok)->click();
        return true;
    };
}

TEST_F(EditorWindow, DoubleClickEnterAndEditEntryOpenTheDialogAndUndoRedo) {
    // In read order, row 0 is 0020 with 01 and row 1 is 0010 with 0001.
    openImage("T1_d.bin", {{0x20, {1}}, {0x10, {0, 1}}});
    const QString title = form->windowTitle();
    {
        ModalAnswerer answerer(answerEdit(QStringLiteral("50")));
        const QRect cellRect = list->visualRect(list->model()->index(1, 1));
        // The click first makes row 1 current. The double-click on its explanation cell then opens
        // the edit dialog, where 50 gives 0032, inside the range.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellRect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellRect.center());
        EXPECT_EQ(answerer.handled(), 1);
    }
    EXPECT_EQ(cell(1, 3), QStringLiteral("0032"));
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
              ParamListModel::kInRange);
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 1);
    EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" *"));

    {
        ModalAnswerer answerer(answerEdit(QStringLiteral("9")));
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect);
        list->setFocus();
        // Return on the current row 0 opens the same dialog; 9 becomes 09 for the one-byte 0020.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(answerer.handled(), 1);
    }
    EXPECT_EQ(cell(0, 3), QStringLiteral("09"));
    {
        ModalAnswerer answerer(answerEdit(QString()));
        action("RecordEdit1")->trigger(); // cancelled: nothing changes
        EXPECT_EQ(answerer.handled(), 1);
    }

    // Ctrl+Z, Ctrl+Y.
    EXPECT_EQ(action("Undo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(action("Redo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Two Undos undo exactly the two accepted edits, newest first, so the cancelled edit recorded
    // nothing. Back at the start, the title loses " *" and Undo is disabled.
    action("Undo1")->trigger();
    EXPECT_EQ(cell(0, 3), QStringLiteral("01"));
    action("Undo1")->trigger();
    EXPECT_EQ(cell(1, 3), QStringLiteral("0001"));
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_FALSE(action("Undo1")->isEnabled());
    // Redo re-applies the first edit and makes its row current again. It stays enabled because the
    // 0020 edit can still be redone.
    action("Redo1")->trigger();
    EXPECT_EQ(cell(1, 3), QStringLiteral("0032"));
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 1);
    EXPECT_TRUE(action("Redo1")->isEnabled());
    EXPECT_EQ(form->windowTitle(), title + QStringLiteral(" *"));
}

TEST_F(EditorWindow, AddPicksADefinitionAndAppendsTheRecord) {
    openImage("T1_a.bin", {{0x10, {0, 1}}});
    // Answers two modals in turn: first the pick list, then the edit dialog for the picked
    // definition.
    ModalAnswerer answerer([](QWidget* modal) {
        if (modal->objectName() == QStringLiteral("PickDefinitionDlg")) {
            auto* table = modal->findChild<QTableWidget*>(QStringLiteral("DefinitionList"));
            EXPECT_EQ(table->rowCount(), 2); // 0020 and 0021; 0010 is in the image
            EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("0021"));
            EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("ABD"));
            EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("1"));
            // Row 1 of the pick list is 0021, ABD, one byte; the edit dialog that follows sets it
            // to 7, shown as 07.
            table->selectRow(1);
            return clickButton(modal, QStringLiteral("OK"));
        }
        return answerEdit(QStringLiteral("7"))(modal);
    });
    action("RecordAdd1")->trigger();
    // Both modals were handled. The new row is appended after 0010 and made current, and one Undo
    // removes it again.
    EXPECT_EQ(answerer.handled(), 2);
    EXPECT_EQ(column0(), (QStringList{"0010", "0021"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("07"));
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 1);
    action("Undo1")->trigger();
    EXPECT_EQ(column0(), (QStringList{"0010"}));
}

TEST_F(EditorWindow, ClosingWithChangesAsksAndCancelKeepsTheWindowOpen) {
    openImage("T1_x.bin", {{0x10, {0, 1}}});
    {
        ModalAnswerer answerer(answerEdit(QStringLiteral("2")));
        action("RecordEdit1")->trigger(); // no current row: a message instead
        EXPECT_EQ(answerer.handled(), 0);
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect);
        action("RecordEdit1")->trigger();
        EXPECT_EQ(answerer.handled(), 1);
    }
    // Closing with the unsaved edit asks with Save, Discard and Cancel. Cancel makes close()
    // return false and leaves the window shown; Discard closes it.
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.messages.back().buttons, Buttons::SaveDiscardCancel);
    dialogs.answers = {Answer::Discard};
    EXPECT_TRUE(form->close());
}

} // namespace
} // namespace qel::test
