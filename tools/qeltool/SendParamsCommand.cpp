// qeltool send-params: a parameter image sent to one printer the safe way:
// the printer's current image kept as a backup first, the differences
// printed, then the send and a read-back that must give what was sent.

#include "Commands.h"
#include "NetTransfer.h"
#include "ParamSendRun.h"
#include "ParamTool.h"

#include "core/common/Language.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <cstdio>
#include <iostream>

namespace qeltool {
namespace {

// Writes the bytes as they are and flushes at once, so each line is on the terminal before the
// next network step begins.
void out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// All options of one send-params call. The port defaults to 69, the standard TFTP port.
struct SendParamsArgs {
    ImageOptions image;
    std::string host;
    std::string imagePath;
    int port = 69;
    std::string backupDir;
    bool noVerify = false;
};

// A source that cannot be loaded gives kExitUsage before any network use. A cancelled or failed
// host lookup gives kExitCancelled or kExitFailed. Once the send is attempted, ExitCodeOf(report)
// sets the status.
int runSendParams(const SendParamsArgs& args) {
    ParamSendSource source;
    try {
        // Failed is caught here instead of going through guarded, which would give 1. An unusable
        // CONFIG, type or IMAGE is a usage status, as the footer tells.
        source = LoadParamSendSource(args.image.config, args.image.type, args.imagePath);
    } catch (const Failed&) {
        return kExitUsage; // nothing was sent
    }
    const qel::TQELIniFile& settings = *source.settings;
    const std::string& lang = settings.Language;
    if (!startSockets()) {
        return kExitFailed;
    }
    ConsoleReporter reporter;
    InterruptGuard interrupts;
    // No value means the lookup was cancelled; an empty value means the name did not resolve.
    const std::optional<std::string> address = lookUpHost(args.host);
    if (!address) {
        writeErr(qel::pickText(lang, "中止しました", "Cancelled.") + std::string("\n"));
        return kExitCancelled;
    }

    if (address->empty()) {
        // As the fleet does: no aim at the broadcast address for a send.
        writeErrText(args.host + ": " +
                     qel::pickText(lang, "ホスト名が見つかりません（何も送信していません）\n",
                                   "host name not found (nothing was sent)\n"));
        return kExitFailed;
    }

    ParamSendJob job;
    job.address = *address;
    job.hostName = args.host;
    job.port = args.port;
    job.source = &source;
    // An empty --backup-dir uses the tool's default folder. A given one goes through
    // pathFromArgument, which makes a path from the UTF-8 argument.
    job.backupFolder = args.backupDir.empty() ? DefaultToolBackupFolder()
                                              : qel::text::pathFromArgument(args.backupDir);
    job.verify = !args.noVerify;

    // The callback prints the backup's path, then the comparison. When r.Changes holds none, it
    // prints the ChangesUnknown text passed through ReplaceControls instead.
    const ParamSendReport report =
        SendParamsToPrinter(job, reporter, [&](const qel::ParamSendResult& r) {
            out(qel::pickText(lang, "バックアップ: ", "backup: ") +
                qel::text::displayPath(*r.Backup) + "\n");
            if (r.Changes) {
                out(qel::FormatComparison(*r.Changes, lang) + "\n");
            } else {
                out(qel::text::ReplaceControls(r.ChangesUnknown, true) + "\n");
            }
        });
    const qel::ParamSendResult& result = report.result;
    // This first switch tells whether anything was sent: the two outcomes without a send go to
    // stderr, and every outcome after a send prints the byte count on stdout.
    switch (result.Outcome) {
    case qel::ParamSendOutcome::Stopped:
        if (!report.noBackup.empty()) {
            writeErrText(report.noBackup + "\n");
        }
        writeErr(qel::pickText(lang, "何も送信していません\n", "nothing was sent\n"));
        break;
    case qel::ParamSendOutcome::SendFailed:
        writeErr(
            qel::pickText(lang, "送信できませんでした\n", "the parameters could not be sent\n"));
        break;
    case qel::ParamSendOutcome::Sent:
    case qel::ParamSendOutcome::Verified:
    case qel::ParamSendOutcome::VerifyFailed:
    case qel::ParamSendOutcome::NotVerified:
        out(qel::pickText(lang, "送信しました: ", "sent: ") + std::to_string(report.bytesSent) +
            qel::pickText(lang, " バイト\n", " bytes\n"));
        break;
    }
    // This second switch tells the read-back's result: each of the four sent outcomes adds its own
    // line (NotVerified's on stderr), and Stopped and SendFailed add nothing.
    switch (result.Outcome) {
    case qel::ParamSendOutcome::Sent:
        out(qel::pickText(lang, "照合していません (--no-verify)\n",
                          "not verified (--no-verify)\n"));
        break;
    case qel::ParamSendOutcome::Verified:
        out(qel::pickText(lang, "照合しました: プリンタは送信したパラメータを保持しています\n",
                          "verified: the printer holds the parameters sent\n"));
        break;
    case qel::ParamSendOutcome::VerifyFailed:
        out("verify failed\n" + ReadBackText(result, lang) + "\n");
        break;
    case qel::ParamSendOutcome::NotVerified:
        writeErrText(result.ReadBackProblem + "\n");
        break;
    case qel::ParamSendOutcome::Stopped:
    case qel::ParamSendOutcome::SendFailed:
        break;
    }
    // This is told last, after whichever outcome was reached, whenever the last transfer ended
    // cancelled.
    if (report.lastOutcome == qel::TftpOutcome::Cancelled) {
        writeErr(qel::pickText(lang, "中止しました", "Cancelled.") + std::string("\n"));
    }
    return ExitCodeOf(report);
}

} // namespace

void registerSendParamsCommand(CLI::App& app, int& exitCode) {
    // The arguments are held by a shared_ptr that the callback's copy keeps alive, instead of the
    // static locals the other commands use.
    auto args = std::make_shared<SendParamsArgs>();
    CLI::App* send = app.add_subcommand(
        "send-params",
        "Send a parameter image to a printer: its current image kept as a backup first, the "
        "differences printed, then the send and a read-back check");
    send->footer("Backups: DIR/HOST/YYYYMMDD-HHMMSS.prm, never overwritten (default DIR: "
                 "backups beside a portable qeltool, else $XDG_DATA_HOME/qel/backups, "
                 "~/.local/share/qel/backups). The printer-side names are PRFileName and "
                 "PSFileName of CONFIG.\n"
                 "Exit status: 0 sent and verified, 1 a transfer failed or the read-back "
                 "differs (\"verify failed\"), 2 usage (or CONFIG, the type or IMAGE unusable; "
                 "nothing sent), 3 timed out, 130 cancelled.");
    addImageOptions(send, args->image);
    allowAutoType(send);
    // A port outside 1 to 65535 is refused at parse time, so it ends as a usage error;
    // capture_default_str shows 69 in the help.
    send->add_option("--port", args->port, "The printer's TFTP port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    send->add_option("--backup-dir", args->backupDir, "Folder of the backups (see below)");
    send->add_flag("--no-verify", args->noVerify, "Do not read the parameters back after the send");
    send->add_option("HOST", args->host, "Printer address or host name")->required();
    send->add_option("IMAGE", args->imagePath, "Parameter image to send")->required();
    // Not wrapped in guarded: runSendParams turns Failed into its own status, and any other
    // exception reaches main's catch.
    send->callback([args, &exitCode] { exitCode = runSendParams(*args); });
}

} // namespace qeltool
