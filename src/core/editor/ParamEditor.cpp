#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/net/TransferJob.h"
#include "core/params/CsvListing.h"
#include "core/settings/QelIniFile.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowCaption = "KELMO TRQ";
constexpr const char* kTitlePrefix = "QEL - ";
constexpr const char* kBinaryFilter = "バイナリファイル(*.bin)|*.bin|すべてのファイル(*.*)|*.*";
constexpr const char* kSaveFilter = "バイナリファイル(*.bin)|*.bin|csvファイル(*.csv)|*.csv";

// A folder as the title shows it: with its trailing separator.
std::string folderText(const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::string text = text::displayPath(folder);
    const auto separator = static_cast<char>(fs::path::preferred_separator);
    if (text.back() != separator && text.back() != '/') {
        text += separator;
    }
    return text;
}

} // namespace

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

void StoreEditorListState(const EditorListState& state, TQELIniFile& settings) {
    settings.SortState = state.SortState;
    settings.ColumnToSort = state.ColumnToSort;
    settings.ColSize = state.ColSize;
}

TParamEditor::TParamEditor(EditorSettings settings, Dialogs& dialogs, EditorView& view,
                           LanHost& host, ProgramFolders folders)
    : settings_(std::move(settings)), dialogs_(dialogs), view_(view), host_(host),
      folders_(std::move(folders)), image_(settings_.Language) {}

const std::string& TParamEditor::Language() const { return settings_.Language; }

std::string TParamEditor::ComboText() const {
    if (SelectedType < 0 || static_cast<std::size_t>(SelectedType) >= MachineTypes.size()) {
        return {};
    }
    return MachineTypes[static_cast<std::size_t>(SelectedType)];
}

// ---------------------------------------------------------------- start-up

std::array<int, kColumnCount> TParamEditor::StartDefinitions() {
    const std::array<int, kColumnCount> widths = ParseColumnWidths(settings_.ColSize);

    SortState = settings_.SortState;
    ColumnToSort = settings_.ColumnToSort;
    SanitiseSortSettings(SortState, ColumnToSort);
    // Image order shows no text at start.
    view_.SetStatusText(2, SortState == kSortImageOrder
                               ? std::string()
                               : SortStatusText(Language(), SortState, ColumnToSort));

    MachineTypes = ComboOrder(settings_.TypeNames);
    view_.SetMachineTypeEntries(MachineTypes);
    const auto it = std::find(MachineTypes.begin(), MachineTypes.end(), settings_.DefaultType);
    SelectedType = it == MachineTypes.end() ? -1 : static_cast<int>(it - MachineTypes.begin());
    view_.SelectMachineType(SelectedType);

    CurrentType = settings_.DefaultType;
    const auto entry = settings_.TypeTable.find(CurrentType);
    CurrentTypeData = entry != settings_.TypeTable.end() ? entry->second : TModelData{};

    if (settings_.DefaultType.empty()) {
        // Japanese in both languages.
        dialogs_.message("デフォルト機種名が確認できませんでした。Config.ini を確認して下さい\n"
                         "このままでは一部の機能が使用できない可能性があります",
                         "初期設定ファイル確認", Buttons::Ok, Icon::Error);
        return widths;
    }
    // A definition file that cannot be loaded has been reported by the
    // loader; the window still opens without definitions, so the LAN
    // operations stay usable.
    try {
        definitions_ = std::make_unique<TQELFormatData>(
            machineTypeFile(folders_, settings_.DefaultType), dialogs_, Language());
    } catch (const FileReadError&) {
        definitions_.reset();
    }
    return widths;
}

void TParamEditor::StartStatus() {
    view_.SetStatusText(0, pickText(Language(), "データサイズ： ", "Data size： "));
    view_.SetStatusText(1, pickText(Language(), "ファームバージョン： ", "Firm version： "));
    view_.SetStatusText(3, pickText(Language(), "通信設定： シリアル", "Comm Type： Serial"));
    view_.ShowCommType(CommType);
    FileTail.clear();
    EnableImageCommands(false);
    updateEditCommands();
}

