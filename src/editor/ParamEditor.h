#pragma once
// The parameter editor: the list of an image's data records, the machine
// type they are read with, the editor's files and its own send and receive.
// This class holds the editor's state and the logic of every command; the
// window shows what it is told through EditorView and answers questions
// through Dialogs, so the whole editor runs without a display.
//
// Texts: data texts (machine types, file tails, row texts) are cp932; texts
// handed to the view and to dialogs are UTF-8; paths are file-system paths.

#include "editor/EditorRows.h"
#include "editor/FileNaming.h"
#include "ops/LanOperations.h"
#include "settings/ProgramFolders.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel {

class Dialogs;
class TQELFormatData;
class TQELIniFile;
class TQELParamData;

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

    TQELIniFile& settings_;
    std::unique_ptr<TQELFormatData>& formatData_;
    std::unique_ptr<TQELParamData>& paramData_;
    Dialogs& dialogs_;
    EditorView& view_;
    LanHost& host_;
    EditorTransferData transfer_;
    ProgramFolders folders_;
};

// Column widths as Config.ini keeps them: "64,256,50,160,50,50".
std::string JoinColumnWidths(const std::array<int, kColumnCount>& widths);
// The stored widths, or the design widths unless the text holds six
// non-negative integers.
std::array<int, kColumnCount> ParseColumnWidths(std::string_view stored);

} // namespace qel
