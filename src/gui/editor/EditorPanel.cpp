/*
 * Connects the parameter editor TParamEditor to its Qt widgets. The panel creates the editor, a
 * ParamListModel over it and a QUndoStack. It wires the menu entries, the tool bar, the list's
 * keys and the search field to editor calls. The panel is also handed to the editor at
 * construction; its remaining methods show dialogs, push undo entries and update the list, status
 * texts, title and commands. Column widths are managed here: each column has a measured minimum,
 * the last column fills the viewport's free width, and StoreState returns the stored widths
 * unchanged for columns the user never resized.
 */
#include "gui/editor/EditorPanel.h"

#include "gui/editor/EditRecordDlg.h"
#include "gui/editor/ParamListModel.h"
#include "core/common/Language.h"
#include "core/text/Cp932.h"
#include "core/params/Misc.h"
#include "gui/text/QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

namespace qel {
namespace {

// The title SetTitle shows when it is given an empty text.
constexpr const char* kWindowCaption = "KELMO TRQ";
// The lowest widths in pixels, one per column; MeasureMinimumWidths raises each one to what its
// caption needs.
constexpr int kMinimumColumnWidths[kColumnCount] = {60, 36, 48, 48, 48, 48};

// "Short|long" hints: the short one as tool tip, the long one in the status bar.
void setHint(QAction* action, const char* hint) {
    const QString text = QString::fromUtf8(hint);
    // section(…, 0, 0) takes the text before the first '|', and section(…, 1) takes everything
    // after it. "Open|Open a file" gives the tool tip "Open" and the status tip "Open a file". A
    // hint without '|' becomes the whole tool tip, with an empty status tip.
    action->setToolTip(text.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(text.section(QLatin1Char('|'), 1));
}

// One change of the records on the undo stack. The change is in effect when
// it is pushed, so the push's own redo does nothing.
class RecordsUndoCommand : public QUndoCommand {
public:
    // The stack shows the change's own text for undo and redo. The shared pointer keeps the change
    // alive for as long as the stack holds the command.
    RecordsUndoCommand(TParamEditor& editor, std::shared_ptr<const RecordsChange> change)
        : QUndoCommand(text::fromUtf8(change->Text)), editor_(editor),
          change_(std::move(change)) {}
    void undo() override { editor_.UndoChange(*change_); }
    void redo() override {
        // pushed_ starts true and is cleared by the call that QUndoStack::push makes. Every later
        // redo comes after an undo, and it applies the change again.
        if (pushed_) {
            pushed_ = false;
            return;
        }
        editor_.RedoChange(*change_);
    }

private:
    TParamEditor& editor_;
    std::shared_ptr<const RecordsChange> change_;
    bool pushed_ = true;
};

} // namespace

TEditorPanel::TEditorPanel(const EditorControls& controls, EditorSettings settings,
                           Dialogs& dialogs, LanHost& host, ProgramFolders folders)
    : c_(controls), dialogs_(dialogs),
      editor_(std::make_unique<TParamEditor>(std::move(settings), dialogs, *this, host,
                                             std::move(folders))) {
    // The model is parented to the panel, which deletes it.
    model_ = new ParamListModel(*editor_, this);
    QTableView* list = c_.list;
    list->setModel(model_);
    QHeaderView* header = list->horizontalHeader();
    // Qt's stretching of the last section is off, and FitLastColumn sizes that section instead. A
    // minimum section size of 0 leaves the per-column minimums to the resize handler below.
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(0);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1ColumnClick(column); });
    // Measured after the model is set, because the captions come from the model's header data.
    MeasureMinimumWidths();
    // Each column keeps its own minimum width when the user drags it; the
    // last one then takes what the others leave free.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int i, int, int size) {
        // Resizes made by StartDefinitions or FitLastColumn themselves are ignored through the two
        // flags, so fitting does not feed back into this handler.
        if (applyingWidths_ || fittingLast_ || i < 0 || i >= kColumnCount) {
            return;
        }
        // A drag below the minimum snaps back. For example, a column with minimum 48 dragged to 30
        // is set to 48. That resize raises this signal again with 48, which passes and refits the
        // last column.
        if (size < minimumWidths_[static_cast<std::size_t>(i)]) {
            header->resizeSection(i, minimumWidths_[static_cast<std::size_t>(i)]);
            return;
        }
        // Only a drag of the last column changes its remembered own width. Dragging any other
        // column only makes the last one fill the free space again.
        if (i == kColumnCount - 1) {
            lastColumnWidth_ = size;
        }
        FitLastColumn();
    });
    // The viewport's resize events refit the last column (see eventFilter).
    list->viewport()->installEventFilter(this);

    // Rows of one text line each, the same height for all: a large image
    // then lays out without measuring every row.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);

    undoStack_ = new QUndoStack(this);
    BuildToolBar();

    // activated fires only on a user's choice, not on setCurrentIndex, so SelectMachineType does
    // not lead back into ComboBox1Change.
    connect(c_.machineTypes, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ComboBox1Change(index); });
    connect(c_.searchButton, &QPushButton::clicked, this, [this] { IdSearchButtonClick(); });
    // The search field's keys are filtered in eventFilter.
    c_.searchEdit->installEventFilter(this);

    connect(c_.fileNew, &QAction::triggered, this, [this] { FileNew1Execute(); });
    connect(c_.fileOpen, &QAction::triggered, this, [this] { FileOpenClick(); });
    connect(c_.fileSave, &QAction::triggered, this, [this] { FileSave1Execute(); });
    connect(c_.fileSaveAs, &QAction::triggered, this, [this] { FileSaveAs1Execute(); });
    connect(c_.paramRecv, &QAction::triggered, this, [this] { ParamRecvClick(); });
    connect(c_.paramSend, &QAction::triggered, this, [this] { ParamSendClick(); });
    connect(c_.commTypeSerial, &QAction::triggered, this, [this] { CommTypeSerialClick(); });
    connect(c_.commTypeUdp, &QAction::triggered, this, [this] { CommTypeUdpClick(); });
    // Must come before AddCompareEntries, which places its submenu after the backup entry.
    AddBackupEntry();
    AddCompareEntries();
    setHint(c_.fileNew, "新規作成|新しいパラメータファイルを作成する");
    setHint(c_.fileOpen, "開く|既存のファイルを開く");
    setHint(c_.fileSave, "上書き保存|現在のファイルに上書きで保存");
    setHint(c_.fileSaveAs, "別名で保存|現在のファイルに新しい名前をつけて保存");

    // Editing: double-click, Enter on the list, or the Edit entry; undo and
    // redo through the undo stack.
    const std::string& lang = editor_->Language();
    c_.recordEdit->setText(text::fromUtf8(pickText(lang, "編集(&E)...", "&Edit...")));
    c_.recordAdd->setText(text::fromUtf8(pickText(lang, "追加(&A)...", "&Add...")));
    c_.undo->setText(text::fromUtf8(pickText(lang, "元に戻す(&U)", "&Undo")));
    c_.redo->setText(text::fromUtf8(pickText(lang, "やり直し(&R)", "&Redo")));
    setHint(c_.recordEdit, pickText(lang, "編集|選択したデータレコードの値を編集",
                                    "Edit|Edit the value of the selected data record"));
    setHint(c_.recordAdd,
            pickText(lang, "追加|機種データファイルにあってイメージにないデータレコードを追加",
                     "Add|Add a data record the machine type defines but the image lacks"));
    c_.recordEdit->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    c_.recordAdd->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    c_.undo->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowBack));
    c_.redo->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowForward));
    // The editor's keys act while its menus are shown.
    c_.fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    c_.fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    c_.undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    c_.redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both start disabled; from then on, the stack's canUndoChanged and canRedoChanged keep them
    // in step.
    c_.undo->setEnabled(false);
    c_.redo->setEnabled(false);
    connect(c_.recordEdit, &QAction::triggered, this, [this] { EditCurrentRecord(); });
    connect(c_.recordAdd, &QAction::triggered, this, [this] { editor_->AddRecord(); });
    connect(c_.undo, &QAction::triggered, undoStack_, &QUndoStack::undo);
    connect(c_.redo, &QAction::triggered, undoStack_, &QUndoStack::redo);
    connect(undoStack_, &QUndoStack::canUndoChanged, c_.undo, &QAction::setEnabled);
    connect(undoStack_, &QUndoStack::canRedoChanged, c_.redo, &QAction::setEnabled);
    // A double-click on a row edits that row; one on blank space gives an invalid index and does
    // nothing.
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            editor_->EditRow(static_cast<std::size_t>(index.row()));
        }
    });
    // Also installed on the list itself: key presses arrive at the list, while resizes arrive at
    // the viewport.
    list->installEventFilter(this);
}

