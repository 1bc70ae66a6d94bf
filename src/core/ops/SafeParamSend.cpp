/*
 * Runs a parameter send in four steps: receive the printer's current image and keep it as a
 * backup, compare it with the image to send and ask for the go-ahead, send, and optionally read
 * back and compare. SendParamsSafely holds the steps and asks its questions only through a
 * ParamSendChoices. RunParamSend passes in DialogChoices, which asks with message boxes, and then
 * shows a completion message chosen by the outcome. One ParamSendResult is filled by the steps,
 * read by ConfirmSend before the send, and read by RunParamSend afterwards. Outcome stays Stopped
 * whenever the steps return before the send.
 */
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

// Every line ends in "\n", the last one included.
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

// An equal comparison gives one sentence and empty details. details holds the full list only when
// there are more than kConfirmLines lines: 25 changes fill it, 20 leave it empty.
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

// With no backup the line still appears, saying there is none.
std::string backupLine(const std::optional<std::filesystem::path>& backup, std::string_view lang) {
    if (!backup) {
        return pickText(lang, "バックアップ： なし", "Backup: none");
    }
    return pickText(lang, "バックアップ： ", "Backup: ") + text::displayPath(*backup);
}

// The ARP cache is flushed before this transfer, as it is before the send.
TransferResult receive(const ParamSendSetup& setup, LanHost& host, const std::string& title) {
    TransferJob job;
    job.Title = title;
    job.Kind = setup.ReadKind;
    job.RemoteFileName = setup.ReceiveName;
    host.FlushArpCache();
    return host.RunTransfer(std::move(job));
}

// The window's answers: message boxes.
class DialogChoices final : public ParamSendChoices {
public:
    // Only references are held, so setup and dialogs must outlive this object. RunParamSend keeps
    // both alive for the whole call.
    DialogChoices(const ParamSendSetup& setup, Dialogs& dialogs)
        : setup_(setup), dialogs_(dialogs) {}

    bool SendWithoutBackup(const std::string& why) override {
        const std::string& lang = setup_.Language;
        return dialogs_.message(
                   why + "\n\n" +
                       pickText(lang, "バックアップなしで送信しますか？", "Send without a backup?"),
                   pickText(lang, "バックアップ確認", "Backup check"), Buttons::YesNo,
                   Icon::Exclamation) == Answer::Yes;
    }

    // When Changes is absent, the ChangesUnknown sentence is shown in its place and the details
    // stay empty.
    bool ConfirmSend(const ParamSendResult& result) override {
        const std::string& lang = setup_.Language;
        ChangeReport report;
        if (result.Changes) {
            report = describeChanges(*result.Changes, lang);
        } else {
            report.text = result.ChangesUnknown;
        }
        // The text is built as the changes, then the backup line, then the caller's closing
        // question; Ok means send.
        const std::string question =
            report.text + "\n\n" + backupLine(result.Backup, lang) + "\n\n" + setup_.Question;
        return dialogs_.messageWithDetails(question, report.details, setup_.ConfirmCaption,
                                           Buttons::OkCancel, Icon::Question) == Answer::Ok;
    }

private:
    const ParamSendSetup& setup_;
    Dialogs& dialogs_;
};

} // namespace

