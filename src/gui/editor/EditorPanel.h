#pragma once
// The parameter editor's widgets: the list over its item model, the tool
// bar, the machine-type box, the ID search, the status bar and the editor's
// menu entries, wired to the editor's commands. The main window creates the
// controls and hands them over; this class shows what the editor tells it.

#include "core/editor/ParamEditor.h"

#include <QObject>
#include <array>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QToolBar;
class QTableView;
class QUndoStack;

namespace qel {

class ParamListModel;

struct EditorControls {
    QMainWindow* window = nullptr;
    QTableView* list = nullptr;
    QToolBar* toolBar = nullptr;
    QComboBox* machineTypes = nullptr;
    QLineEdit* searchEdit = nullptr;
    QPushButton* searchButton = nullptr;
    // Data size, firm version, sort, communication type; the comparison
    // (shown only while there is one).
    std::array<QLabel*, 5> statusPanels{};
    // Menu entries.
    QAction* fileNew = nullptr;
    QAction* fileOpen = nullptr;
    QAction* fileSave = nullptr;
    QAction* fileSaveAs = nullptr;
    QAction* paramRecv = nullptr;
    QAction* paramSend = nullptr;
    QAction* commTypeSerial = nullptr;
    QAction* commTypeUdp = nullptr;
    QAction* recordEdit = nullptr;
    QAction* recordAdd = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
};

class TEditorPanel : public QObject, public EditorView {
    Q_OBJECT

public:
    TEditorPanel(const EditorControls& controls, EditorSettings settings, Dialogs& dialogs,
                 LanHost& host, ProgramFolders folders);
    ~TEditorPanel() override;

    TEditorPanel(const TEditorPanel&) = delete;
    TEditorPanel& operator=(const TEditorPanel&) = delete;

    [[nodiscard]] TParamEditor& editor() { return *editor_; }
    [[nodiscard]] ParamListModel& model() { return *model_; }

    // Start-up steps of the editor (before the serial ports, and last).
    void StartDefinitions();
    void StartStatus();
    // The least width of each column: its caption whole, with room for the
    // sort mark beside the caption of a sortable column.
    [[nodiscard]] const std::array<int, kColumnCount>& MinimumColumnWidths() const {
        return minimumWidths_;
    }
    // The columns' widths added up, the last at its own width: what the
    // list needs to show every column without scrolling.
    [[nodiscard]] int ListContentWidth() const;

    // The handlers of the editor's controls, named after them; each runs the
    // editor's command of that name's meaning.
    void FileNew1Execute() { editor_->NewImage(); }
    void FileOpenClick() { editor_->Open(); }
    void FileSave1Execute() { editor_->Save(); }
    void FileSaveAs1Execute() { editor_->SaveAs(); }
    void OpenBackup1Click() { editor_->OpenNewestBackup(); }
    void CompareFile1Click() { editor_->CompareWithFile(); }
    void ComparePrinter1Click() { editor_->CompareWithPrinter(); }
    void ParamUpLoad1Execute() { editor_->Receive(); }
    void ParamDownLoad1Execute() { editor_->Send(); }
    void ParamRecvClick() { editor_->ReceiveEntry(); }
    void ParamSendClick() { editor_->SendEntry(); }
    void ListView1ColumnClick(int column);
    void IdSearchButtonClick();
    void EraseButtonClick() { editor_->EraseTicked(); }
    void ComboBox1Change(int index) { editor_->ChangeMachineType(index); }
    void CommChgButtonClick() { editor_->ToggleCommType(); }
    void CommTypeSerialClick() { editor_->UseSerialComm(); }
    void CommTypeUdpClick() { editor_->UseUdpComm(); }
    // Close: the sort state and the column widths, for the settings.
    [[nodiscard]] EditorListState StoreState() const;

    // EditorView
    void RowsReset() override;
    void SetStatusText(int panel, const std::string& utf8) override;
    void SetTitle(const std::string& utf8) override;
    void SetImageCommandsEnabled(bool on) override;
    void SetEditCommandsEnabled(bool edit, bool add) override;
    void SetMachineTypeEntries(const std::vector<std::string>& cp932Names) override;
    void SelectMachineType(int index) override;
    void FocusList() override;
    void ShowRow(std::size_t row) override;
    void ShowCommType(std::int32_t type) override;
    std::optional<std::vector<std::uint8_t>> EditRecord(const RecordEditRequest& request) override;
    std::vector<std::size_t> PickDefinitions(const std::vector<TFormat>& choices) override;
    void ChangeMade(std::shared_ptr<const RecordsChange> change) override;
    void ChangesCleared() override;

    [[nodiscard]] QUndoStack& undoStack() { return *undoStack_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void AddBackupEntry();
    void AddCompareEntries();
    void ShowSortIndicator();
    void EditCurrentRecord();
    // Space: ticks (or unticks) the selected rows.
    void TickSelectedRows();
    void MeasureMinimumWidths();
    // The last column takes the width the others leave free in the list,
    // and never less than its own width.
    void FitLastColumn();

    EditorControls c_;
    Dialogs& dialogs_;
    QUndoStack* undoStack_ = nullptr;
    std::unique_ptr<TParamEditor> editor_;
    ParamListModel* model_ = nullptr;
    QAction* eraseAction_ = nullptr;
    QAction* openBackupAction_ = nullptr;
    QAction* compareFileAction_ = nullptr;
    QAction* comparePrinterAction_ = nullptr;
    QAction* commChgAction_ = nullptr;
    bool applyingWidths_ = false;
    bool fittingLast_ = false;
    int lastColumnWidth_ = 0; // the last column's own width, as stored
    std::array<int, kColumnCount> minimumWidths_{};
    std::array<int, kColumnCount> storedWidths_{}; // as read at start
};

} // namespace qel