// The newest backup of the printer, in the File menu after Open.
void TEditorPanel::AddBackupEntry() {
    const std::string& lang = editor_->Language();
    openBackupAction_ = new QAction(
        text::fromUtf8(pickText(lang, "最新のバックアップを開く(&B)", "Open Latest &Backup")),
        c_.window);
    openBackupAction_->setObjectName(QStringLiteral("OpenBackup1"));
    setHint(openBackupAction_,
            pickText(lang,
                     "最新のバックアップを開く|パラメータ送信の前に受信した、このプリンタの最新の"
                     "パラメータを開く",
                     "Open latest backup|Open this printer's newest parameters, received before a "
                     "parameter send"));
    connect(openBackupAction_, &QAction::triggered, this, [this] { OpenBackup1Click(); });
    // The entry goes into every menu that holds the Open action, directly after Open. When Open is
    // the last entry, insertAction with nullptr appends it at the end.
    for (QObject* owner : c_.fileOpen->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            const QList<QAction*> entries = menu->actions();
            const qsizetype at = entries.indexOf(c_.fileOpen);
            menu->insertAction(at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr,
                               openBackupAction_);
        }
    }
}

// Compare with...: a submenu of the File menu after the backup entry.
void TEditorPanel::AddCompareEntries() {
    const std::string& lang = editor_->Language();
    // The submenu is parented to the window, so it lives as long as the window does.
    auto* menu = new QMenu(text::fromUtf8(pickText(lang, "比較(&M)", "Co&mpare With")), c_.window);
    menu->setObjectName(QStringLiteral("Compare1"));
    compareFileAction_ =
        menu->addAction(text::fromUtf8(pickText(lang, "ファイル(&F)...", "&File...")));
    compareFileAction_->setObjectName(QStringLiteral("CompareFile1"));
    setHint(compareFileAction_,
            pickText(lang, "ファイルと比較|リストのパラメータとファイルのパラメータの違いを表示",
                     "Compare with a file|Mark how the listed parameters differ from a file's"));
    comparePrinterAction_ = menu->addAction(text::fromUtf8(
        pickText(lang, "プリンタの現在のパラメータ(&P)", "The &Printer's Parameters")));
    comparePrinterAction_->setObjectName(QStringLiteral("ComparePrinter1"));
    setHint(comparePrinterAction_,
            pickText(lang,
                     "プリンタと比較|プリンタの現在のパラメータを受信し、リストとの違いを表示",
                     "Compare with the printer|Receive the printer's current parameters and mark "
                     "how the list differs from them"));
    connect(compareFileAction_, &QAction::triggered, this, [this] { CompareFile1Click(); });
    connect(comparePrinterAction_, &QAction::triggered, this, [this] { ComparePrinter1Click(); });
    // Placed like the backup entry: after it in each menu that holds it, or at the end. The backup
    // action must already be in a menu, or the submenu is placed nowhere.
    for (QObject* owner : openBackupAction_->associatedObjects()) {
        if (auto* fileMenu = qobject_cast<QMenu*>(owner)) {
            const QList<QAction*> entries = fileMenu->actions();
            const qsizetype at = entries.indexOf(openBackupAction_);
            fileMenu->insertMenu(at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr,
                                 menu);
        }
    }
}