ParamSendResult SendParamsSafely(const ParamSendSetup& setup, LanHost& host,
                                 const std::vector<std::uint8_t>& image,
                                 const TQELParamData* decoded, ParamSendChoices& choices) {
    const std::string& lang = setup.Language;
    ParamSendResult result;

    // The image to send, as the comparisons read it.
    TQELParamData own(lang);
    std::string sentUnreadable;
    // If the caller gave no decoded image, the bytes are parsed into own. own lives until the
    // function returns, so decoded may point at it. On failure decoded stays null and the reason
    // is kept, but the send still goes ahead.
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
    // The name "0" means no receive file is set, so no receive is tried and the user is asked at
    // once.
    if (setup.ReceiveName == "0") {
        if (!choices.SendWithoutBackup(
                pickText(lang,
                         "受信のファイル名（PRFileName）が設定されていないため、"
                         "プリンタの現在のパラメータを受信できません。",
                         "The printer's current parameters cannot be received: "
                         "the receive file name (PRFileName) is not set."))) {
            return result;
        }
    } else {
        TransferResult received = receive(setup, host, setup.BackupTitle);
        // A cancelled receive ends the steps without a question, with Outcome Stopped.
        if (received.State == kStateCancelled) {
            return result;
        }
        if (received.State != kStateCompleted) {
            if (!choices.SendWithoutBackup(
                    pickText(lang,
                             "プリンタの現在のパラメータを受信できなかったため、"
                             "バックアップを取れませんでした。",
                             "The printer's current parameters could not be "
                             "received, so no backup was kept."))) {
                return result;
            }
        } else {
            std::string error;
            // An empty BackupFolder writes no file; the question below is still asked.
            result.Backup =
                setup.BackupFolder.empty()
                    ? std::nullopt
                    : KeepBackup(setup.BackupFolder, setup.PrinterHost, received.Bytes,
                                 setup.Clock(), error);
            if (!result.Backup &&
                !choices.SendWithoutBackup(pickText(lang, "バックアップを保存できませんでした：\n",
                                                    "The backup could not be saved:\n") +
                                           text::ReplaceControls(error, true))) {
                return result;
            }
            // The received image is parsed even when saving it failed, so the changes can still be
            // shown. It is moved into the parse only after KeepBackup has written it.
            current.emplace(lang);
            if (const ImageResult parsed = current->ParseImage(std::move(received.Bytes),
                                                               setup.Type);
                !parsed.Ok()) {
                currentUnreadable = parsed.Message;
                // reset clears current, and currentUnreadable tells step 2 that the image was
                // received but did not read.
                current.reset();
            }
        }
    }

    // 2. The changes, and the go-ahead.
    if (!sentUnreadable.empty()) {
        result.ChangesUnknown =
            pickText(lang,
                     "送信するファイルをパラメータとして読めないため、変更点を表示できません：\n",
                     "The file to send does not read as parameters, so the changes "
                     "cannot be shown:\n") +
            sentUnreadable;
    } else if (!currentUnreadable.empty()) {
        result.ChangesUnknown =
            pickText(lang, "プリンタの現在のパラメータを読めないため、変更点を表示できません：\n",
                     "The printer's current parameters do not read, so the changes "
                     "cannot be shown:\n") +
            currentUnreadable;
    } else if (!current) {
        result.ChangesUnknown =
            pickText(lang, "プリンタの現在のパラメータがないため、変更点を表示できません。",
                     "Without the printer's current parameters the changes cannot be "
                     "shown.");
    } else {
        result.Changes = CompareImages(*current, *decoded, setup.Definitions);
    }
    // If the user declines, the steps end here with Outcome Stopped. A backup already written
    // stays on disk and stays in result.Backup.
    if (!choices.ConfirmSend(result)) {
        return result;
    }

    // 3. The send.
    TransferJob job;
    job.Title = setup.SendTitle;
    job.Kind = setup.WriteKind;
    job.RemoteFileName = setup.SendName;
    // The image is copied into the job, because the caller's vector is const.
    job.Bytes = image;
    host.FlushArpCache();
    // A cancel also lands here; the transfer itself has already told the user.
    if (host.RunTransfer(std::move(job)).State != kStateCompleted) {
        result.Outcome = ParamSendOutcome::SendFailed;
        return result; // reported by the transfer, or cancelled
    }
    if (!setup.Verify) {
        result.Outcome = ParamSendOutcome::Sent;
        return result;
    }

    // 4. The read-back check.
    std::optional<TransferResult> back;
    // With no receive name there is no read-back, so the outcome becomes NotVerified.
    if (setup.ReceiveName != "0") {
        back = receive(setup, host, setup.VerifyTitle);
    }
    if (!back || back->State != kStateCompleted) {
        result.Outcome = ParamSendOutcome::NotVerified;
        result.ReadBackProblem =
            pickText(lang,
                     "読み戻しができなかったため、プリンタが送信したパラメータを保持しているか"
                     "確認できませんでした。",
                     "The parameters could not be read back, so it is not known whether the "
                     "printer holds what was sent.");
        return result;
    }
    // A null decoded here means the image did not read as parameters, so the bytes are compared
    // directly. sizes reads as, for example, "510 / 512".
    if (decoded == nullptr) {
        if (back->Bytes != image) {
            const std::string sizes =
                std::to_string(back->Bytes.size()) + " / " + std::to_string(image.size());
            result.ReadBackProblem = pickText(
                lang, "読み戻したデータが送信したファイルと一致しません（" + sizes + " バイト）。",
                "The data read back differ from the file sent (" + sizes + " bytes).");
        }
    } else {
        // Otherwise the read-back is parsed and compared with the sent image through
        // CompareImages, not byte for byte.
        TQELParamData readBack(lang);
        if (const ImageResult parsed = readBack.ParseImage(std::move(back->Bytes), setup.Type);
            !parsed.Ok()) {
            result.ReadBackProblem = pickText(lang, "読み戻したパラメータを読めません：\n",
                                              "The parameters read back do not read:\n") +
                                     parsed.Message;
        } else if (ImageComparison c = CompareImages(*decoded, readBack, setup.Definitions);
                   !c.Equal()) {
            result.ReadBackDifferences = std::move(c);
        }
    }
    // Verified needs both no problem text and no differences; either one makes it VerifyFailed.
    result.Outcome = result.ReadBackProblem.empty() && !result.ReadBackDifferences
                         ? ParamSendOutcome::Verified
                         : ParamSendOutcome::VerifyFailed;
    return result;
}

