#pragma once
// The parameter editor: the list of an image's data records, the machine
// type they are read with, the editor's files and its own send and receive.
// TParamEditor runs every command over the pieces that hold the editor's
// state; the window shows what it is told through EditorView and answers
// questions through Dialogs, so the whole editor runs without a display.
//
// The editor owns its image, its definitions and its machine type. It takes
// a copy of the settings it needs when it starts and hands back its list
// state when the window closes; it holds no reference into another object.
// Nothing but the user's own commands changes its image.
//
// Texts: data texts (machine types, row texts) are cp932; texts handed to the
// view and to dialogs are UTF-8; file names and folders are paths in the
// platform's own form.

#include "core/editor/ChangeCount.h"
#include "core/editor/EditorFile.h"
#include "core/editor/EditorTransfers.h"
#include "core/editor/ParamList.h"
#include "core/editor/RecordEdit.h"
#include "core/ops/LanOperations.h"
#include "core/params/FileNaming.h"
#include "core/params/ListRows.h"
#include "core/params/MachineTypes.h"
#include "core/params/ModelData.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/ProgramFolders.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class Dialogs;
class TQELIniFile;

// What the editor takes from the settings when the window starts.
struct EditorSettings {
    std::string Language;
    std::vector<std::string> TypeNames;          // the valid machine types, cp932
    std::map<std::string, TModelData> TypeTable; // their header values
    std::string DefaultType;                     // FileName
    std::int32_t SortState = kSortImageOrder;
    std::int32_t ColumnToSort = kColumnDataId;
    std::string ColSize;
    std::string PRFileName = "*.prm"; // the printer-side names of the receive
    std::string PSFileName = "*.prm"; // and of the send
};
EditorSettings EditorSettingsFrom(const TQELIniFile& settings);

// An image file read and decoded as Open reads it, not yet shown: the
// editor's work before it touches its list. Made on any thread, so that a
// program started with an image can read it while its window is being
// built (PrepareImage; TParamEditor::OpenPrepared shows it).
struct PreparedImage {
    std::filesystem::path Path;
    TModelData Type;      // the machine type decoded with
    std::string Language; // of the messages
    bool Read = false;    // the file was read; else ReadReason says why not
    std::string ReadReason;
    ImageResult Parsed;
    std::unique_ptr<TQELParamData> Data; // the decoded image (raw bytes in Image)
};
PreparedImage PrepareImage(const std::filesystem::path& path, const TModelData& type,
                           const std::string& language);
// The machine type the editor starts with (FileName), whose header values
// an image opened at start is decoded with.
TModelData StartTypeData(const EditorSettings& settings);

// What the editor hands back when the window closes.
struct EditorListState {
    std::int32_t SortState = kSortImageOrder;
    std::int32_t ColumnToSort = kColumnDataId;
    std::string ColSize;
};
void StoreEditorListState(const EditorListState& state, TQELIniFile& settings);

// One change of the image's records, as undo and redo replay it: the
// records before and after, and the record (image position) to show after
// each; -1 shows none.
struct RecordsChange {
    std::string Text; // UTF-8, the undo entry's name
    TParams Before;
    TParams After;
    std::int32_t ShowBefore = -1;
    std::int32_t ShowAfter = -1;
};

// What the editor needs of its window.
class EditorView {
public:
    virtual ~EditorView() = default;
    // The rows were rebuilt or put in another order: show them anew.
    virtual void RowsReset() = 0;
    virtual void SetStatusText(int panel, const std::string& utf8) = 0;
    // The window title; empty for the window's own caption.
    virtual void SetTitle(const std::string& utf8) = 0;
    // Save, Save As, the send entries and the erase button.
    virtual void SetImageCommandsEnabled(bool on) = 0;
    // Edit (an image exists) and Add (an image and definitions exist).
    virtual void SetEditCommandsEnabled(bool edit, bool add) {
        (void)edit;
        (void)add;
    }
    virtual void SetMachineTypeEntries(const std::vector<std::string>& cp932Names) = 0;
    // Selects an entry of the machine-type box without running its change
    // handler; -1 selects none.
    virtual void SelectMachineType(int index) = 0;
    virtual void FocusList() = 0;
    // Makes this row (displayed order) the only selected and the focused one,
    // scrolls it fully into view and gives the list the keyboard focus.
    virtual void ShowRow(std::size_t row) = 0;
    // Marks the communication type in use (0 serial, 1 UDP) in the menu.
    virtual void ShowCommType(std::int32_t type) = 0;

