/*
 * Drives the parameter editor window. It loads machine-type definitions, fills the list from the
 * image, switches machine types and runs the printer transfers, then reports through the view and
 * the dialogs. The editor owns the image, the definitions, the list state, the file name and the
 * change count. RefillList must run after the image or the definitions change, so that the list,
 * the comparison and the status panes match them. Settings come in through EditorSettingsFrom, and
 * the sort and column widths go back through StoreState and StoreEditorListState.
 */
#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "core/ops/ParamBackup.h"
#include "core/settings/QelIniFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace qel {

namespace fs = std::filesystem;

// The default machine type comes from the settings' FileName field. Only the fields the editor
// reads are copied.
EditorSettings EditorSettingsFrom(const TQELIniFile& settings) {
    EditorSettings e;
    e.Language = settings.Language;
    e.TypeNames = settings.TypeNames;
    e.TypeTable = settings.TypeTable;
    e.DefaultType = settings.FileName;
    e.SortState = settings.SortState;
    e.ColumnToSort = settings.ColumnToSort;
    e.ColSize = settings.ColSize;
    e.PRFileName = settings.PRFileName;
    e.PSFileName = settings.PSFileName;
    return e;
}

// Only the sort state and the column widths are written back, and every other setting stays as it
// was.
void StoreEditorListState(const EditorListState& state, TQELIniFile& settings) {
    settings.SortState = state.SortState;
    settings.ColumnToSort = state.ColumnToSort;
    settings.ColSize = state.ColSize;
}

// The later initialisers read settings_ and folders_, not the moved-from parameters. This holds
// only while those two members are declared ahead of backupFolder_, types_, image_ and transfers_.
TParamEditor::TParamEditor(EditorSettings settings, Dialogs& dialogs, EditorView& view,
                           LanHost& host, ProgramFolders folders)
    : settings_(std::move(settings)), dialogs_(dialogs), view_(view), host_(host),
      folders_(std::move(folders)), backupFolder_(DefaultBackupFolder(folders_)),
      types_(settings_.TypeNames, settings_.TypeTable, folders_), image_(settings_.Language),
      transfers_(dialogs, host, settings_.Language, settings_.PRFileName, settings_.PSFileName) {}

const std::string& TParamEditor::Language() const {
    return settings_.Language;
}

std::string TParamEditor::ComboText() const {
    const std::vector<std::string>& entries = types_.Entries();
    // A selectedType_ of -1, used when the type is not listed, or an index past the end gives
    // empty text. MadeNew then puts that empty text in the title.
    if (selectedType_ < 0 || static_cast<std::size_t>(selectedType_) >= entries.size()) {
        return {};
    }
    return entries[static_cast<std::size_t>(selectedType_)];
}

// ---------------------------------------------------------------- start-up

std::array<int, kColumnCount> TParamEditor::StartDefinitions() {
    // Missing or malformed stored widths fall back to the design widths (see ParseColumnWidths).
    const std::array<int, kColumnCount> widths = ParseColumnWidths(settings_.ColSize);

    list_.SetSort(settings_.SortState, settings_.ColumnToSort);
    // Image order shows no text at start.
    view_.SetStatusText(2,
                        list_.SortState() == kSortImageOrder
                            ? std::string()
                            : SortStatusText(Language(), list_.SortState(), list_.ColumnToSort()));

    const std::vector<std::string>& entries = types_.Entries();
    view_.SetMachineTypeEntries(entries);
    const auto it = std::find(entries.begin(), entries.end(), settings_.DefaultType);
    // -1 means the configured default type is not among the entries, and the view is given that
    // value unchanged.
    selectedType_ = it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    view_.SelectMachineType(selectedType_);

    currentType_ = settings_.DefaultType;
    // The type data is looked up even when the default name is empty or not listed.
    currentTypeData_ = types_.DataOf(currentType_);

    if (settings_.DefaultType.empty()) {
        // Japanese in both languages.
        dialogs_.message("デフォルト機種名が確認できませんでした。Config.ini を確認して下さい\n"
                         "このままでは一部の機能が使用できない可能性があります",
                         "初期設定ファイル確認", Buttons::Ok, Icon::Error);
        // Returning here leaves definitions_ null, so updateEditCommands keeps Add disabled.
        return widths;
    }
    // A definition file that cannot be loaded is reported; the window still
    // opens without definitions, so the LAN operations stay usable.
    DefinitionsResult loaded =
        LoadDefinitions(machineTypeFile(folders_, settings_.DefaultType), Language());
    if (!loaded.Ok()) {
        dialogs_.message(loaded.Message, kDefinitionErrorCaption, Buttons::Ok, Icon::Error);
    }
    // The result is set even when loading failed, and setDefinitions also tells the list that the
    // definitions changed.
    setDefinitions(std::move(loaded.Definitions));
    return widths;
}

