/*
 * Runs the editor's receive from the printer and prepares the settings its send uses. Receive
 * checks the printer-side name, flushes the host's ARP cache and hands a read job to the host. It
 * keeps the bytes only when that job completed. SendSetup fills in the names, job kinds, titles
 * and texts, and the caller adds the folder, the printer and the image data before running the
 * send. Every question and error goes through the shared dialogs in the configured language.
 */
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
    // The literal "0" marks a printer-side name as unset. Any other text passes, including an
    // empty name.
    if (name != "0") {
        return true;
    }
    // The warning uses an OK button only, and the caller then stops without running any transfer.
    dialogs_.message(
        pickText(language_,
                 "パケットのファイル名が設定されていません。Iniファイルを確認して下さい。",
                 "The file name for the printer is not set. Please check Config.ini."),
        pickText(language_, "ファイル名確認", "File name check"), Buttons::Ok, Icon::Exclamation);
    return false;
}

bool EditorTransfers::ConfirmReceive() {
    // The caption is Japanese in both languages. Only OK counts as consent, and any other answer
    // means no.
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
    // The job carries the editor-read kind and the receive name, and the host's progress dialog
    // shows its title.
    job.Title = pickText(language_, "パラメータの読み込み", "Reading of a parameter");
    job.Kind = kKindEditorRead;
    job.RemoteFileName = receiveName_;
    host_.FlushArpCache();
    TransferResult result = host_.RunTransfer(std::move(job));
    // Only the completed state yields bytes. Every other state gives nullopt, so the caller leaves
    // its image untouched.
    if (result.State != kStateCompleted) {
        return std::nullopt; // reported by the transfer, or cancelled
    }
    return std::move(result.Bytes);
}

bool EditorTransfers::CheckSendName() { return checkRemoteName(sendName_); }

ParamSendSetup EditorTransfers::SendSetup() const {
    ParamSendSetup setup;
    setup.Language = language_;
    setup.ReceiveName = receiveName_;
    setup.SendName = sendName_;
    // The read kind is used for both the backup and the read-back, and the write kind is used for
    // the send itself.
    setup.ReadKind = kKindEditorRead;
    setup.WriteKind = kKindEditorWrite;
    setup.BackupTitle =
        pickText(language_, "現在のパラメータの読み込み", "Reading of the current parameters");
    setup.SendTitle = pickText(language_, "パラメータの書き込み", "Writing of a parameter");
    setup.VerifyTitle =
        pickText(language_, "書き込んだパラメータの確認", "Checking the written parameters");
    // The question and the completion message are the same Japanese texts
    // in both languages.
    setup.ConfirmCaption = "パラメータ送信";
    setup.Question = "現在リストアップされているパラメータをプリンタに書き込みます。\n"
                     "送信を開始してもよろしいですか？";
    setup.DoneText = "データ送信が終了しました。";
    setup.DoneCaption = "データ送信";
    return setup;
}

} // namespace qel
