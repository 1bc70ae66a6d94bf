#include "core/ops/LanOperations.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/ops/DateTimeText.h"
#include "core/ops/SafeParamSend.h"
#include "core/params/Misc.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <filesystem>

namespace qel {
namespace {

namespace fs = std::filesystem;

struct OperationInfo {
    // File to send: the folder key, open dialog and filter. Null key for
    // operations that pick no file.
    std::string TQELIniFile::*folderKey;
    std::string FileDialogTitles::*dialogTitle;
    const char* filter;
    // Printer-side name key; null for the date and time install.
    std::string TQELIniFile::*nameKey;
    std::int32_t mode;
    const char* progressTitleJa;
    const char* confirmCaptionJa;
    const char* confirmCaptionEn;
    const char* doneTextJa;
    const char* doneCaptionJa;
    const char* doneTextEn;
    const char* doneCaptionEn;
};

constexpr const char* kInstallDoneJa =
    "転送が完了しました。\nインストール完了までプリンタの電源を切らないで下さい。";
constexpr const char* kInstallDoneEn =
    "Data transfer completed.\nDon't turn the printer off while installing.";

const OperationInfo& infoOf(LanOperation op) {
    static const OperationInfo firmware{
        &TQELIniFile::FIPass, &FileDialogTitles::OpenDialog1,
        "Install file(*.jfl)|*.jfl", &TQELIniFile::FIFileName, kKindWriteFile,
        "ファームウェア転送中．．．", "ファームインストール確認", "Firm installation check",
        kInstallDoneJa, "転送完了", kInstallDoneEn, "Transfer completed"};
    static const OperationInfo subcontroller{
        &TQELIniFile::SIPass, &FileDialogTitles::OpenDialog3,
        "Install file(*.mfl)|*.mfl", &TQELIniFile::SIFileName, kKindWriteFile,
        "サブコントローラー転送中．．．", "ｻﾌﾞｺﾝﾄﾛｰﾗｲﾝｽﾄｰﾙ確認", "Sub controller installation check",
        kInstallDoneJa, "転送完了", kInstallDoneEn, "Transfer completed"};
    static const OperationInfo dateTime{
        nullptr, nullptr, nullptr, nullptr, kKindWriteFile,
        "年月日・時刻インストール中．．．", "年月日・時刻ｲﾝｽﾄｰﾙ確認", "Date & time installation check",
        "年月日・時刻インストールが完了しました。\nパネルから年月日・時刻確認して下さい。", "転送完了",
        "Date & time install completed.\nPlease check a control panel.", "Install completed"};
    static const OperationInfo receive{
        nullptr, nullptr, nullptr, &TQELIniFile::PRFileName, kKindReadParams,
        "パラメータ受信中．．．", "パラメータ受信確認", "Parameter Receive check",
        "受信が完了しました。", "パラメータ受信終了確認", "Data receive completed.", "Receive completed"};
    static const OperationInfo send{
        &TQELIniFile::PSPass, &FileDialogTitles::OpenDialog2,
        "Parameter file(*.prm)|*.prm", &TQELIniFile::PSFileName, kKindWriteParams,
        "パラメータ送信中．．．", "パラメータ送信確認", "Parameter send check",
        "送信が完了しました。", "パラメータ送信終了確認", "Data send completed.", "Send completed"};
    switch (op) {
    case LanOperation::FirmwareInstall:
        return firmware;
    case LanOperation::SubcontrollerInstall:
        return subcontroller;
    case LanOperation::DateTimeInstall:
        return dateTime;
    case LanOperation::ParameterReceive:
        return receive;
    case LanOperation::ParameterSend:
        break;
    }
    return send;
}

constexpr const char* kAppTitle = "KELMO Servanta";

// Folder keys hold cp932 text, as Config.ini does. A folder whose name
// cp932 cannot hold is not stored: the key keeps the folder it had.
void storeFolder(std::string& key, const fs::path& chosen) {
    std::string folder;
    if (text::cp932FromPath(chosen.parent_path(), folder)) {
        key = std::move(folder);
    }
}

fs::path folderFromKey(const std::string& key) {
    fs::path folder;
    if (!text::pathFromCp932(key, folder)) {
        return {};
    }
    return folder;
}

// A file name without folder: no separator (nor a drive's colon), no
// leading dot, no control character.
bool isPlainBaseName(std::string_view name) {
    return !name.empty() && name.front() != '.' &&
           name.find_first_of("/\\:") == std::string_view::npos &&
           text::ReplaceControls(name) == name;
}

void showFileError(Dialogs& dialogs, const std::string& error) {
    dialogs.message(error, kAppTitle, Buttons::Ok, Icon::Error);
}

void saveReceivedParameters(LanContext& ctx, const std::vector<std::uint8_t>& received) {
    const std::string& lang = ctx.Settings.Language;
    FileDialogRequest request;
    request.title = ctx.titles.SaveDialog1;
    request.filter = "Parameter file(*.prm)|*.prm";
    request.initialDir = folderFromKey(ctx.Settings.PRPass);
    request.fileName = ProposeReceiveName(received, lang);
    // A name typed without an extension gets .prm, that of the file type
    // offered; "err" is only for the raw bytes of a damaged image.
    request.defaultExt = "prm";
    const auto chosen = ctx.dialogs.saveFile(request);
    if (!chosen) {
        return;
    }
    std::error_code ec;
    if (fs::exists(*chosen, ec) &&
        ctx.dialogs.message(pickText(lang, "既にファイルが存在します。上書きしますか？",
                                     "A file already exists. Does it overwrite?"),
                            pickText(lang, "上書き保存確認", "Overwrite check"), Buttons::YesNo,
                            Icon::Question) != Answer::Yes) {
        return;
    }
    // Written beside the target and renamed over it: a failed write keeps
    // the file the user chose to overwrite.
    const std::string_view bytes(reinterpret_cast<const char*>(received.data()), received.size());
    std::string error;
    if (!writeFileAtomically(*chosen, bytes, &error)) {
        showFileError(ctx.dialogs, error);
        return;
    }
    storeFolder(ctx.Settings.PRPass, *chosen);
}

void showMissingName(LanContext& ctx) {
    const std::string& lang = ctx.Settings.Language;
    ctx.dialogs.message(
        pickText(lang, "パケットのファイル名が設定されていません。Iniファイルを確認して下さい。",
                 "The file name for the printer is not set. Please check Config.ini."),
        pickText(lang, "ファイル名確認", "File name check"), Buttons::OkCancel, Icon::Question);
}

// The parameter send: backup, the changes in the confirmation, the send and
// the read-back check (SafeParamSend.h). The printer-side name is checked
// first, before anything is received.
void sendParameters(LanContext& ctx, const OperationInfo& info,
                    const std::vector<std::uint8_t>& image) {
    const std::string& lang = ctx.Settings.Language;
    if (ctx.Settings.*info.nameKey == "0") {
        showMissingName(ctx);
        return;
    }
    ParamSendSetup setup;
    setup.Language = lang;
    setup.ReceiveName = ctx.Settings.PRFileName;
    setup.SendName = ctx.Settings.*info.nameKey;
    setup.ReadKind = kKindReadParams;
    setup.WriteKind = info.mode;
    setup.BackupTitle = pickText(lang, "現在のパラメータ受信中．．．", "Progress");
    setup.SendTitle = pickText(lang, info.progressTitleJa, "Progress");
    setup.VerifyTitle = pickText(lang, "送信したパラメータの確認中．．．", "Progress");
    setup.ConfirmCaption = pickText(lang, info.confirmCaptionJa, info.confirmCaptionEn);
    setup.Question = pickText(lang, "よろしいですか？", "Are you sure?");
    setup.DoneText = pickText(lang, info.doneTextJa, info.doneTextEn);
    setup.DoneCaption = pickText(lang, info.doneCaptionJa, info.doneCaptionEn);
    setup.BackupFolder = ctx.backupFolder;
    setup.PrinterHost = ctx.host.PrinterHost();
    setup.Clock = ctx.localTime;
    setup.Type = ctx.paramType;
    setup.Definitions = ctx.paramDefinitions;
    RunParamSend(setup, ctx.dialogs, ctx.host, image);
}

} // namespace

fs::path ProposeReceiveName(const std::vector<std::uint8_t>& data, std::string_view language) {
    constexpr std::size_t kRecord = 16;  // ID (2), checksum, size, 12 data bytes
    for (std::size_t p = 0; p + kRecord <= data.size(); ++p) {
        if (data[p] != 0x00 || data[p + 1] != 0x05 || data[p + 3] != 0x0C) {
            continue;
        }
        unsigned sum = data[p] + data[p + 1] + data[p + 3];
        for (std::size_t i = p + 4; i < p + kRecord; ++i) {
            sum += data[i];
        }
        if ((sum & 0xFFU) != data[p + 2]) {
            continue;
        }
        std::string name;
        for (std::size_t i = p + 4; i < p + kRecord && data[i] != 0; ++i) {
            name += static_cast<char>(data[i]);
        }
        // The printer chose it: only a plain name in the dialog's folder is
        // proposed, never a path elsewhere or a hidden file.
        if (!isPlainBaseName(text::displayFromCp932(name))) {
            break;
        }
        fs::path proposed = text::pathFromCp932Lossy(name);
        proposed += ".prm";
        return proposed;
    }
    return text::pathFromArgument(pickText(language, "新規.prm", "new.prm"));
}

void RunLanOperation(LanOperation op, LanContext& ctx) {
    const OperationInfo& info = infoOf(op);
    const std::string& lang = ctx.Settings.Language;

    // The operation's own transfer data, empty at its start.
    TransferJob job;
    job.Kind = info.mode;

    if (info.folderKey != nullptr) {
        FileDialogRequest request;
        request.title = ctx.titles.*info.dialogTitle;
        request.filter = info.filter;
        request.initialDir = folderFromKey(ctx.Settings.*info.folderKey);
        const auto chosen = ctx.dialogs.openFile(request);
        if (!chosen) {
            return;
        }
        storeFolder(ctx.Settings.*info.folderKey, *chosen);
        std::string error;
        // A parameter file is an image; firmware has no size of its own.
        const std::uint64_t limit =
            op == LanOperation::ParameterSend ? TQELParamData::kMaxImageFileBytes : UINT64_MAX;
        if (!readWholeFileUpTo(*chosen, limit, job.Bytes, &error)) {
            showFileError(ctx.dialogs, error);
            return;
        }
    }

    if (op == LanOperation::ParameterSend) {
        sendParameters(ctx, info, job.Bytes);
        return;
    }

    if (ctx.dialogs.message(pickText(lang, "よろしいですか？", "Are you sure?"),
                            pickText(lang, info.confirmCaptionJa, info.confirmCaptionEn),
                            Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }

    if (op == LanOperation::DateTimeInstall) {
        const std::string text = DateTimeText(ctx.localTime());
        job.Bytes.resize(text.size());
        TextToFixedBytes(job.Bytes, text);
        job.RemoteFileName = kDateTimeFileName;
    } else {
        job.RemoteFileName = ctx.Settings.*info.nameKey;
        if (job.RemoteFileName == "0") {
            showMissingName(ctx);
            return;
        }
    }

    ctx.host.FlushArpCache();
    job.DateTimeMode = op == LanOperation::DateTimeInstall;
    job.Title = pickText(lang, info.progressTitleJa, "Progress");
    const TransferResult result = ctx.host.RunTransfer(std::move(job));
    if (result.State != kStateCompleted) {
        return;  // a failure was reported by the transfer; a cancel is silent
    }
    ctx.dialogs.message(pickText(lang, info.doneTextJa, info.doneTextEn),
                        pickText(lang, info.doneCaptionJa, info.doneCaptionEn), Buttons::Ok,
                        Icon::Information);
    if (op == LanOperation::ParameterReceive) {
        saveReceivedParameters(ctx, result.Bytes);
    }
}

} // namespace qel
