/*
 * Runs one parameter send to a printer through qel::SendParamsSafely. It supplies a host that
 * carries out each transfer with the tool's own read and exchange calls, and answers that refuse
 * to send without a backup and confirm the send without asking. LoadParamSendSource first gathers
 * the settings, the parsed image and the definitions. SendParamsToPrinter then builds the setup
 * from them, runs the send and copies the host's last transfer outcome and byte count into the
 * report. ExitCodeOf, VerifyText and ReadBackText turn that report into an exit code and texts.
 */
#include "ParamSendRun.h"

#include "NetTransfer.h"
#include "ParamTool.h"

#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/ops/LanOperations.h"
#include "core/ops/ParamBackup.h"
#include "core/params/ImageCompare.h"
#include "core/settings/ProgramFolders.h"
#include "core/text/Printable.h"

#include <iostream>

namespace qeltool {
namespace {

// The send's transfers over the tool's exchange, each on an endpoint of its
// own; the last outcome tells a time-out from a failure.
class ToolHost final : public qel::LanHost {
public:
    // Holds references to the job, reporter and language, so it must not outlive them;
    // SendParamsToPrinter keeps it local to the call.
    ToolHost(const ParamSendJob& job, qel::TftpReporter& reporter, const std::string& language)
        : job_(job), reporter_(reporter), language_(language) {}

    void FlushArpCache() override {}

    qel::TransferResult RunTransfer(qel::TransferJob job) override {
        qel::TransferResult result;
        // A params read collects the printer's bytes into result.Bytes through the sink, capped at
        // kMaxImageFileBytes; every other kind sends job.Bytes through runExchange.
        if (job.Kind == qel::kKindReadParams) {
            qel::VectorSink sink(result.Bytes);
            last = runRead(job_.address, job_.port, job.RemoteFileName, sink,
                           qel::TQELParamData::kMaxImageFileBytes, reporter_, language_);
        } else {
            last = runExchange(job_.address, job_.port, job.RemoteFileName, true, job.Bytes,
                               reporter_, language_);
            // Only a completed send records its size, so a failed send leaves the previous count
            // (0 if none completed).
            if (last == qel::TftpOutcome::Completed) {
                bytesSent = job.Bytes.size();
            }
        }
        // Completed and Cancelled keep their own state and anything else, time-outs included,
        // becomes failed; the time-out survives only in `last`, which ExitCodeOf reads.
        result.State = last == qel::TftpOutcome::Completed   ? qel::kStateCompleted
                       : last == qel::TftpOutcome::Cancelled ? qel::kStateCancelled
                                                             : qel::kStateFailed;
        return result;
    }

    [[nodiscard]] std::string PrinterHost() const override { return job_.hostName; }