void TEditorPanel::EditCurrentRecord() {
    const QModelIndex current = c_.list->selectionModel()->currentIndex();
    // Without a current index the editor gets an empty optional instead of a row number.
    editor_->EditRow(current.isValid() ? std::optional<std::size_t>(current.row())
                                       : std::nullopt);
}

void TEditorPanel::ListView1ColumnClick(int column) {
    editor_->SortByColumn(column);
    // The mark is refreshed after sorting, so it shows the editor's new sort state.
    ShowSortIndicator();
}

void TEditorPanel::IdSearchButtonClick() {
    editor_->SearchId(text::toUtf8(c_.searchEdit->text()));
}

std::optional<std::vector<std::uint8_t>> TEditorPanel::EditRecord(
    const RecordEditRequest& request) {
    // Runs modally. It returns nullopt on Cancel or close, and otherwise the bytes the state holds
    // after the editing.
    TEditRecordDlg dlg(request, dialogs_, c_.window);
    dlg.setObjectName(QStringLiteral("EditRecordDlg"));
    if (dlg.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dlg.State().Bytes();
}

// Returns the indexes into choices of the picked rows, in ascending order, or an empty list on
// cancel. The table's rows follow the order of choices, so a row number is a choice index.
std::vector<std::size_t> TEditorPanel::PickDefinitions(const std::vector<TFormat>& choices) {
    const std::string& lang = editor_->Language();
    QDialog dlg(c_.window);
    dlg.setObjectName(QStringLiteral("PickDefinitionDlg"));
    dlg.setWindowTitle(text::fromUtf8(pickText(lang, "データレコード追加", "Add data record")));
    auto* layout = new QVBoxLayout(&dlg);
    auto* hint =
        new QLabel(text::fromUtf8(pickText(
                       lang, "Ctrl キーや Shift キーを押しながらクリックすると複数選べます。",
                       "Hold Ctrl or Shift while clicking to pick several.")),
                   &dlg);
    hint->setObjectName(QStringLiteral("PickHint"));
    layout->addWidget(hint);
    auto* table = new QTableWidget(static_cast<int>(choices.size()), 3, &dlg);
    table->setObjectName(QStringLiteral("DefinitionList"));
    table->setHorizontalHeaderLabels({text::fromUtf8(ColumnCaption(lang, kColumnDataId)),
                                      text::fromUtf8(ColumnCaption(lang, kColumnExplanation)),
                                      text::fromUtf8(ColumnCaption(lang, kColumnSize))});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const TFormat& def = choices[i];
        const int row = static_cast<int>(i);
        // The data ID as at least four zero-padded upper-case hexadecimal digits: 0x1a gives
        // "001A".
        table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("%1").arg(
                                   def.DataId, 4, 16, QLatin1Char('0')).toUpper()));
        table->setItem(row, 1, new QTableWidgetItem(text::fromCp932(def.Description)));
        table->setItem(row, 2, new QTableWidgetItem(QString::number(def.Size)));
    }
    table->resizeColumnsToContents();
    // The first row starts selected, so OK right away picks it.
    table->selectRow(0);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // A double-click accepts with the clicked row selected.
    connect(table, &QTableWidget::cellDoubleClicked, &dlg, &QDialog::accept);
    // At least 420 pixels wide, or wider so that the hint plus 24 pixels fits.
    dlg.resize(std::max(420, hint->sizeHint().width() + 24), 320);
    if (dlg.exec() != QDialog::Accepted) {
        return {};
    }
    std::vector<std::size_t> picked;
    for (const QModelIndex& row : table->selectionModel()->selectedRows()) {
        picked.push_back(static_cast<std::size_t>(row.row()));
    }
    // selectedRows follows the order of the selection, so the indexes are sorted here.
    std::sort(picked.begin(), picked.end());
    return picked;
}

