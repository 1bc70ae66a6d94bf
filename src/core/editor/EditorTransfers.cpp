#include "core/editor/EditorTransfers.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "core/ops/LanOperations.h"

namespace qel {

EditorTransfers::EditorTransfers(Dialogs& dialogs, LanHost& host, std::string language,
                                 std::string receiveName, std::string sendName)
    : dialogs_(dialogs), host_(host), language_(std::move(language)),
      receiveName_(std::move(receiveName)), sendName_(std::move(sendName)) {}

bool EditorTransfers::checkRemoteName(const std::string& name) {
    if (name != "0") {
        return true;
    }
    dialogs_.message(
        pickText(language_,
                 "パケットのファイル名が設定されていません。Iniファイルを確認して下さい。",
                 "The file name for the printer is not set. Please check Config.ini."),
        pickText(language_, "ファイル名確認", "File name check"), Buttons::Ok, Icon::Exclamation);
    return false;
}

bool EditorTransfers::ConfirmReceive() {
    return dialogs_.message(pickText(language_,
                                     "現在、リストアップされているパラメータがある場合は破棄して読"
                                     "み込みを行います。\n"
                                     "受信を開始してもよろしいですか？",
                                     "When a parameter is on a list, it cancels and reading is "
                                     "started.\nMay I start reading?"),
                            "パラメータ受信", Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

std::optional<std::vector<std::uint8_t>> EditorTransfers::Receive() {
    if (!checkRemoteName(receiveName_)) {
        return std::nullopt;
    }
    TransferJob job;
    job.Title = pickText(language_, "パラメータの読み込み", "Reading of a parameter");
    job.Kind = kKindEditorRead;
    job.RemoteFileName = receiveName_;
    host_.FlushArpCache();
    TransferResult result = host_.RunTransfer(std::move(job));
    if (result.State != kStateCompleted) {
        return std::nullopt; // reported by the transfer, or cancelled
    }
    return std::move(result.Bytes);
}

bool EditorTransfers::ConfirmSend() {
    // The same Japanese text in both languages.
    return dialogs_.message("現在リストアップされているパラメータをプリンタに書き込みます。\n"
                            "送信を開始してもよろしいですか？",
                            "パラメータ送信", Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

bool EditorTransfers::Send(std::vector<std::uint8_t> image) {
    if (!checkRemoteName(sendName_)) {
        return false;
    }
    TransferJob job;
    job.Title = pickText(language_, "パラメータの書き込み", "Writing of a parameter");
    job.Kind = kKindEditorWrite;
    job.RemoteFileName = sendName_;
    job.Bytes = std::move(image);
    host_.FlushArpCache();
    return host_.RunTransfer(std::move(job)).State == kStateCompleted;
}

} // namespace qel
