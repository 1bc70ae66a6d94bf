#pragma once
// The parameter editor: the list of an image's data records, the machine
// type they are read with, the editor's files and its own send and receive.
// This class holds the editor's state and the logic of every command; the
// window shows what it is told through EditorView and answers questions
// through Dialogs, so the whole editor runs without a display.
//
// Texts: data texts (machine types, file tails, row texts) are cp932; texts
// handed to the view and to dialogs are UTF-8; paths are file-system paths.

#include "core/editor/EditorRows.h"
#include "core/editor/FileNaming.h"
#include "core/editor/RecordEdit.h"
#include "core/ops/LanOperations.h"
#include "core/settings/ProgramFolders.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class Dialogs;
class TQELFormatData;
class TQELIniFile;
class TQELParamData;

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
    // The pick list of the definitions a record can be added for: the one
    // chosen, or nothing.
    virtual std::optional<std::size_t> PickDefinition(const std::vector<TFormat>& choices) {
        (void)choices;
        return std::nullopt;
    }
    // A change was made (and is in effect): the undo history takes it and
    // later undoes and redoes it through TParamEditor::UndoChange/RedoChange.
    virtual void ChangeMade(std::shared_ptr<const RecordsChange> change) { (void)change; }
    // New, Open and Receive: the undo history starts empty.
    virtual void ChangesCleared() {}
};

// The main window's transfer data, shared with the LAN operations.
struct EditorTransferData {
    std::vector<std::uint8_t>& Buffer;
    std::string& RemoteFileName;
    std::uint8_t& DateTimeMode;
};

class TParamEditor {
public:
    // The design widths of the six columns.
    static constexpr std::array<int, kColumnCount> kDesignColumnWidths = {64, 256, 50, 160, 50, 50};

    // `formatData` and `paramData` are the main window's, which keeps owning
    // them; `folders` say where the machine types' definition files are.
    TParamEditor(TQELIniFile& settings, std::unique_ptr<TQELFormatData>& formatData,
                 std::unique_ptr<TQELParamData>& paramData, Dialogs& dialogs, EditorView& view,
                 LanHost& host, EditorTransferData transfer, ProgramFolders folders);

    // Start-up, before the serial ports: sort state, machine-type box and
    // the default machine type's definitions. Returns the column widths to
    // apply (the stored ones, or the design widths when the stored list is
    // not six numbers).
    std::array<int, kColumnCount> StartDefinitions();
    // Start-up, last step: status texts, no current image, commands off.
    void StartStatus();
    // Close: the sort state and the column widths go into the settings.
    void StoreState(const std::array<int, kColumnCount>& columnWidths);

    // The list.
    bool RefillList();
    void ListView1ColumnClick(int column);
    void IdSearchButtonClick(std::string_view searchText);
    void EraseButtonClick();
    void ComboBox1Change(int index);
    SwitchOutcome SwitchMachineType(const std::string& name);
    void EnableImageCommands(bool on);

    // Editing. The edit dialog for the record of this row (displayed order);
    // without a row, a message asks for one.
    void EditRecord(std::optional<std::size_t> row);
    // A record the machine type defines but the image lacks: picked from a
    // list, zero-filled at its defined size, edited, appended to the image.
    void AddRecord();
    // The undo history's replay of one change.
    void UndoChange(const RecordsChange& change);
    void RedoChange(const RecordsChange& change);
    // The image has changes not saved or sent since the last New, Open,
    // Receive, Save or Send.
    [[nodiscard]] bool Modified() const;
    // Before changes could be lost: asks Save, Discard or Cancel when there
    // are any. True to go on (none, saved, or discarded).
    bool ConfirmDiscardChanges();

    // Files.
    void FileNew1Execute();
    void FileOpenClick();
    // Open's work once a file is chosen (the open dialog, or the command
    // line): decode, recognise the machine type, show.
    void OpenImageFile(const std::string& path);
    void FileSave1Execute();
    void FileSaveAs1Execute();

    // Send and receive.
    void ParamUpLoad1Execute();
    void ParamDownLoad1Execute();
    // The receive and send entries of the menu and tool bar: the editor's
    // commands with the serial type, the LAN operations with the UDP type.
    void ParamRecvClick();
    void ParamSendClick();
    void SetSerialComm();
    void SetUdpComm();
    void CommChgButtonClick();
    // Runs a LAN operation (the main window's handlers).
    std::function<void(LanOperation)> RunLanOperation;

    // State.
    std::int32_t SortState = kSortImageOrder;
    std::int32_t ColumnToSort = kColumnDataId;
    std::int32_t CommType = 0;
    std::string FileTail; // cp932; empty while no image exists
    bool HasFileName = false;
    // The rows in their displayed order.
    std::vector<EditorRow> Rows;
    // The machine-type box's entries (cp932) and the selected one (-1: none).
    std::vector<std::string> MachineTypes;
    int SelectedType = -1;
    // The folder of the file last opened or saved (file-system path, with no
    // trailing separator); empty before the first.
    std::string FileFolder;

    [[nodiscard]] const std::string& Language() const;
    [[nodiscard]] std::string ComboText() const;

private:
    void setTitleFor(const std::string& folder, const std::string& typeAndTail);
    void selectCurrentType();
    [[nodiscard]] std::string definitionPath(const std::string& typeName) const;
    [[nodiscard]] std::string composedSaveName() const;
    bool saveBinary(const std::string& path);
    bool saveCsv(const std::string& path);
    void fileError(const std::string& what, const std::string& path, const std::string& reason);
    bool takeRemoteName(const std::string& name);
    void commitChange(RecordsChange change);
    void showRecord(std::int32_t tag);
    void markClean(bool newHistory);
    void showTitle();
    [[nodiscard]] const TFormat* definitionOf(std::uint16_t dataId) const;

    TQELIniFile& settings_;
    std::unique_ptr<TQELFormatData>& formatData_;
    std::unique_ptr<TQELParamData>& paramData_;
    Dialogs& dialogs_;
    EditorView& view_;
    LanHost& host_;
    EditorTransferData transfer_;
    ProgramFolders folders_;
    std::string titleBase_; // UTF-8; empty for the window's own caption
    // Changes made minus changes undone since the history began, and that
    // count when the image was last saved or sent (none once that state can
    // no longer be reached by undo and redo).
    long position_ = 0;
    std::optional<long> savedPosition_ = 0;
};

// Column widths as Config.ini keeps them: "64,256,50,160,50,50".
std::string JoinColumnWidths(const std::array<int, kColumnCount>& widths);
// The stored widths, or the design widths unless the text holds six
// non-negative integers.
std::array<int, kColumnCount> ParseColumnWidths(std::string_view stored);

} // namespace qel