ParamSendResult RunParamSend(const ParamSendSetup& setup, Dialogs& dialogs, LanHost& host,
                             const std::vector<std::uint8_t>& image, const TQELParamData* decoded) {
    const std::string& lang = setup.Language;
    DialogChoices choices(setup, dialogs);
    ParamSendResult result = SendParamsSafely(setup, host, image, decoded, choices);

    std::string text = setup.DoneText + "\n\n";
    std::string details;
    Icon icon = Icon::Information;
    // Stopped and SendFailed show no completion message: the user either stopped the send or was
    // already told by the transfer.
    switch (result.Outcome) {
    case ParamSendOutcome::Stopped:
    case ParamSendOutcome::SendFailed:
        return result; // cancelled, or told by the transfer
    case ParamSendOutcome::Sent:
        break;
    case ParamSendOutcome::NotVerified:
        icon = Icon::Exclamation;
        text += result.ReadBackProblem;
        break;
    case ParamSendOutcome::Verified:
        text +=
            pickText(lang, "読み戻して照合しました：プリンタは送信したパラメータを保持しています。",
                     "Read back and verified: the printer holds the parameters sent.");
        break;
    // difference starts as the problem text. When a comparison exists it becomes the formatted
    // list, and details is filled as in describeChanges.
    case ParamSendOutcome::VerifyFailed: {
        icon = Icon::Error;
        std::string difference = result.ReadBackProblem;
        if (result.ReadBackDifferences) {
            difference = pickText(lang, "読み戻したパラメータが送信したものと異なります：\n",
                                  "The parameters read back differ from those sent:\n") +
                         FormatComparison(*result.ReadBackDifferences, lang, kConfirmLines);
            const std::vector<std::string> lines =
                ComparisonLines(*result.ReadBackDifferences, lang);
            if (lines.size() > kConfirmLines) {
                details = joinLines(lines);
            }
        }
        text += pickText(lang, "照合に失敗しました（verify failed）。", "Verify failed.") +
                std::string("\n") + difference;
        break;
    }
    }
    // Sent shows DoneText alone; the backup line is added to any outcome that kept a backup.
    if (result.Backup) {
        text += "\n\n" + backupLine(result.Backup, lang);
    }
    dialogs.messageWithDetails(text, details, setup.DoneCaption, Buttons::Ok, icon);
    return result;
}

} // namespace qel