    // The edit dialog: the record's new data (of the request's size), or
    // nothing when it is cancelled.
    virtual std::optional<std::vector<std::uint8_t>> EditRecord(const RecordEditRequest& request) {
        (void)request;
        return std::nullopt;
    }
    // The pick list of the definitions a record can be added for: the
    // positions in `choices` of those picked (one or several, in list
    // order), or none when it is cancelled.
    virtual std::vector<std::size_t> PickDefinitions(const std::vector<TFormat>& choices) {
        (void)choices;
        return {};
    }
    // A change was made (and is in effect): the undo history takes it and
    // later undoes and redoes it through TParamEditor::UndoChange/RedoChange.
    virtual void ChangeMade(std::shared_ptr<const RecordsChange> change) { (void)change; }
    // New, Open and Receive: the undo history starts empty.
    virtual void ChangesCleared() {}
};

// The editor's commands. Each is named by what it does; the window's handlers
// (TEditorPanel), named after their controls, call them. The editor owns the
// pieces that hold its state: the image and its definitions, the list and
// its order (ParamList), the file (EditorFile), the change count
// (ChangeCount) and the transfers (EditorTransfers).
class TParamEditor {
public:
    // The design widths of the six columns.
    static constexpr std::array<int, kColumnCount> kDesignColumnWidths = {64, 256, 50, 160, 50, 50};

    // `folders` say where the machine types' definition files are; `host`
    // runs the editor's transfers.
    TParamEditor(EditorSettings settings, Dialogs& dialogs, EditorView& view, LanHost& host,
                 ProgramFolders folders);

    // Start-up, before the serial ports: sort state, machine-type box and
    // the default machine type's definitions. Returns the column widths to
    // apply (the stored ones, or the design widths when the stored list is
    // not six numbers).
    std::array<int, kColumnCount> StartDefinitions();
    // Start-up, last step: status texts, no current image, commands off.
    void StartStatus();
    // Close: the sort state and the column widths, for the settings.
    [[nodiscard]] EditorListState StoreState(
        const std::array<int, kColumnCount>& columnWidths) const;

    // The list.
    void RefillList();
    void SortByColumn(int column);
    void SearchId(std::string_view searchText);
    // The check box of a row (displayed order), as the user ticks it.
    void SetRowChecked(std::size_t row, bool checked);
    // Removes the records of the ticked rows (after a question).
    void EraseTicked();

    // The machine type. The entry `index` of the type box, after a question.
    void ChangeMachineType(int index);
    // Loads the machine type's definitions and makes it current.
    SwitchOutcome SwitchMachineType(const std::string& name);

    // Editing. The edit dialog for the record of this row (displayed order);
    // without a row, a message asks for one.
    void EditRow(std::optional<std::size_t> row);
    // Records the machine type defines but the image lacks, picked from a
    // list and appended to the image, zero-filled at their defined sizes:
    // one record picked is edited first (cancelling the edit adds nothing),
    // several are added as they are, in one step of the history.
    void AddRecord();
    // The undo history's replay of one change.
    void UndoChange(const RecordsChange& change);
    void RedoChange(const RecordsChange& change);
    // The image has changes not saved or sent since the last New, Open,
    // Receive, Save or Send.
    [[nodiscard]] bool Modified() const { return changes_.Modified(); }
    // Before changes could be lost: asks Save, Discard or Cancel when there
    // are any. True to go on (none, saved, or discarded).
    bool ConfirmDiscardChanges();
    // Before New, Open and Receive replace the image: one question. With
    // unsaved changes it is Save, Discard or Cancel; without, the command's
    // own confirmation `confirm` (none when it is not given).
    bool ConfirmReplace(const std::function<bool()>& confirm);

    // Files.
    void NewImage();
    // Open: the question, the open dialog, then OpenFile.
    void Open();
    // Open's work once a file is chosen (the open dialog, or the command
    // line): decode, recognise the machine type, show.
    void OpenFile(const std::filesystem::path& path);
    // The same with the file already read and decoded; one decoded with
    // other header values or language than the editor's now is read again.
    void OpenPrepared(PreparedImage prepared);
    void Save();
    void SaveAs();
    // Opens the newest backup of the printer (the one the transfers go to)
    // as Open would; says so when there is none yet.
    void OpenNewestBackup();

    // Compare with...: the rows that differ from a reference image (a file,
    // or the printer's current image by a receive) are marked (ListRow::
    // Mark, with a row for each record only the reference has) and counted
    // in status panel 4, until the next New, Open or Receive. Edits keep the
    // marks up to date. The reference is read with the current machine type.
    void CompareWithFile();
    void CompareWithFile(const std::filesystem::path& path);
    void CompareWithPrinter();
    // The comparison shown, or nothing.
    [[nodiscard]] const std::optional<ImageComparison>& Comparison() const { return comparison_; }