EditorListState TParamEditor::StoreState(const std::array<int, kColumnCount>& columnWidths) const {
    return {SortState, ColumnToSort, JoinColumnWidths(columnWidths)};
}

void TParamEditor::EnableImageCommands(bool on) { view_.SetImageCommandsEnabled(on); }

// Edit needs an image; Add an image and the definitions to pick from.
void TParamEditor::updateEditCommands() {
    const bool image = !FileTail.empty();
    view_.SetEditCommandsEnabled(image, image && definitions_ != nullptr);
}

// -------------------------------------------------------------------- list

bool TParamEditor::RefillList() {
    const TQELParamData& data = image_;
    Rows = MakeEditorRows(data.Records, definitions_.get());
    SortRows(Rows, SortState, ColumnToSort);
    view_.RowsReset();
    view_.SetStatusText(0, DataSizeText(Language(), UsedImageBytes(data.Records), data.ImageSize));
    view_.SetStatusText(1, FirmVersionText(Language(), data.FirmVersion));
    return true;
}

void TParamEditor::ListView1ColumnClick(int column) {
    if (!ListColumnClick(SortState, ColumnToSort, column, !FileTail.empty())) {
        return;
    }
    SortRows(Rows, SortState, ColumnToSort);
    view_.RowsReset();
    view_.SetStatusText(2, SortStatusText(Language(), SortState, ColumnToSort));
}

void TParamEditor::IdSearchButtonClick(std::string_view searchText) {
    if (searchText.empty()) {
        return;
    }
    bool valid = false;
    const std::size_t row = FindRowById(Rows, searchText, valid);
    if (!valid && searchText.find_first_not_of(" \t") == std::string_view::npos) {
        return; // only blanks: nothing to look for
    }
    if (row < Rows.size()) {
        view_.ShowRow(row);
        return;
    }
    dialogs_.message("IDは見つかりませんでした。", "ID検索", Buttons::Ok, Icon::Exclamation);
}

void TParamEditor::SetRowChecked(std::size_t row, bool checked) {
    if (row < Rows.size()) {
        Rows[row].Checked = checked;
    }
}

void TParamEditor::EraseButtonClick() {
    if (Rows.empty()) {
        dialogs_.message("データレコードがありません", "データレコード確認", Buttons::Ok,
                         Icon::Exclamation);
        return;
    }
    if (dialogs_.message("リスト上のチェックされているデータレコードを削除します。\nよろしいですか？",
                         "データレコード削除確認", Buttons::OkCancel,
                         Icon::Question) != Answer::Ok) {
        return;
    }
    // The ticked rows' own records, by their place in the image: of two
    // records that share an ID, the one ticked goes.
    TParams& records = image_.Records;
    std::vector<bool> erase(records.size(), false);
    bool any = false;
    for (const EditorRow& row : Rows) {
        if (row.Checked && row.Tag >= 0 && static_cast<std::size_t>(row.Tag) < records.size()) {
            erase[static_cast<std::size_t>(row.Tag)] = true;
            any = true;
        }
    }
    if (!any) {
        dialogs_.message("チェックされたデータレコードが見つかりませんでした", "データレコード確認",
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    RecordsChange change;
    change.Text = pickText(Language(), "削除", "Erase");
    change.Before = records;
    TParams kept;
    kept.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!erase[i]) {
            kept.push_back(std::move(records[i]));
        }
    }
    records = std::move(kept);
    change.After = records;
    commitChange(std::move(change));
    dialogs_.message("データレコードの削除が完了しました", "データレコード削除確認", Buttons::Ok,
                     Icon::Exclamation);
}

void TParamEditor::selectCurrentType() {
    const auto it = std::find(MachineTypes.begin(), MachineTypes.end(), CurrentType);
    SelectedType = it == MachineTypes.end() ? -1 : static_cast<int>(it - MachineTypes.begin());
    view_.SelectMachineType(SelectedType);
}