    // Starts as Completed, so a send that runs no transfer reports Completed.
    qel::TftpOutcome last = qel::TftpOutcome::Completed;
    std::size_t bytesSent = 0;

private:
    const ParamSendJob& job_;
    qel::TftpReporter& reporter_;
    const std::string& language_;
};

// The tool's answers: without a backup nothing is sent; the changes are
// shown (beforeSend) and the send goes ahead.
class ToolChoices final : public qel::ParamSendChoices {
public:
    ToolChoices(std::string& noBackup,
                const std::function<void(const qel::ParamSendResult&)>& shown)
        : noBackup_(noBackup), shown_(shown) {}
    // Keeps the reason in the report's noBackup and answers no, so the send stops there.
    bool SendWithoutBackup(const std::string& why) override {
        noBackup_ = why;
        return false;
    }
    // Shows the backup and changes when a callback was given, then always lets the send proceed.
    bool ConfirmSend(const qel::ParamSendResult& result) override {
        if (shown_) {
            shown_(result);
        }
        return true;
    }

private:
    std::string& noBackup_;
    const std::function<void(const qel::ParamSendResult&)>& shown_;
};

} // namespace

// Throws Failed (after printing why) when the type, image or printer-side names cannot be used.
ParamSendSource LoadParamSendSource(const std::string& config, const std::string& type,
                                    const std::string& image) {
    TypeChoice choice = chooseType(config, type, image);
    ParamSendSource source;
    // The image is parsed with the chosen type's settings before those settings are moved into the
    // source; moving first would leave choice.settings null.
    source.image = loadImage(*choice.settings, image);
    source.definitions = std::move(choice.formats);
    source.settings = std::move(choice.settings);
    const qel::TQELIniFile& settings = *source.settings;
    // A name of "0" counts as unset.
    if (settings.PRFileName == "0" || settings.PSFileName == "0") {
        fail("the printer-side file names are not set (PRFileName, PSFileName) in " + config);
    }
    // Definitions are still missing when the type was given by name or detection fell back to the
    // default type.
    if (source.definitions == nullptr) {
        // The explanations only: a type without a loadable file still sends.
        qel::DefinitionsResult loaded = qel::LoadDefinitions(
            qel::machineTypeFile({argPath(config).parent_path(), {}, true}, settings.CurrentType),
            settings.Language);
        if (loaded.Ok()) {
            source.definitions = std::move(loaded.Definitions);
        } else {
            // A load failure is printed but not fatal.
            std::cerr << qel::text::ReplaceControls(loaded.Message, true) << '\n';
        }
    }
    return source;
}

ParamSendReport
SendParamsToPrinter(const ParamSendJob& job, qel::TftpReporter& reporter,
                    const std::function<void(const qel::ParamSendResult&)>& beforeSend) {
    // job.source must point at a loaded source.
    const qel::TQELIniFile& settings = *job.source->settings;
    qel::ParamSendSetup setup;
    // An empty job language falls back to Config.ini's, and the host's exchanges use the same
    // language.
    setup.Language = job.language.empty() ? settings.Language : job.language;
    setup.ReceiveName = settings.PRFileName;
    setup.SendName = settings.PSFileName;
    setup.BackupFolder = job.backupFolder;
    setup.PrinterHost = job.hostName;
    setup.Clock = job.clock;
    setup.Type = settings.CurrentTypeData;
    setup.Definitions = job.source->definitions.get();
    setup.Verify = job.verify;

    ParamSendReport report;
    ToolHost host(job, reporter, setup.Language);
    // The choices write the backup refusal straight into report.noBackup.
    ToolChoices choices(report.noBackup, beforeSend);
    // The image bytes and the image object are passed separately; the latter supplies the records
    // for comparing the changes.
    report.result = qel::SendParamsSafely(setup, host, job.source->image->Image,
                                          job.source->image.get(), choices);
    // Read after the send, so these reflect the last transfer that ran.
    report.lastOutcome = host.last;
    report.bytesSent = host.bytesSent;
    return report;
}

std::filesystem::path DefaultToolBackupFolder() {
    const std::filesystem::path exe = qel::ownExecutablePath();
    const qel::ProgramFolders folders = qel::decideProgramFolders(
        qel::folderPlacesFromEnvironment(exe.parent_path(), QEL_DATA_FROM_BIN));
    return qel::DefaultBackupFolder(folders);
}

// Verified and Sent give 0 and VerifyFailed gives kExitFailed; otherwise the last transfer
// decides. For example, a send stopped by a time-out gives kExitTimedOut, and one stopped for lack
// of a backup still has Completed and falls through to kExitFailed.
int ExitCodeOf(const ParamSendReport& report) {
    switch (report.result.Outcome) {
    case qel::ParamSendOutcome::Verified:
    case qel::ParamSendOutcome::Sent:
        return 0;
    case qel::ParamSendOutcome::VerifyFailed:
        return kExitFailed;
    case qel::ParamSendOutcome::Stopped:
    case qel::ParamSendOutcome::SendFailed:
    case qel::ParamSendOutcome::NotVerified:
        break;
    }
    switch (report.lastOutcome) {
    case qel::TftpOutcome::TimedOut:
        return kExitTimedOut;
    case qel::TftpOutcome::Cancelled:
        return kExitCancelled;
    case qel::TftpOutcome::Failed:
    case qel::TftpOutcome::Completed: // stopped for want of a backup file
        break;
    }
    return kExitFailed;
}

// Sent is only reached with verification off, hence "not checked"; Stopped and SendFailed fall
// through to "not sent".
const char* VerifyText(const ParamSendReport& report) {
    switch (report.result.Outcome) {
    case qel::ParamSendOutcome::Verified:
        return "verified";
    case qel::ParamSendOutcome::VerifyFailed:
        return "verify failed";
    case qel::ParamSendOutcome::NotVerified:
        return "not verified";
    case qel::ParamSendOutcome::Sent:
        return "not checked";
    case qel::ParamSendOutcome::Stopped:
    case qel::ParamSendOutcome::SendFailed:
        break;
    }
    return "not sent";
}

// When differences exist, a heading in the chosen language is followed by the formatted
// comparison; otherwise the problem text is returned with control characters replaced.
std::string ReadBackText(const qel::ParamSendResult& result, const std::string& language) {
    if (result.ReadBackDifferences) {
        return qel::pickText(language, "読み戻したパラメータが送信したものと異なります：\n",
                             "the parameters read back differ from those sent:\n") +
               qel::FormatComparison(*result.ReadBackDifferences, language);
    }
    return qel::text::ReplaceControls(result.ReadBackProblem, true);
}

} // namespace qeltool