    // The printer. Send keeps the printer's image as a backup, asks with
    // the changes listed, sends and reads back (SafeParamSend.h).
    void Receive();
    void Send();
    // The receive and send entries of the menu and tool bar: the editor's
    // own with the serial type, the LAN operations with the UDP type.
    void ReceiveEntry();
    void SendEntry();
    void UseSerialComm();
    void UseUdpComm();
    void ToggleCommType();
    [[nodiscard]] std::int32_t CommType() const { return transfers_.CommType(); }
    // Runs a LAN operation (the main window's handlers).
    std::function<void(LanOperation)> RunLanOperation;
    // The PC's clock, as the send names its backup.
    std::function<LocalDateTime()> Clock = LocalTimeNow;
    // Where the send keeps the printer's image before it sends
    // (ParamBackup.h: beside the program for a portable copy, else the
    // per-user data folder).
    [[nodiscard]] const std::filesystem::path& BackupFolder() const { return backupFolder_; }

    // What the window and the tests read.
    [[nodiscard]] const ParamList& List() const { return list_; }
    // A row of the list (displayed order), made from its record: its texts,
    // colour and check mark. The window asks for the rows it draws.
    [[nodiscard]] ListRow Row(std::size_t row) const;
    // One column's text of a row (cp932), and the row's background.
    [[nodiscard]] std::string RowText(std::size_t row, int column) const;
    [[nodiscard]] RowColour RowColourOf(std::size_t row) const;
    [[nodiscard]] const EditorFile& File() const { return file_; }
    [[nodiscard]] const TQELParamData& Image() const { return image_; }
    // The definitions the image is shown with (null while the machine type
    // has none), the machine type and its header values.
    [[nodiscard]] const TQELFormatData* Definitions() const { return definitions_.get(); }
    [[nodiscard]] const std::string& CurrentType() const { return currentType_; }
    [[nodiscard]] const TModelData& CurrentTypeData() const { return currentTypeData_; }
    // The machine-type box's entries (cp932) and the selected one (-1: none).
    [[nodiscard]] const std::vector<std::string>& MachineTypeEntries() const {
        return types_.Entries();
    }
    [[nodiscard]] int SelectedType() const { return selectedType_; }
    [[nodiscard]] std::string ComboText() const;
    [[nodiscard]] const std::string& Language() const;

private:
    void enableImageCommands(bool on);
    // The definitions the image is shown with from now on (null: none).
    void setDefinitions(std::unique_ptr<TQELFormatData> definitions);
    // The record a row shows, or null for a row out of range.
    [[nodiscard]] const TParamRecord* shownRecordOf(std::size_t row) const;
    void updateEditCommands();
    void selectCurrentType();
    // Makes a loaded machine type current, or tells why it cannot be.
    SwitchOutcome takeMachineType(MachineTypeLoad& load);
    void showTitle();
    void showRecord(std::int32_t record);
    void commitChange(RecordsChange change);
    // A new image took the place of the old (New, Open, Receive; the file
    // state already told): the comparison ends, the list shows the image,
    // and its history starts anew.
    void showReplacedImage();
    // A new image took the place of the old: nothing to save, a new history.
    void restartHistory();
    // Takes `bytes` as the reference of Compare with... (`name`: how the
    // status bar names it, UTF-8), or says why they do not read.
    void compareWith(std::vector<std::uint8_t> bytes, std::string name);
    // New, Open and Receive end the comparison (before their refill).
    void endComparison();
    bool saveBinary(const std::filesystem::path& path);
    bool saveCsv(const std::filesystem::path& path);
    void fileError(const std::string& what, const std::filesystem::path& path,
                   const std::string& reason);
    // A message about an image that did not read or build; a checksum error
    // offers to keep the raw bytes.
    void imageError(const ImageResult& result, const std::vector<std::uint8_t>& raw);
    [[nodiscard]] const TFormat* definitionOf(std::uint16_t dataId) const;

    EditorSettings settings_;
    Dialogs& dialogs_;
    EditorView& view_;
    LanHost& host_;
    ProgramFolders folders_;
    std::filesystem::path backupFolder_;
    MachineTypes types_;
    TQELParamData image_;
    std::unique_ptr<TQELFormatData> definitions_;
    std::string currentType_;
    TModelData currentTypeData_;
    int selectedType_ = -1;
    ParamList list_;
    EditorFile file_;
    ChangeCount changes_;
    EditorTransfers transfers_;
    // Compare with...: the reference, its name, and the comparison of the
    // reference (old) with the image (new) as the list last showed it.
    std::optional<TQELParamData> reference_;
    std::string referenceName_;
    std::optional<ImageComparison> comparison_;
};

// Column widths as Config.ini keeps them: "64,256,50,160,50,50".
std::string JoinColumnWidths(const std::array<int, kColumnCount>& widths);
// The stored widths, or the design widths unless the text holds six
// non-negative integers.
std::array<int, kColumnCount> ParseColumnWidths(std::string_view stored);

} // namespace qel