// The switch reads the same records with other definitions: it discards
// nothing, so it asks nothing about unsaved changes.
void TParamEditor::ComboBox1Change(int index) {
    if (dialogs_.message("機種データファイルを変更しますか？", "機種データファイル変更",
                         Buttons::OkCancel, Icon::Question) != Answer::Ok ||
        index < 0 || static_cast<std::size_t>(index) >= MachineTypes.size()) {
        selectCurrentType();
        return;
    }
    SelectedType = index;
    if (SwitchMachineType(MachineTypes[static_cast<std::size_t>(index)]) !=
        SwitchOutcome::Switched) {
        selectCurrentType();
        return;
    }
    EnableImageCommands(!Rows.empty());
}

SwitchOutcome TParamEditor::SwitchMachineType(const std::string& name) {
    const fs::path path = machineTypeFile(folders_, name);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        dialogs_.message("指定された機種の機種データファイルが開けません。",
                         "機種データファイル読み込みエラー", Buttons::Ok, Icon::Error);
        return SwitchOutcome::NoDefinitionFile;
    }
    std::unique_ptr<TQELFormatData> loaded;
    try {
        loaded = std::make_unique<TQELFormatData>(path, dialogs_, Language());
    } catch (const FileReadError&) {
        return SwitchOutcome::LoadFailed;
    }
    CurrentType = name;
    const auto entry = settings_.TypeTable.find(name);
    CurrentTypeData = entry != settings_.TypeTable.end() ? entry->second : TModelData{};
    definitions_ = std::move(loaded);
    RefillList();
    view_.FocusList();
    updateEditCommands();
    return SwitchOutcome::Switched;
}

// ----------------------------------------------------------------- editing

const TFormat* TParamEditor::definitionOf(std::uint16_t dataId) const {
    return DefinitionOf(definitions_.get(), dataId);
}

