#pragma once
// A parameter send to one printer, as `qeltool send-params` and `qeltool
// fleet ... send-params` run it: the steps of the window's send
// (core/ops/SafeParamSend.h: the backup receive and file, the changes, the
// send, the read-back check), over the tool's own exchanges and with the
// tool's answers: no backup, no send; no question before the send.

#include "core/net/TftpClient.h"
#include "core/ops/DateTimeText.h"
#include "core/ops/SafeParamSend.h"
#include "core/params/ModelData.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qeltool {

// What every printer is sent: the image of IMAGE read with the machine type
// of --type (by name, or "auto"), the definitions that explain its records
// (none when the type's file does not load) and the printer-side names of
// CONFIG. Prints why and throws Failed (see ParamTool.h) when something
// cannot be used; nothing has been sent then.
struct ParamSendSource {
    std::unique_ptr<qel::TQELIniFile> settings;
    std::unique_ptr<qel::TQELParamData> image;
    std::unique_ptr<qel::TQELFormatData> definitions;
};
ParamSendSource LoadParamSendSource(const std::string& config, const std::string& type,
                                    const std::string& image);

struct ParamSendJob {
    std::string address;  // where the packets go (looked up)
    std::string hostName; // as given (UTF-8): the printer's backup folder
    int port = 69;
    const ParamSendSource* source = nullptr;
    std::filesystem::path backupFolder;
    bool verify = true;
    std::string language; // of the texts; empty: Config.ini's
    std::function<qel::LocalDateTime()> clock = qel::LocalTimeNow;
};

struct ParamSendReport {
    qel::ParamSendResult result;
    // The last transfer's outcome: what ended the send when it stopped.
    qel::TftpOutcome lastOutcome = qel::TftpOutcome::Completed;
    // Why no backup was kept (UTF-8); the send stopped there.
    std::string noBackup;
    std::size_t bytesSent = 0;
};

// Runs the steps; `beforeSend`, when given, sees the backup and the
// changes just before the image goes out. The exchanges report to
// `reporter` (progress, failures, Ctrl+C).
ParamSendReport
SendParamsToPrinter(const ParamSendJob& job, qel::TftpReporter& reporter,
                    const std::function<void(const qel::ParamSendResult&)>& beforeSend = {});

// The default backup folder of this qeltool: beside it for a portable copy,
// else the per-user data folder, as the program decides for itself.
std::filesystem::path DefaultToolBackupFolder();

// The outcome as an exit code: 0 sent (and verified unless not asked for),
// 1 a failure or a read-back that differs, 3 a time-out, 130 Ctrl+C.
int ExitCodeOf(const ParamSendReport& report);

// The verification in a word for tables and reports ("verified", "verify
// failed", "not verified" (no read-back), "not checked" (--no-verify),
// "not sent").
const char* VerifyText(const ParamSendReport& report);

// The read-back's differences (or why it does not match) as lines (UTF-8,
// nothing a printer sent can drive a terminal).
std::string ReadBackText(const qel::ParamSendResult& result, const std::string& language);

} // namespace qeltool
