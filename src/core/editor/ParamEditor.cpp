#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/net/TransferCodes.h"
#include "core/params/CsvListing.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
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

// Machine types and file tails are cp932; the file system speaks UTF-8.
std::string fsName(std::string_view cp932) {
    std::string utf8;
    if (text::cp932ToUtf8(cp932, utf8)) {
        return utf8;
    }
    return text::displayFromCp932(cp932);
}

std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string nameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') {
        return folder;
    }
    return folder + "/";
}

} // namespace

TParamEditor::TParamEditor(TQELIniFile& settings, std::unique_ptr<TQELFormatData>& formatData,
                           std::unique_ptr<TQELParamData>& paramData, Dialogs& dialogs,
                           EditorView& view, LanHost& host, EditorTransferData transfer,
                           ProgramFolders folders)
    : settings_(settings), formatData_(formatData), paramData_(paramData), dialogs_(dialogs),
      view_(view), host_(host), transfer_(transfer), folders_(std::move(folders)) {}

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
    const auto it = std::find(MachineTypes.begin(), MachineTypes.end(), settings_.FileName);
    SelectedType = it == MachineTypes.end() ? -1 : static_cast<int>(it - MachineTypes.begin());
    view_.SelectMachineType(SelectedType);

    if (settings_.FileName.empty()) {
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
        formatData_ = std::make_unique<TQELFormatData>(definitionPath(settings_.FileName),
                                                       dialogs_, Language());
    } catch (const FileReadError&) {
        formatData_.reset();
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
}

void TParamEditor::StoreState(const std::array<int, kColumnCount>& columnWidths) {
    settings_.SortState = SortState;
    settings_.ColumnToSort = ColumnToSort;
    settings_.ColSize = JoinColumnWidths(columnWidths);
}

void TParamEditor::EnableImageCommands(bool on) { view_.SetImageCommandsEnabled(on); }

// -------------------------------------------------------------------- list