void TEditorPanel::ChangeMade(std::shared_ptr<const RecordsChange> change) {
    // The stack owns the command from here on.
    undoStack_->push(new RecordsUndoCommand(*editor_, std::move(change)));
}

// Clearing the stack also turns Undo and Redo off through its can-signals.
void TEditorPanel::ChangesCleared() { undoStack_->clear(); }

TEditorPanel::~TEditorPanel() = default;

void TEditorPanel::BuildToolBar() {
    QToolBar* bar = c_.toolBar;
    QStyle* style = QApplication::style();
    // The file commands and the transfers share their menu entries' actions.
    c_.fileNew->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    c_.fileOpen->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    c_.fileSave->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    c_.paramRecv->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    c_.paramSend->setIcon(style->standardIcon(QStyle::SP_ArrowUp));

    eraseAction_ = new QAction(style->standardIcon(QStyle::SP_TrashIcon),
                               QString::fromUtf8("削除"), this);
    eraseAction_->setObjectName(QStringLiteral("EraseAction"));
    eraseAction_->setToolTip(QString::fromUtf8("チェックしたデータレコードを削除 (Delete)"));
    connect(eraseAction_, &QAction::triggered, this, [this] { EraseButtonClick(); });
    commChgAction_ = new QAction(style->standardIcon(QStyle::SP_BrowserReload),
                                 QString::fromUtf8("通信切替"), this);
    commChgAction_->setObjectName(QStringLiteral("CommChgAction"));
    commChgAction_->setToolTip(QString::fromUtf8("通信切替"));
    connect(commChgAction_, &QAction::triggered, this, [this] { CommChgButtonClick(); });

    // The new buttons go in front of whatever the bar already holds, in the table's order; on an
    // empty bar they are appended.
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    const std::pair<QAction*, const char*> buttons[] = {
        {c_.fileNew, "NewButton"},     {c_.fileOpen, "OpenButton"},
        {c_.fileSave, "SaveButton"},   {c_.paramRecv, "RecvButton"},
        {c_.paramSend, "SendButton"},  {eraseAction_, "EraseButton"},
        {c_.recordEdit, "EditButton"}, {c_.recordAdd, "AddButton"},
        {c_.undo, "UndoButton"},       {c_.redo, "RedoButton"},
        {commChgAction_, "CommChgButton"},
    };
    for (const auto& [action, name] : buttons) {
        bar->insertAction(first, action);
        if (QWidget* button = bar->widgetForAction(action)) {
            // Object names let each button be found with findChild.
            button->setObjectName(QString::fromLatin1(name));
        }
        // A separator goes after Save, after Redo and after the comm switch. It sets apart the
        // file buttons, the transfer, record and undo buttons, the switch, and the bar's earlier
        // contents.
        if (action == c_.fileSave || action == c_.redo || action == commChgAction_) {
            bar->insertSeparator(first);
        }
    }
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TEditorPanel::StartDefinitions() {
    // The stored widths, each at least its column's minimum (a caption is
    // never cut, whatever was stored or designed).
    const std::array<int, kColumnCount> stored = editor_->StartDefinitions();
    // The flag keeps the sectionResized handler from snapping or refitting while the loop runs.
    applyingWidths_ = true;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        c_.list->horizontalHeader()->resizeSection(static_cast<int>(i),
                                                   std::max(stored[i], minimumWidths_[i]));
    }
    applyingWidths_ = false;
    // The widths are kept as loaded, including any below their minimum, so that StoreState can
    // tell which columns were left untouched.
    storedWidths_ = stored;
    // The last column's own width, raised to its minimum: a stored 30 with a minimum of 60 gives
    // 60.
    lastColumnWidth_ = std::max(stored[kColumnCount - 1], minimumWidths_[kColumnCount - 1]);
    FitLastColumn();
    ShowSortIndicator();
}