void TParamEditor::EditRecord(std::optional<std::size_t> row) {
    if (FileTail.empty()) {
        return;
    }
    if (!row || *row >= Rows.size()) {
        dialogs_.message(pickText(Language(), "編集するデータレコードを選択して下さい。",
                                  "Select the data record to edit."),
                         pickText(Language(), "データレコード編集", "Edit data record"),
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    TParams& records = image_.Records;
    const std::int32_t tag = Rows[*row].Tag;
    if (tag < 0 || static_cast<std::size_t>(tag) >= records.size()) {
        return;
    }
    TParamRecord& record = records[static_cast<std::size_t>(tag)];
    RecordEditRequest request;
    request.DataId = record.DataId;
    request.Data = record.Data;
    if (const TFormat* def = definitionOf(record.DataId)) {
        request.Definition = *def;
    }
    request.Language = Language();
    const auto answer = view_.EditRecord(request);
    if (!answer || answer->size() != record.Size() || *answer == record.Data) {
        return;
    }
    RecordsChange change;
    change.Text = pickText(Language(), "編集 ", "Edit ") + Rows[*row].Texts.DataId;
    change.Before = records;
    record.Data = *answer;
    change.After = records;
    change.ShowBefore = tag;
    change.ShowAfter = tag;
    commitChange(std::move(change));
}

void TParamEditor::AddRecord() {
    if (FileTail.empty()) {
        return;
    }
    TParams& records = image_.Records;
    std::vector<TFormat> choices;
    if (definitions_) {
        std::vector<bool> present(0x10000, false);
        for (const TParamRecord& r : records) {
            present[r.DataId] = true;
        }
        for (const TFormat& def : definitions_->Definitions) {
            // The first definition of an ID is the one the list reads it with.
            if (!present[def.DataId] && definitionOf(def.DataId) == &def && def.Size >= 0 &&
                static_cast<std::size_t>(def.Size) <= TQELParamData::kMaxRecordSize) {
                choices.push_back(def);
                present[def.DataId] = true;
            }
        }
    }
    const std::string caption = pickText(Language(), "データレコード追加", "Add data record");
    if (choices.empty()) {
        dialogs_.message(pickText(Language(),
                                  "機種データファイルに定義され、イメージにないデータレコードはありません。",
                                  "Every data record the machine type defines is in the image."),
                         caption, Buttons::Ok, Icon::Information);
        return;
    }
    const auto picked = view_.PickDefinition(choices);
    if (!picked || *picked >= choices.size()) {
        return;
    }
    const TFormat& def = choices[*picked];
    // The image has a fixed size: a record that cannot fit is refused now,
    // not at the next Save or Send.
    const std::size_t needed =
        image_.EncodedSize() + EncodedRecordSize(static_cast<std::size_t>(def.Size));
    const auto room = static_cast<std::size_t>(std::max(image_.ImageSize, 0));
    if (needed > room) {
        dialogs_.message(std::string(pickText(Language(), "データレコードがイメージに収まりません。\n",
                                              "The data record does not fit the image.\n")) +
                             pickText(Language(), "必要なサイズ： ", "Size needed: ") +
                             std::to_string(needed) + " bytes\n" +
                             pickText(Language(), "イメージサイズ： ", "Image size: ") +
                             std::to_string(room) + " bytes",
                         caption, Buttons::Ok, Icon::Exclamation);
        return;
    }
    RecordEditRequest request;
    request.DataId = def.DataId;
    request.Data.assign(static_cast<std::size_t>(def.Size), 0);
    request.Definition = def;
    request.Added = true;
    request.Language = Language();
    const auto answer = view_.EditRecord(request);
    if (!answer || answer->size() != request.Data.size()) {
        return; // cancelling the edit cancels the addition
    }
    RecordsChange change;
    change.Text = pickText(Language(), "追加 ", "Add ") + TRecordEditState(request).IdText();
    change.Before = records;
    records.push_back({def.DataId, *answer});
    change.After = records;
    change.ShowAfter = static_cast<std::int32_t>(records.size() - 1);
    commitChange(std::move(change));
}

void TParamEditor::commitChange(RecordsChange change) {
    if (savedPosition_ && *savedPosition_ > position_) {
        savedPosition_.reset(); // the saved state was among the changes undone
    }
    ++position_;
    auto shared = std::make_shared<const RecordsChange>(std::move(change));
    RefillList();
    showRecord(shared->ShowAfter);
    showTitle();
    view_.ChangeMade(std::move(shared));
}

void TParamEditor::UndoChange(const RecordsChange& change) {
    image_.Records = change.Before;
    --position_;
    RefillList();
    showRecord(change.ShowBefore);
    showTitle();
}

void TParamEditor::RedoChange(const RecordsChange& change) {
    image_.Records = change.After;
    ++position_;
    RefillList();
    showRecord(change.ShowAfter);
    showTitle();
}

void TParamEditor::showRecord(std::int32_t tag) {
    if (tag < 0) {
        return;
    }
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i].Tag == tag) {
            view_.ShowRow(i);
            return;
        }
    }
}

bool TParamEditor::Modified() const { return !savedPosition_ || *savedPosition_ != position_; }

void TParamEditor::markClean(bool newHistory) {
    if (newHistory) {
        position_ = 0;
        view_.ChangesCleared();
    }
    savedPosition_ = position_;
    showTitle();
}

