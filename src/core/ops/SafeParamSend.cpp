#include "core/ops/SafeParamSend.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "core/ops/LanOperations.h"
#include "core/ops/ParamBackup.h"
#include "core/params/ImageCompare.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <utility>

namespace qel {
namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\n";
    }
    return out;
}

// What the confirmation can say about the changes.
struct ChangeReport {
    std::string text;    // the lines shown in the box
    std::string details; // every change, when the text shows only some
};

ChangeReport describeChanges(const ImageComparison& comparison, std::string_view lang) {
    ChangeReport report;
    if (comparison.Equal()) {
        report.text = pickText(lang, "送信するパラメータはプリンタの現在のパラメータと同じです（変更はありません）。",
                               "The parameters to send are the same as the printer's: no changes.");
        return report;
    }
    report.text = pickText(lang, "送信するとプリンタのパラメータが次のとおり変わります：\n",
                           "Sending changes the printer's parameters as follows:\n") +
                  FormatComparison(comparison, lang, kConfirmLines);
    const std::vector<std::string> lines = ComparisonLines(comparison, lang);
    if (lines.size() > kConfirmLines) {
        report.details = joinLines(lines);
    }
    return report;
}

std::string backupLine(const std::optional<std::filesystem::path>& backup, std::string_view lang) {
    if (!backup) {
        return pickText(lang, "バックアップ： なし", "Backup: none");
    }
    return pickText(lang, "バックアップ： ", "Backup: ") + text::displayPath(*backup);
}

// Asks whether to go on without a backup, saying why there is none.
bool sendWithoutBackup(Dialogs& dialogs, std::string_view lang, const std::string& why) {
    return dialogs.message(
               why + "\n\n" +
                   pickText(lang, "バックアップなしで送信しますか？", "Send without a backup?"),
               pickText(lang, "バックアップ確認", "Backup check"), Buttons::YesNo,
               Icon::Exclamation) == Answer::Yes;
}

TransferResult receive(const ParamSendSetup& setup, LanHost& host, const std::string& title) {
    TransferJob job;
    job.Title = title;
    job.Kind = setup.ReadKind;
    job.RemoteFileName = setup.ReceiveName;
    host.FlushArpCache();
    return host.RunTransfer(std::move(job));
}

} // namespace

