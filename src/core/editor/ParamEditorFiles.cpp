// The editor's files: New, Open, Save and Save As, in the binary image format
// or as a CSV listing of the list's rows.

#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/params/CsvListing.h"
#include "core/text/Cp932.h"

#include <algorithm>

namespace qel {

namespace fs = std::filesystem;

namespace {

// Received parameter files (.prm) are images too.
constexpr const char* kOpenFilter =
    "バイナリファイル(*.bin)|*.bin|Parameter file(*.prm)|*.prm|すべてのファイル(*.*)|*.*";
constexpr const char* kSaveFilter = "バイナリファイル(*.bin)|*.bin|csvファイル(*.csv)|*.csv";

} // namespace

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

// New, Open and Receive ask one question before the image goes: about the
// unsaved changes when there are any, else their own confirmation.
void TParamEditor::NewImage() {
    if (!ConfirmReplace([this] {
            return !file_.HasImage() ||
                   dialogs_.message("現在リスト上に機械パラメータがある場合、消去されます。\n"
                                    "新規作成してもよろしいですか？",
                                    "新規作成", Buttons::OkCancel, Icon::Question) == Answer::Ok;
        })) {
        return;
    }
    image_.NewImage(currentTypeData_);
    file_.MadeNew(ComboText());
    showReplacedImage();
}

void TParamEditor::Open() {
    if (!ConfirmReplace([this] {
            return !file_.HasImage() ||
                   dialogs_.message("現在リスト上に機械パラメータがある場合、消去されます。\n"
                                    "ファイルを開いてもよろしいですか？",
                                    "開く", Buttons::OkCancel, Icon::Question) == Answer::Ok;
        })) {
        return;
    }
    FileDialogRequest request;
    request.filter = kOpenFilter;
    request.defaultExt = "bin";
    request.initialDir = file_.Folder();
    const auto chosen = dialogs_.openFile(request);
    if (chosen) {
        OpenFile(*chosen);
    }
}

PreparedImage PrepareImage(const fs::path& path, const TModelData& type,
                           const std::string& language) {
    PreparedImage prepared;
    prepared.Path = path;
    prepared.Type = type;
    prepared.Language = language;
    prepared.Data = std::make_unique<TQELParamData>(language);
    std::vector<std::uint8_t> bytes;
    if (!readWholeFileUpTo(path, TQELParamData::kMaxImageFileBytes, bytes, &prepared.ReadReason)) {
        return prepared;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        prepared.ReadReason = "too large";
        return prepared;
    }
    prepared.Read = true;
    prepared.Data->Image = std::move(bytes);
    prepared.Parsed = prepared.Data->ParseImage(type);
    return prepared;
}

TModelData StartTypeData(const EditorSettings& settings) {
    const auto it = settings.TypeTable.find(settings.DefaultType);
    return it != settings.TypeTable.end() ? it->second : TModelData{};
}

void TParamEditor::OpenFile(const fs::path& path) {
    OpenPrepared(PrepareImage(path, currentTypeData_, Language()));
}

void TParamEditor::OpenPrepared(PreparedImage prepared) {
    if (prepared.Type != currentTypeData_ || prepared.Language != Language()) {
        prepared = PrepareImage(prepared.Path, currentTypeData_, Language());
    }
    const fs::path& path = prepared.Path;
    if (!prepared.Read) {
        fileError("ファイルを開けませんでした。", path, prepared.ReadReason);
        return;
    }
    // The image is decoded apart from the one in the list: a file that does
    // not decode, or whose machine type has no definition file, leaves the
    // list, its image and the title as they were.
    TQELParamData& opened = *prepared.Data;
    if (!prepared.Parsed.Ok()) {
        imageError(prepared.Parsed, opened.Image);
        return;
    }
    const std::vector<std::string>& entries = types_.Entries();
    const bool detected = types_.Detect(path.filename(), Language(), [&](MachineTypeLoad& load) {
        const auto it = std::find(entries.begin(), entries.end(), load.Name);
        selectedType_ = static_cast<int>(it - entries.begin());
        view_.SelectMachineType(selectedType_);
        if (takeMachineType(load) != SwitchOutcome::Switched) {
            selectCurrentType();
        }
    });
    if (!detected) {
        return;
    }
    image_.TakeImage(opened);
    image_.FirmVersion.clear();
    file_.Opened(path, types_.Entries(), currentType_);
    showReplacedImage();
    view_.FocusList();
}

// Save writes without a question only onto the file that was opened or last
// saved. The name the editor composes (folder, machine type, tail) can name
// another file: after a machine-type switch, or when the opened name had no
// machine-type prefix. Such a file, when it exists, is never replaced
// unasked: the Save As dialog proposes the name and asks before overwriting.
void TParamEditor::Save() {
    if (file_.HasFileName()) {
        const fs::path target = file_.ComposedName(currentType_);
        if (file_.MayWriteWithoutAsking(target)) {
            saveBinary(target);
            return;
        }
    }
    SaveAs();
}

void TParamEditor::SaveAs() {
    FileDialogRequest request;
    request.filter = kSaveFilter;
    request.defaultExt = "bin";
    request.confirmOverwrite = true;
    request.initialDir = file_.Folder();
    request.fileName = file_.ComposedName(currentType_);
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
    const std::string_view bytes(
        reinterpret_cast<const char*>(image.data()),
        std::min<std::size_t>(image.size(),
                              static_cast<std::size_t>(std::max(image_.ImageSize, 0))));
    std::string reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    file_.Opened(path, types_.Entries(), currentType_);
    changes_.Saved();
    showTitle();
    return true;
}

// The listing of the rows as the list shows them; the file state stays.
bool TParamEditor::saveCsv(const fs::path& path) {
    const std::string listing = MakeCsvListing(image_.FirmVersion, currentType_, image_.Records,
                                               list_.RecordOrder(), definitions_.get());
    std::string reason;
    if (!writeFileAtomically(path, listing, &reason)) {
        fileError("ファイルを保存できませんでした。", path, reason);
        return false;
    }
    return true;
}

} // namespace qel