void TParamEditor::StartStatus() {
    view_.SetStatusText(0, pickText(Language(), "データサイズ： ", "Data size： "));
    view_.SetStatusText(1, pickText(Language(), "ファームバージョン： ", "Firm version： "));
    // Status pane 3 starts as serial, matching transfers_, which begins at kSerial.
    view_.SetStatusText(3, pickText(Language(), "通信設定： シリアル", "Comm Type： Serial"));
    view_.ShowCommType(transfers_.CommType());
    // Image commands start off. ChangeMachineType turns them on once the list has rows.
    enableImageCommands(false);
    updateEditCommands();
}

EditorListState TParamEditor::StoreState(const std::array<int, kColumnCount>& columnWidths) const {
    return {list_.SortState(), list_.ColumnToSort(), JoinColumnWidths(columnWidths)};
}

void TParamEditor::enableImageCommands(bool on) {
    view_.SetImageCommandsEnabled(on);
}

// Edit needs an image; Add an image and the definitions to pick from.
void TParamEditor::updateEditCommands() {
    // With an image but no definitions, for example a failed load, Edit is on and Add stays off.
    const bool image = file_.HasImage();
    view_.SetEditCommandsEnabled(image, image && definitions_ != nullptr);
}

// -------------------------------------------------------------------- list

void TParamEditor::RefillList() {
    if (reference_) {
        // The comparison is recomputed on every refill, so it always reflects the current image
        // and definitions.
        comparison_ = CompareImages(*reference_, image_, definitions_.get());
        list_.Refill(image_.Records, definitions_.get(), &*comparison_, &reference_->Records);
        view_.SetStatusText(4, pickText(Language(), "比較（" + referenceName_ + "）： ",
                                        "Compared with " + referenceName_ + ": ") +
                                   ComparisonSummary(*comparison_, Language()));
    } else {
        comparison_.reset();
        list_.Refill(image_.Records, definitions_.get());
    }
    view_.RowsReset();
    view_.SetStatusText(0,
                        DataSizeText(Language(), UsedImageBytes(image_.Records), image_.ImageSize));
    view_.SetStatusText(1, FirmVersionText(Language(), image_.FirmVersion));
}

void TParamEditor::SortByColumn(int column) {
    // ClickColumn returns false when the click changes nothing, and then the rows and pane 2 are
    // left alone.
    if (!list_.ClickColumn(column, file_.HasImage(), image_.Records, definitions_.get())) {
        return;
    }
    view_.RowsReset();
    view_.SetStatusText(2, SortStatusText(Language(), list_.SortState(), list_.ColumnToSort()));
}

void TParamEditor::SearchId(std::string_view searchText) {
    if (searchText.empty()) {
        return;
    }
    bool valid = false;
    const std::optional<std::size_t> row = list_.FindId(searchText, valid);
    // Only a text of spaces and tabs that is not a valid ID is dropped silently. Any other text
    // that finds no row, such as "12x", reports that the ID was not found.
    if (!valid && searchText.find_first_not_of(" \t") == std::string_view::npos) {
        return; // only blanks: nothing to look for
    }
    if (row) {
        view_.ShowRow(*row);
        return;
    }
    dialogs_.message("IDは見つかりませんでした。", "ID検索", Buttons::Ok, Icon::Exclamation);
}

void TParamEditor::SetRowChecked(std::size_t row, bool checked) {
    list_.SetChecked(row, checked);
}

// The record a row shows: the image's, or the compared image's for a row of
// a record only that one has.
const TParamRecord* TParamEditor::shownRecordOf(std::size_t row) const {
    if (const auto position = list_.RecordOf(row)) {
        // A position beyond the records gives no record, so RowText is empty and RowColourOf
        // returns Default.
        return *position < image_.Records.size() ? &image_.Records[*position] : nullptr;
    }
    return list_.ReferenceOnlyRecord(row);
}