ParamSendResult RunParamSend(const ParamSendSetup& setup, Dialogs& dialogs, LanHost& host,
                             const std::vector<std::uint8_t>& image,
                             const TQELParamData* decoded) {
    const std::string& lang = setup.Language;
    ParamSendResult result;

    // The image to send, as the comparisons read it.
    TQELParamData own(lang);
    std::string sentUnreadable;
    if (decoded == nullptr) {
        if (const ImageResult parsed = own.ParseImage(image, setup.Type); parsed.Ok()) {
            decoded = &own;
        } else {
            sentUnreadable = parsed.Message;
        }
    }

    // 1. The backup: what the printer holds now.
    std::optional<TQELParamData> current;
    std::string currentUnreadable;
    if (setup.ReceiveName == "0") {
        if (!sendWithoutBackup(dialogs, lang,
                               pickText(lang, "受信のファイル名（PRFileName）が設定されていないため、"
                                              "プリンタの現在のパラメータを受信できません。",
                                        "The printer's current parameters cannot be received: "
                                        "the receive file name (PRFileName) is not set."))) {
            return result;
        }
    } else {
        TransferResult received = receive(setup, host, setup.BackupTitle);
        if (received.State == kStateCancelled) {
            return result;
        }
        if (received.State != kStateCompleted) {
            if (!sendWithoutBackup(dialogs, lang,
                                   pickText(lang, "プリンタの現在のパラメータを受信できなかったため、"
                                                  "バックアップを取れませんでした。",
                                            "The printer's current parameters could not be "
                                            "received, so no backup was kept."))) {
                return result;
            }
        } else {
            std::string error;
            result.Backup =
                setup.BackupFolder.empty()
                    ? std::nullopt
                    : KeepBackup(setup.BackupFolder, setup.PrinterHost, received.Bytes,
                                 setup.Clock(), error);
            if (!result.Backup &&
                !sendWithoutBackup(dialogs, lang,
                                   pickText(lang, "バックアップを保存できませんでした：\n",
                                            "The backup could not be saved:\n") +
                                       text::ReplaceControls(error, true))) {
                return result;
            }
            current.emplace(lang);
            if (const ImageResult parsed = current->ParseImage(std::move(received.Bytes),
                                                               setup.Type);
                !parsed.Ok()) {
                currentUnreadable = parsed.Message;
                current.reset();
            }
        }
    }

    // 2. The confirmation, with the changes.
    ChangeReport report;
    if (!sentUnreadable.empty()) {
        report.text = pickText(lang, "送信するファイルをパラメータとして読めないため、変更点を表示できません：\n",
                               "The file to send does not read as parameters, so the changes "
                               "cannot be shown:\n") +
                      sentUnreadable;
    } else if (!currentUnreadable.empty()) {
        report.text = pickText(lang, "プリンタの現在のパラメータを読めないため、変更点を表示できません：\n",
                               "The printer's current parameters do not read, so the changes "
                               "cannot be shown:\n") +
                      currentUnreadable;
    } else if (!current) {
        report.text = pickText(lang, "プリンタの現在のパラメータがないため、変更点を表示できません。",
                               "Without the printer's current parameters the changes cannot be "
                               "shown.");
    } else {
        report = describeChanges(CompareImages(*current, *decoded, setup.Definitions), lang);
    }
    const std::string question =
        report.text + "\n\n" + backupLine(result.Backup, lang) + "\n\n" + setup.Question;
    if (dialogs.messageWithDetails(question, report.details, setup.ConfirmCaption,
                                   Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return result;
    }

    // 3. The send.
    TransferJob job;
    job.Title = setup.SendTitle;
    job.Kind = setup.WriteKind;
    job.RemoteFileName = setup.SendName;
    job.Bytes = image;
    host.FlushArpCache();
    if (host.RunTransfer(std::move(job)).State != kStateCompleted) {
        result.Outcome = ParamSendOutcome::SendFailed;
        return result; // reported by the transfer, or cancelled
    }

    // 4. The read-back check.
    std::string text = setup.DoneText + "\n\n";
    std::string details;
    Icon icon = Icon::Information;
    std::optional<TransferResult> back;
    if (setup.ReceiveName != "0") {
        back = receive(setup, host, setup.VerifyTitle);
    }
    if (!back || back->State != kStateCompleted) {
        result.Outcome = ParamSendOutcome::NotVerified;
        icon = Icon::Exclamation;
        text += pickText(lang, "読み戻しができなかったため、プリンタが送信したパラメータを保持しているか"
                               "確認できませんでした。",
                         "The parameters could not be read back, so it is not known whether the "
                         "printer holds what was sent.");
    } else {
        std::string difference;
        if (decoded == nullptr) {
            if (back->Bytes != image) {
                const std::string sizes =
                    std::to_string(back->Bytes.size()) + " / " + std::to_string(image.size());
                difference = pickText(
                    lang, "読み戻したデータが送信したファイルと一致しません（" + sizes + " バイト）。",
                    "The data read back differ from the file sent (" + sizes + " bytes).");
            }
        } else {
            TQELParamData readBack(lang);
            if (const ImageResult parsed = readBack.ParseImage(std::move(back->Bytes), setup.Type);
                !parsed.Ok()) {
                difference = pickText(lang, "読み戻したパラメータを読めません：\n",
                                      "The parameters read back do not read:\n") +
                             parsed.Message;
            } else if (const ImageComparison c =
                           CompareImages(*decoded, readBack, setup.Definitions);
                       !c.Equal()) {
                difference = pickText(lang, "読み戻したパラメータが送信したものと異なります：\n",
                                      "The parameters read back differ from those sent:\n") +
                             FormatComparison(c, lang, kConfirmLines);
                const std::vector<std::string> lines = ComparisonLines(c, lang);
                if (lines.size() > kConfirmLines) {
                    details = joinLines(lines);
                }
            }
        }
        if (difference.empty()) {
            result.Outcome = ParamSendOutcome::Verified;
            text += pickText(lang, "読み戻して照合しました：プリンタは送信したパラメータを保持しています。",
                             "Read back and verified: the printer holds the parameters sent.");
        } else {
            result.Outcome = ParamSendOutcome::VerifyFailed;
            icon = Icon::Error;
            text += pickText(lang, "照合に失敗しました（verify failed）。", "Verify failed.") +
                    std::string("\n") + difference;
        }
    }
    if (result.Backup) {
        text += "\n\n" + backupLine(result.Backup, lang);
    }
    dialogs.messageWithDetails(text, details, setup.DoneCaption, Buttons::Ok, icon);
    return result;
}

} // namespace qel