bool TParamEditor::ConfirmDiscardChanges() {
    if (!Modified()) {
        return true;
    }
    switch (dialogs_.message(
        pickText(Language(),
                 "パラメータに保存または送信していない変更があります。\n変更を保存しますか？",
                 "The parameters have changes that are not saved or sent.\nSave the changes?"),
        pickText(Language(), "変更の確認", "Unsaved changes"), Buttons::SaveDiscardCancel,
        Icon::Question)) {
    case Answer::Save:
        FileSave1Execute();
        return !Modified();
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------------- files

// The title: "QEL - " + the folder with its separator + the machine type +
// the file tail, each shown as the user knows it.
void TParamEditor::setTitleFor(const fs::path& folder, const std::string& machineType) {
    titleBase_ = kTitlePrefix + folderText(folder) + text::displayFromCp932(machineType) +
                 text::displayPath(FileTail);
    showTitle();
}

// The title carries " *" while the image has unsaved changes.
void TParamEditor::showTitle() {
    view_.SetTitle(titleBase_.empty() || !Modified() ? titleBase_ : titleBase_ + " *");
}

void TParamEditor::fileError(const std::string& what, const fs::path& path,
                             const std::string& reason) {
    dialogs_.message(what + "\n" + text::displayPath(path) + "\n" + reason, "ファイルエラー",
                     Buttons::Ok, Icon::Error);
}

void TParamEditor::imageError(const ImageResult& result, const std::vector<std::uint8_t>& raw) {
    dialogs_.message(result.Message, kImageErrorCaption, Buttons::Ok, Icon::Error);
    if (!result.ChecksumError) {
        return;
    }
    // A damaged image can be kept as it came, for inspection.
    FileDialogRequest request;
    request.title = "受信パラメータファイルの保存";
    request.filter = "Parameter file(*.prm)|*.prm";
    request.defaultExt = "err";
    const std::optional<fs::path> path = dialogs_.saveFile(request);
    if (!path) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(raw.data()), raw.size());
    std::string reason;
    if (!writeFileAtomically(*path, bytes, &reason)) {
        dialogs_.message(pickText(Language(), "ファイルを保存できませんでした：\n",
                                  "Could not save the file:\n") +
                             reason,
                         kImageErrorCaption, Buttons::Ok, Icon::Error);
    }
}

void TParamEditor::FileNew1Execute() {
    if (!ConfirmDiscardChanges()) {
        return;
    }
    if (!FileTail.empty() &&
        dialogs_.message("現在リスト上に機械パラメータがある場合、消去されます。\n"
                         "新規作成してもよろしいですか？",
                         "新規作成", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    image_.NewImage(CurrentTypeData);
    RefillList();
    EnableImageCommands(true);
    FileTail = NewFileTail();
    markClean(true);
    setTitleFor({}, ComboText());
    HasFileName = false;
    savedFile_.clear();
    updateEditCommands();
}

void TParamEditor::FileOpenClick() {
    if (!ConfirmDiscardChanges()) {
        return;
    }
    if (!FileTail.empty() &&
        dialogs_.message("現在リスト上に機械パラメータがある場合、消去されます。\n"
                         "ファイルを開いてもよろしいですか？",
                         "開く", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    FileDialogRequest request;
    request.filter = kBinaryFilter;
    request.defaultExt = "bin";
    request.initialDir = FileFolder;
    const auto chosen = dialogs_.openFile(request);
    if (chosen) {
        OpenImageFile(*chosen);
    }
}

void TParamEditor::OpenImageFile(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(path, bytes, &reason)) {
        fileError("ファイルを開けませんでした。", path, reason);
        return;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        fileError("ファイルを開けませんでした。", path, "too large");
        return;
    }
    // The image is decoded apart from the one in the list: a file that does
    // not decode, or whose machine type has no definition file, leaves the
    // list, its image and the title as they were.
    TQELParamData opened(Language());
    if (const ImageResult parsed = opened.ParseImage(bytes, CurrentTypeData); !parsed.Ok()) {
        imageError(parsed, bytes);
        return;
    }
    const fs::path name = path.filename();
    const bool detected =
        DetectMachineType(name, MachineTypes, [this](const std::string& type) {
            const auto it = std::find(MachineTypes.begin(), MachineTypes.end(), type);
            SelectedType = static_cast<int>(it - MachineTypes.begin());
            view_.SelectMachineType(SelectedType);
            const SwitchOutcome outcome = SwitchMachineType(type);
            if (outcome != SwitchOutcome::Switched) {
                selectCurrentType();
            }
            return outcome;
        });
    if (!detected) {
        return;
    }
    image_.TakeImage(opened);
    image_.FirmVersion.clear();
    RefillList();
    view_.FocusList();
    EnableImageCommands(true);
    FileTail = CutTypePrefix(name, MachineTypes);
    FileFolder = path.parent_path();
    savedFile_ = path;
    markClean(true);
    setTitleFor(FileFolder, CurrentType);
    HasFileName = true;
    updateEditCommands();
}

fs::path TParamEditor::composedSaveName() const {
    const fs::path name = ComposeFileName(CurrentType, FileTail);
    return FileFolder.empty() ? name : FileFolder / name;
}

// Whether `path` names the file last opened or saved: the same file on
// disk, or the same name when that file is gone.
bool TParamEditor::isLastSavedFile(const fs::path& path) const {
    if (savedFile_.empty()) {
        return false;
    }
    std::error_code ec;
    if (fs::equivalent(path, savedFile_, ec)) {
        return true;
    }
    return path.lexically_normal() == savedFile_.lexically_normal();
}

// Save writes without a question only onto the file that was opened or last
// saved. The name the editor composes (folder, machine type, tail) can name
// another file: after a machine-type switch, or when the opened name had no
// machine-type prefix. Such a file, when it exists, is never replaced
// unasked: the Save As dialog proposes the name and asks before overwriting.
void TParamEditor::FileSave1Execute() {
    if (HasFileName) {
        const fs::path target = composedSaveName();
        std::error_code ec;
        if (isLastSavedFile(target) || !fs::exists(fs::symlink_status(target, ec))) {
            saveBinary(target);
            return;
        }
    }
    FileSaveAs1Execute();
}

void TParamEditor::FileSaveAs1Execute() {
    FileDialogRequest request;
    request.filter = kSaveFilter;
    request.defaultExt = "bin";
    request.confirmOverwrite = true;
    request.initialDir = FileFolder;
    request.fileName = composedSaveName();
    const auto chosen = dialogs_.saveFileWithType(request);
    if (!chosen) {
        return;
    }
    if (chosen->filterIndex == 1) {
        saveCsv(chosen->path);
    } else {
        saveBinary(chosen->path);
    }
}

bool TParamEditor::saveBinary(const fs::path& path) {
    if (const ImageResult built = image_.BuildImage(); !built.Ok()) {
        imageError(built, {});
        return false;
    }
    const std::vector<std::uint8_t>& image = image_.Image;
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()),
                                 std::min<std::size_t>(image.size(),
                                                       static_cast<std::size_t>(std::max(
                                                           image_.ImageSize, 0))));
    std::string reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    FileTail = CutTypePrefix(path.filename(), MachineTypes);
    FileFolder = path.parent_path();
    savedFile_ = path;
    markClean(false);
    setTitleFor(FileFolder, CurrentType);
    HasFileName = true;
    return true;
}

bool TParamEditor::saveCsv(const fs::path& path) {
    std::vector<ParamRowTexts> rows;
    rows.reserve(Rows.size());
    for (const EditorRow& row : Rows) {
        rows.push_back(row.Texts);
    }
    const std::string listing = MakeCsvListing(image_.FirmVersion, CurrentType, rows);
    std::string reason;
    if (!writeFileAtomically(path, listing, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    return true;
}

// -------------------------------------------------------- send and receive

bool TParamEditor::checkRemoteName(const std::string& name) {
    if (name != "0") {
        return true;
    }
    dialogs_.message(
        pickText(Language(), "パケットのファイル名が設定されていません。Iniファイルを確認して下さい。",
                 "The file name for the printer is not set. Please check Config.ini."),
        pickText(Language(), "ファイル名確認", "File name check"), Buttons::Ok,
        Icon::Exclamation);
    return false;
}

void TParamEditor::ParamDownLoad1Execute() {
    if (dialogs_.message("現在リストアップされているパラメータをプリンタに書き込みます。\n"
                         "送信を開始してもよろしいですか？",
                         "パラメータ送信", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    if (const ImageResult built = image_.BuildImage(); !built.Ok()) {
        imageError(built, {});
        return;
    }
    if (!checkRemoteName(settings_.PSFileName)) {
        return;
    }
    // The transfer gets a copy of the built image; the editor's own stays.
    TransferJob job;
    job.Title = pickText(Language(), "パラメータの書き込み", "Writing of a parameter");
    job.Kind = kKindEditorWrite;
    job.RemoteFileName = settings_.PSFileName;
    job.Bytes = image_.Image;
    host_.FlushArpCache();
    const TransferResult result = host_.RunTransfer(std::move(job));
    if (result.State == kStateCompleted) {
        markClean(false);
        dialogs_.message("データ送信が終了しました。", "データ送信", Buttons::Ok,
                         Icon::Information);
    }
}

void TParamEditor::ParamUpLoad1Execute() {
    if (!ConfirmDiscardChanges()) {
        return;
    }
    if (dialogs_.message(pickText(Language(),
                                  "現在、リストアップされているパラメータがある場合は破棄して読み込みを行います。\n"
                                  "受信を開始してもよろしいですか？",
                                  "When a parameter is on a list, it cancels and reading is "
                                  "started.\nMay I start reading?"),
                         "パラメータ受信", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    if (!checkRemoteName(settings_.PRFileName)) {
        return;
    }
    TransferJob job;
    job.Title = pickText(Language(), "パラメータの読み込み", "Reading of a parameter");
    job.Kind = kKindEditorRead;
    job.RemoteFileName = settings_.PRFileName;
    host_.FlushArpCache();
    TransferResult result = host_.RunTransfer(std::move(job));
    if (result.State != kStateCompleted) {
        return;
    }
    // The image is replaced only by one that reads; anything else leaves the
    // list, the image and the title as they were.
    if (const ImageResult parsed = image_.ParseImage(result.Bytes, CurrentTypeData);
        !parsed.Ok()) {
        imageError(parsed, result.Bytes);
        return;
    }
    RefillList();
    EnableImageCommands(true);
    FileTail = NewFileTail();
    markClean(true);
    setTitleFor({}, ComboText());
    HasFileName = false;
    savedFile_.clear();
    updateEditCommands();
    dialogs_.message("データ取得が終了しました。", "データ取得", Buttons::Ok, Icon::Information);
}

void TParamEditor::ParamRecvClick() {
    if (CommType == 1) {
        if (RunLanOperation) {
            RunLanOperation(LanOperation::ParameterReceive);
        }
        return;
    }
    ParamUpLoad1Execute();
}

void TParamEditor::ParamSendClick() {
    if (CommType == 1) {
        if (RunLanOperation) {
            RunLanOperation(LanOperation::ParameterSend);
        }
        return;
    }
    ParamDownLoad1Execute();
}

void TParamEditor::SetSerialComm() {
    view_.SetStatusText(3, "通信設定： シリアル");
    CommType = 0;
    view_.ShowCommType(CommType);
}

void TParamEditor::SetUdpComm() {
    view_.SetStatusText(3, "通信設定： ＵＤＰ");
    CommType = 1;
    view_.ShowCommType(CommType);
}

void TParamEditor::CommChgButtonClick() {
    if (CommType == 0) {
        SetUdpComm();
    } else {
        SetSerialComm();
    }
}

// ------------------------------------------------------------ column widths

std::string JoinColumnWidths(const std::array<int, kColumnCount>& widths) {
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
    std::array<int, kColumnCount> widths = TParamEditor::kDesignColumnWidths;
    if (stored.empty()) {
        return widths;
    }
    std::array<int, kColumnCount> parsed{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= stored.size()) {
        std::size_t end = stored.find(',', start);
        if (end == std::string_view::npos) {
            end = stored.size();
        }
        std::string_view item = stored.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        int value = 0;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (count >= kColumnCount || item.empty() || ec != std::errc() ||
            ptr != item.data() + item.size() || value < 0) {
            return widths;
        }
        parsed[count++] = value;
        start = end + 1;
    }
    return count == kColumnCount ? parsed : widths;
}

} // namespace qel