ListRow TParamEditor::Row(std::size_t row) const {
    return list_.Row(row, image_.Records, definitions_.get());
}

std::string TParamEditor::RowText(std::size_t row, int column) const {
    const TParamRecord* record = shownRecordOf(row);
    return record != nullptr ? ListColumnText(*record, definitionOf(record->DataId), column)
                             : std::string();
}

RowColour TParamEditor::RowColourOf(std::size_t row) const {
    const TParamRecord* record = shownRecordOf(row);
    return record != nullptr ? ColorRow(*record, definitionOf(record->DataId)) : RowColour::Default;
}

void TParamEditor::showRecord(std::int32_t record) {
    // A negative record number means there is nothing to show.
    if (record < 0) {
        return;
    }
    if (const auto row = list_.RowOf(static_cast<std::size_t>(record))) {
        view_.ShowRow(*row);
    }
}

// ------------------------------------------------------------ machine type

void TParamEditor::selectCurrentType() {
    const std::vector<std::string>& entries = types_.Entries();
    const auto it = std::find(entries.begin(), entries.end(), currentType_);
    // Puts the combo back on currentType_ after a refused or failed switch, so the combo shows the
    // type that is really in use.
    selectedType_ = it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    view_.SelectMachineType(selectedType_);
}

// The switch reads the same records with other definitions: it discards
// nothing, so it asks nothing about unsaved changes.
void TParamEditor::ChangeMachineType(int index) {
    // The question is asked before the index is checked. Any answer but OK, or an index out of
    // range, restores the previous selection.
    if (dialogs_.message("機種データファイルを変更しますか？", "機種データファイル変更",
                         Buttons::OkCancel, Icon::Question) != Answer::Ok ||
        index < 0 || static_cast<std::size_t>(index) >= types_.Entries().size()) {
        selectCurrentType();
        return;
    }
    selectedType_ = index;
    if (SwitchMachineType(types_.Entries()[static_cast<std::size_t>(index)]) !=
        SwitchOutcome::Switched) {
        selectCurrentType();
        return;
    }
    // Image commands follow the refilled list: they are on only when it shows rows.
    enableImageCommands(!list_.Empty());
}

SwitchOutcome TParamEditor::SwitchMachineType(const std::string& name) {
    MachineTypeLoad load = types_.Load(name, Language());
    return takeMachineType(load);
}

SwitchOutcome TParamEditor::takeMachineType(MachineTypeLoad& load) {
    // A failed load is reported, and currentType_, its data and the definitions stay as they were.
    switch (load.Outcome) {
    case SwitchOutcome::NoDefinitionFile:
        dialogs_.message(kNoDefinitionFileText, kNoDefinitionFileCaption, Buttons::Ok, Icon::Error);
        break;
    case SwitchOutcome::LoadFailed:
        dialogs_.message(load.Message, kDefinitionErrorCaption, Buttons::Ok, Icon::Error);
        break;
    case SwitchOutcome::Switched:
        currentType_ = load.Name;
        currentTypeData_ = load.Data;
        // The definitions are set before RefillList so the rows are built with them.
        // updateEditCommands runs last so that Add sees the new definitions.
        setDefinitions(std::move(load.Definitions));
        RefillList();
        view_.FocusList();
        updateEditCommands();
        break;
    }
    return load.Outcome;
}

void TParamEditor::setDefinitions(std::unique_ptr<TQELFormatData> definitions) {
    // The previous definitions are freed here, so the list is told straight away to drop anything
    // tied to them.
    definitions_ = std::move(definitions);
    list_.DefinitionsChanged();
}

const TFormat* TParamEditor::definitionOf(std::uint16_t dataId) const {
    return DefinitionOf(definitions_.get(), dataId);
}

// --------------------------------------------------------------- printer

void TParamEditor::Receive() {
    // A refusal, either from ConfirmReplace or from the receive question, stops the call before
    // anything is fetched.
    if (!ConfirmReplace([this] { return transfers_.ConfirmReceive(); })) {
        return;
    }
    std::optional<std::vector<std::uint8_t>> received = transfers_.Receive();
    if (!received) {
        return;
    }
    // The image is replaced only by one that reads; anything else leaves the
    // list, the image and the title as they were.
    if (const ImageResult parsed = image_.ParseImage(*received, currentTypeData_); !parsed.Ok()) {
        imageError(parsed, *received);
        return;
    }
    // MadeNew runs only after a good parse. The title names the combo's type, and without a file
    // name, Save will ask where to write.
    file_.MadeNew(ComboText());
    showReplacedImage();
    dialogs_.message("データ取得が終了しました。", "データ取得", Buttons::Ok, Icon::Information);
}