int TEditorPanel::ListContentWidth() const {
    const QHeaderView* header = c_.list->horizontalHeader();
    // The last column counts at its own width, not at the width that fills the viewport, so the
    // sum is what the columns need.
    int width = lastColumnWidth_;
    for (int i = 0; i < kColumnCount - 1; ++i) {
        width += header->sectionSize(i);
    }
    return width;
}

void TEditorPanel::MeasureMinimumWidths() {
    // What the header itself asks for a caption: the style's size of the
    // section with its text, and with the sort mark for a sortable column.
    QHeaderView* header = c_.list->horizontalHeader();
    header->ensurePolished();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Horizontal;
    // Measured in bold, as the header measures its own sections: a little
    // room to spare rather than a caption cut by a pixel.
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    for (int i = 0; i < kColumnCount; ++i) {
        option.section = i;
        option.text = model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // Columns up to kColumnSize are measured with a sort mark, and the later ones without.
        option.sortIndicator =
            i <= kColumnSize ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
        const QSize needed =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        // The larger of the fixed floor and the style's width: a caption that needs 70 pixels in a
        // column with floor 48 gives 70.
        minimumWidths_[static_cast<std::size_t>(i)] =
            std::max(kMinimumColumnWidths[i], needed.width());
    }
}

void TEditorPanel::FitLastColumn() {
    QHeaderView* header = c_.list->horizontalHeader();
    constexpr int last = kColumnCount - 1;
    int others = 0;
    for (int i = 0; i < last; ++i) {
        others += header->sectionSize(i);
    }
    // The last column keeps at least its own width, and otherwise fills the rest of the viewport.
    // With viewport 600 and the other columns at 400: own width 150 gives 200, and own width 250
    // stays 250.
    const int target = std::max(lastColumnWidth_, c_.list->viewport()->width() - others);
    // Resizes only on a change, and the flag makes the sectionResized handler ignore this resize.
    if (header->sectionSize(last) != target) {
        fittingLast_ = true;
        header->resizeSection(last, target);
        fittingLast_ = false;
    }
}