bool TParamEditor::RefillList() {
    const TQELParamData& data = *paramData_;
    Rows = MakeEditorRows(data.Records, formatData_.get());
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
    bool any = false;
    TParams& records = paramData_->Records;
    RecordsChange change;
    change.Text = pickText(Language(), "削除", "Erase");
    change.Before = records;
    for (const EditorRow& row : Rows) {
        if (!row.Checked) {
            continue;
        }
        any = true;
        const auto it = paramData_->FindRecord(row.Texts.DataId);
        if (it != records.end()) {
            records.erase(it);
        }
    }
    if (!any) {
        dialogs_.message("チェックされたデータレコードが見つかりませんでした", "データレコード確認",
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    change.After = records;
    commitChange(std::move(change));
    dialogs_.message("データレコードの削除が完了しました", "データレコード削除確認", Buttons::Ok,
                     Icon::Exclamation);
}

void TParamEditor::selectCurrentType() {
    const auto it = std::find(MachineTypes.begin(), MachineTypes.end(), settings_.CurrentType);
    SelectedType = it == MachineTypes.end() ? -1 : static_cast<int>(it - MachineTypes.begin());
    view_.SelectMachineType(SelectedType);
}

void TParamEditor::ComboBox1Change(int index) {
    if (!ConfirmDiscardChanges()) {
        selectCurrentType();
        return;
    }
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

std::string TParamEditor::definitionPath(const std::string& typeName) const {
    return machineTypeFile(folders_, fsName(typeName));
}

SwitchOutcome TParamEditor::SwitchMachineType(const std::string& name) {
    const std::string path = definitionPath(name);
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
    settings_.CurrentType = name;
    const auto entry = settings_.TypeTable.find(name);
    settings_.CurrentTypeData = entry != settings_.TypeTable.end() ? entry->second : TModelData{};
    formatData_ = std::move(loaded);
    RefillList();
    view_.FocusList();
    return SwitchOutcome::Switched;
}

// ----------------------------------------------------------------- editing

const TFormat* TParamEditor::definitionOf(std::uint16_t dataId) const {
    return DefinitionOf(formatData_.get(), dataId);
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
    TParams& records = paramData_->Records;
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
    TParams& records = paramData_->Records;
    std::vector<TFormat> choices;
    if (formatData_) {
        std::vector<bool> present(0x10000, false);
        for (const TParamRecord& r : records) {
            present[r.DataId] = true;
        }
        for (const TFormat& def : formatData_->Definitions) {
            // The first definition of an ID is the one the list reads it with.
            // IDs FF00 and above cannot be stored: they are not offered.
            if (!present[def.DataId] && definitionOf(def.DataId) == &def && def.Size >= 0 &&
                static_cast<std::size_t>(def.Size) <= TQELParamData::kMaxRecordSize &&
                TQELParamData::CanStoreId(def.DataId)) {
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
    paramData_->Records = change.Before;
    --position_;
    RefillList();
    showRecord(change.ShowBefore);
    showTitle();
}

void TParamEditor::RedoChange(const RecordsChange& change) {
    paramData_->Records = change.After;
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

void TParamEditor::setTitleFor(const std::string& folder, const std::string& typeAndTail) {
    titleBase_ = kTitlePrefix + withSeparator(folder) + text::displayFromCp932(typeAndTail);
    showTitle();
}

// The title carries " *" while the image has unsaved changes.
void TParamEditor::showTitle() {
    view_.SetTitle(titleBase_.empty() || !Modified() ? titleBase_ : titleBase_ + " *");
}

void TParamEditor::fileError(const std::string& what, const std::string& path,
                             const std::string& reason) {
    dialogs_.message(what + "\n" + path + "\n" + reason, "ファイルエラー", Buttons::Ok,
                     Icon::Error);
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
    paramData_->NewImage();
    RefillList();
    EnableImageCommands(true);
    FileTail = std::string(kNewFileTail);
    markClean(true);
    setTitleFor("", ComboText() + FileTail);
    HasFileName = false;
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

void TParamEditor::OpenImageFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readWholeFileUpTo(path, TQELParamData::kMaxImageFileBytes, bytes, &reason)) {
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
    TQELParamData opened(settings_, dialogs_);
    if (!opened.ParseImage(std::move(bytes))) {
        return;
    }
    const std::string name = text::cp932FromUtf8Lossy(nameOf(path));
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
    paramData_->TakeImage(opened);
    paramData_->FirmVersion.clear();
    RefillList();
    view_.FocusList();
    EnableImageCommands(true);
    FileTail = CutTypePrefix(name, MachineTypes);
    FileFolder = folderOf(path);
    markClean(true);
    setTitleFor(FileFolder, settings_.CurrentType + FileTail);
    HasFileName = true;
}

std::string TParamEditor::composedSaveName() const {
    const std::string name = fsName(settings_.CurrentType + FileTail);
    return FileFolder.empty() ? name : (fs::path(FileFolder) / name).string();
}

void TParamEditor::FileSave1Execute() {
    if (HasFileName) {
        saveBinary(composedSaveName());
        return;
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

bool TParamEditor::saveBinary(const std::string& path) {
    if (!paramData_->BuildImage()) {
        return false;
    }
    const std::vector<std::uint8_t>& image = paramData_->Image;
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()),
                                 std::min<std::size_t>(image.size(),
                                                       static_cast<std::size_t>(std::max(
                                                           paramData_->ImageSize, 0))));
    std::string reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    FileTail = CutTypePrefix(text::cp932FromUtf8Lossy(nameOf(path)), MachineTypes);
    FileFolder = folderOf(path);
    markClean(false);
    setTitleFor(FileFolder, settings_.CurrentType + FileTail);
    HasFileName = true;
    return true;
}

bool TParamEditor::saveCsv(const std::string& path) {
    std::vector<ParamRowTexts> rows;
    rows.reserve(Rows.size());
    for (const EditorRow& row : Rows) {
        rows.push_back(row.Texts);
    }
    const std::string listing =
        MakeCsvListing(paramData_->FirmVersion, settings_.CurrentType, rows);
    std::string reason;
    if (!writeFileAtomically(path, listing, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    return true;
}

// -------------------------------------------------------- send and receive

bool TParamEditor::takeRemoteName(const std::string& name) {
    transfer_.RemoteFileName = name;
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
    if (!paramData_->BuildImage()) {
        return;
    }
    if (!takeRemoteName(settings_.PSFileName)) {
        return;
    }
    const std::vector<std::uint8_t>& image = paramData_->Image;
    transfer_.Buffer.assign(image.begin(), image.end());
    transfer_.DateTimeMode = 0;
    host_.FlushArpCache();
    const std::int32_t state = host_.RunTransfer(
        pickText(Language(), "パラメータの書き込み", "Writing of a parameter"), kKindEditorWrite);
    transfer_.Buffer.clear();
    if (state == kStateCompleted) {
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
    if (!takeRemoteName(settings_.PRFileName)) {
        return;
    }
    transfer_.Buffer.clear();
    transfer_.DateTimeMode = 0;
    host_.FlushArpCache();
    const std::int32_t state = host_.RunTransfer(
        pickText(Language(), "パラメータの読み込み", "Reading of a parameter"), kKindEditorRead);
    std::vector<std::uint8_t> received;
    received.swap(transfer_.Buffer);
    if (state != kStateCompleted || !paramData_->ParseImage(std::move(received))) {
        return;
    }
    RefillList();
    EnableImageCommands(true);
    FileTail = std::string(kNewFileTail);
    markClean(true);
    setTitleFor("", ComboText() + FileTail);
    HasFileName = false;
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