void TParamEditor::Send() {
    if (!transfers_.CheckSendName()) {
        return;
    }
    // The image is built first. A failed build is reported and nothing is sent.
    if (const ImageResult built = image_.BuildImage(); !built.Ok()) {
        imageError(built, {});
        return;
    }
    ParamSendSetup setup = transfers_.SendSetup();
    setup.BackupFolder = backupFolder_;
    setup.PrinterHost = host_.PrinterHost();
    setup.Clock = Clock;
    setup.Type = currentTypeData_;
    setup.Definitions = definitions_.get();
    // The send gets a copy of the built image; the editor's own stays.
    const ParamSendResult sent = RunParamSend(setup, dialogs_, host_, image_.Image, &image_);
    // These three outcomes count as the printer holding the image, so the change count marks the
    // image unmodified and the title is redrawn. Any other outcome leaves it modified.
    if (sent.Outcome == ParamSendOutcome::Verified ||
        sent.Outcome == ParamSendOutcome::NotVerified || sent.Outcome == ParamSendOutcome::Sent) {
        // The printer holds the image, as far as can be told.
        changes_.Saved();
        showTitle();
    }
}

void TParamEditor::ReceiveEntry() {
    // In UDP mode the LAN operation runs only when a handler is set. Without one, the entry does
    // nothing.
    if (transfers_.CommType() == EditorTransfers::kUdp) {
        if (RunLanOperation) {
            RunLanOperation(LanOperation::ParameterReceive);
        }
        return;
    }
    Receive();
}

void TParamEditor::SendEntry() {
    if (transfers_.CommType() == EditorTransfers::kUdp) {
        if (RunLanOperation) {
            RunLanOperation(LanOperation::ParameterSend);
        }
        return;
    }
    Send();
}

void TParamEditor::UseSerialComm() {
    // The status text is Japanese in both languages, unlike the one StartStatus sets.
    view_.SetStatusText(3, "通信設定： シリアル");
    transfers_.SetCommType(EditorTransfers::kSerial);
    view_.ShowCommType(transfers_.CommType());
}

void TParamEditor::UseUdpComm() {
    view_.SetStatusText(3, "通信設定： ＵＤＰ");
    transfers_.SetCommType(EditorTransfers::kUdp);
    view_.ShowCommType(transfers_.CommType());
}

void TParamEditor::ToggleCommType() {
    // Any comm type other than kSerial switches back to serial.
    if (transfers_.CommType() == EditorTransfers::kSerial) {
        UseUdpComm();
    } else {
        UseSerialComm();
    }
}

// ------------------------------------------------------------ column widths

std::string JoinColumnWidths(const std::array<int, kColumnCount>& widths) {
    // Widths 80, 120 and 60, for example, give "80,120,60", with no spaces.
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(widths[i]);
    }
    return text;
}

std::array<int, kColumnCount> ParseColumnWidths(std::string_view stored) {
    // Every rejected input returns these design widths rather than a partly parsed set.
    std::array<int, kColumnCount> widths = TParamEditor::kDesignColumnWidths;
    if (stored.empty()) {
        return widths;
    }
    std::array<int, kColumnCount> parsed{};
    std::size_t count = 0;
    std::size_t start = 0;
    // The loop runs once more after a final comma, so "80,120," yields an empty last item and
    // falls back.
    while (start <= stored.size()) {
        std::size_t end = stored.find(',', start);
        if (end == std::string_view::npos) {
            end = stored.size();
        }
        std::string_view item = stored.substr(start, end - start);
        // Only spaces are trimmed, so a tab around a number makes it fail to parse.
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        int value = 0;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // An item is rejected when there are more items than columns, or when it is empty, not a
        // number, followed by other characters, negative, or too large for int (from_chars then
        // reports result_out_of_range).
        if (count >= kColumnCount || item.empty() || ec != std::errc() ||
            ptr != item.data() + item.size() || value < 0) {
            return widths;
        }
        parsed[count++] = value;
        start = end + 1;
    }
    // Fewer items than columns also fall back, because every column needs a stored width.
    return count == kColumnCount ? parsed : widths;
}

} // namespace qel