void TEditorPanel::StartStatus() { editor_->StartStatus(); }

EditorListState TEditorPanel::StoreState() const {
    // The last column's own width, not the free width it fills. A column
    // the user left as it was shown keeps its stored width (which may be
    // below its minimum): a run that resizes nothing changes nothing.
    std::array<int, kColumnCount> widths{};
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        const int shown = i == kColumnCount - 1
                              ? lastColumnWidth_
                              : c_.list->horizontalHeader()->sectionSize(static_cast<int>(i));
        // A shown width equal to the loaded width raised to its minimum counts as untouched. With
        // stored 30 and minimum 60, a shown 60 is stored as 30, and a shown 80 is stored as 80.
        widths[i] =
            shown == std::max(storedWidths_[i], minimumWidths_[i]) ? storedWidths_[i] : shown;
    }
    return editor_->StoreState(widths);
}

void TEditorPanel::ShowSortIndicator() {
    QHeaderView* header = c_.list->horizontalHeader();
    const ParamList& list = editor_->List();
    // Image order means unsorted, so the header shows no mark.
    const bool sorted = list.SortState() != kSortImageOrder;
    header->setSortIndicatorShown(sorted);
    if (sorted) {
        header->setSortIndicator(list.ColumnToSort(), list.SortState() == kSortAscending
                                                           ? Qt::AscendingOrder
                                                           : Qt::DescendingOrder);
    }
}

void TEditorPanel::RowsReset() {
    // Every row is fetched again from the editor.
    model_->reset();
    // The row header carries the comparison's marks, while there is one.
    c_.list->verticalHeader()->setVisible(editor_->Comparison().has_value());
}

void TEditorPanel::SetStatusText(int panel, const std::string& utf8) {
    // A panel number out of range, or a panel without a label, is ignored.
    if (panel < 0 || panel >= static_cast<int>(c_.statusPanels.size())) {
        return;
    }
    QLabel* label = c_.statusPanels[static_cast<std::size_t>(panel)];
    if (label == nullptr) {
        return;
    }
    label->setText(text::fromUtf8(utf8));
    // Only panel 4 gets the tool tip, and it is hidden while its text is empty.
    if (panel == 4) {
        // The counts may run past a narrow window's edge: the tool tip
        // shows them whole.
        label->setToolTip(label->text());
        label->setVisible(!utf8.empty());
    }
}

void TEditorPanel::SetTitle(const std::string& utf8) {
    c_.window->setWindowTitle(utf8.empty() ? QString::fromUtf8(kWindowCaption)
                                           : text::fromUtf8(utf8));
}

void TEditorPanel::SetImageCommandsEnabled(bool on) {
    // The commands that need an open image: save, save as, send, erase and both compares.
    for (QAction* a : {c_.fileSave, c_.fileSaveAs, c_.paramSend, eraseAction_, compareFileAction_,
                       comparePrinterAction_}) {
        a->setEnabled(on);
    }
}

void TEditorPanel::SetEditCommandsEnabled(bool edit, bool add) {
    c_.recordEdit->setEnabled(edit);
    c_.recordAdd->setEnabled(add);
}

void TEditorPanel::SetMachineTypeEntries(const std::vector<std::string>& cp932Names) {
    c_.machineTypes->clear();
    for (const std::string& name : cp932Names) {
        c_.machineTypes->addItem(text::fromCp932(name));
    }
}

void TEditorPanel::SelectMachineType(int index) { c_.machineTypes->setCurrentIndex(index); }

void TEditorPanel::FocusList() { c_.list->setFocus(); }

void TEditorPanel::ShowRow(std::size_t row) {
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    c_.list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    c_.list->scrollTo(index, QAbstractItemView::EnsureVisible);
    c_.list->setFocus();
}

void TEditorPanel::ShowCommType(std::int32_t type) {
    // Type 0 checks the serial entry and type 1 the UDP entry; any other value leaves both
    // unchecked.
    c_.commTypeSerial->setChecked(type == 0);
    c_.commTypeUdp->setChecked(type == 1);
}

void TEditorPanel::TickSelectedRows() {
    QItemSelectionModel* selection = c_.list->selectionModel();
    QModelIndexList rows = selection->selectedRows(0);
    const QModelIndex current = selection->currentIndex();
    // With no selected rows, the current row alone is used; with no current row either, nothing
    // changes.
    if (rows.isEmpty() && current.isValid()) {
        rows << current.siblingAtColumn(0);
    }
    if (rows.isEmpty()) {
        return;
    }
    // All alike: ticked unless the current row is ticked already.
    const QModelIndex lead = current.isValid() ? current.siblingAtColumn(0) : rows.first();
    // When the current row is already ticked, every selected row is unticked; otherwise every
    // selected row is ticked, whatever its own state.
    const bool tick = lead.data(Qt::CheckStateRole).toInt() != Qt::Checked;
    for (const QModelIndex& row : rows) {
        model_->setData(row, tick ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

bool TEditorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.list->viewport() && event->type() == QEvent::Resize) {
        FitLastColumn();
    }
    // On the list: Enter edits the current row, Space ticks the selected
    // rows, Delete erases the ticked ones (after the question).
    if (watched == c_.list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Alt or Meta pass through, so shortcuts such as Ctrl+Z still reach their
        // actions.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return QObject::eventFilter(watched, event);
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EditCurrentRecord();
            return true;
        case Qt::Key_Space:
            TickSelectedRows();
            return true;
        case Qt::Key_Delete:
            // Delete is consumed even while erasing is disabled, so the list never handles it
            // itself.
            if (eraseAction_->isEnabled()) {
                EraseButtonClick();
            }
            return true;
        default:
            break;
        }
    }
    // The search field takes hexadecimal digits (upper-cased), blanks and
    // control keys; Enter and every other character are dropped.
    if (watched == c_.searchEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is swallowed here and never reaches the field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            return true;
        }
        const QString typed = key->text();
        // Only a single printable character is filtered; keys without printable text, such as
        // Backspace or the arrows, pass unchanged.
        if (typed.size() == 1 && typed[0].isPrint()) {
            // FilterHexKey returns 0 for a refused key, the key itself for one let through, or a
            // different character, which is inserted here in its place (e.g. 'a' becomes 'A').
            const char32_t accepted = FilterHexKey(typed[0].unicode());
            if (accepted == 0) {
                return true;
            }
            if (accepted != typed[0].unicode()) {
                c_.searchEdit->insert(QString(QChar(static_cast<char16_t>(accepted))));
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qel
