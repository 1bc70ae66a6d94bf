// qeltool get / put / datetime: one TFTP transfer to or from the printer,
// with the same exchange code as the program.

#include "Commands.h"
#include "NetTransfer.h"

#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/net/TftpClient.h"
#include "core/net/UdpSock.h"
#include "core/ops/DateTimeText.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeltool {

namespace {

// Options shared by get, put and datetime. The positional HOST fills host, and only get reads
// maxSize.
struct NetArgs {
    std::string host;
    int port = 69;
    std::string language = "English";
    std::string resend = "fixed";
    std::uint64_t maxSize = qel::kToolReceiveLimit; // get
};

// Completed gives 0 and Failed gives the failed code. A value outside the switch also falls
// through to the failed code.
int exitCodeOf(qel::TftpOutcome outcome) {
    switch (outcome) {
    case qel::TftpOutcome::Completed:
        return 0;
    case qel::TftpOutcome::TimedOut:
        return kExitTimedOut;
    case qel::TftpOutcome::Cancelled:
        return kExitCancelled;
    case qel::TftpOutcome::Failed:
        break;
    }
    return kExitFailed;
}

// One transfer with the printer: a write of `buffer`, or a read into `sink`.
qel::TftpOutcome transfer(const NetArgs& args, const std::string& remote, bool write,
                          std::vector<std::uint8_t>& buffer, qel::TftpSink* sink = nullptr) {
    // If the sockets do not start, the transfer fails before any look-up; startSockets has already
    // printed the reason.
    if (!startSockets()) { // Winsock, as the program starts it
        return qel::TftpOutcome::Failed;
    }
    ConsoleReporter reporter;
    // Installs the Ctrl+C handler for this transfer only and clears any earlier interrupt.
    InterruptGuard interrupts;
    // A name is looked up first, with Ctrl+C heard while the name server is
    // silent. A name that resolves to nothing aims at 255.255.255.255, as
    // the socket's own look-up would: the sends reach nobody and the
    // exchange times out.
    const std::optional<std::string> address = lookUpHost(args.host);
    // Starts as Cancelled because a nullopt from lookUpHost means Ctrl+C ended the look-up, and in
    // that case no exchange runs.
    qel::TftpOutcome outcome = qel::TftpOutcome::Cancelled;
    if (address) {
        const std::string aim = address->empty() ? "255.255.255.255" : *address;
        const qel::ResendMode resend = resendMode(args.resend);
        // With a sink it reads block by block into the sink, limited by --max-size; without one it
        // writes the buffer when `write` is set, and otherwise reads into it.
        outcome = sink != nullptr ? runRead(aim, args.port, remote, *sink, args.maxSize, reporter,
                                            args.language, resend)
                                  : runExchange(aim, args.port, remote, write, buffer, reporter,
                                                args.language, resend);
    }
    // Ends any open count line first, so the cancel text starts on a line of its own.
    reporter.finishCount();
    if (outcome == qel::TftpOutcome::Cancelled) {
        writeErr(qel::pickText(args.language, "中止しました", "Cancelled.") + std::string("\n"));
    }
    return outcome;
}

void addCommon(CLI::App& command, NetArgs& args) {
    // The range 1 to 65535 keeps the later cast of the port to a 16-bit value exact.
    command.add_option("--port", args.port, "The printer's TFTP port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    command.add_option("--lang", args.language, "Language of the status texts")
        ->check(CLI::IsMember({"English", "Japanese"}))
        ->capture_default_str();
    command.add_option("--resend", args.resend, kResendHelp)
        ->check(CLI::IsMember({"fixed", "adaptive"}, CLI::ignore_case))
        ->capture_default_str();
}

} // namespace

void registerNetCommands(CLI::App& app, int& exitCode) {
    const char* codes = "Exit status: 0 done, 1 failed, 2 usage, 3 timed out, 130 cancelled.";

    {
        // Held by shared pointers so that the callbacks, which run after this block has ended,
        // still own the storage CLI11 writes the options into.
        auto args = std::make_shared<NetArgs>();
        auto remote = std::make_shared<std::string>();
        auto local = std::make_shared<std::string>();
        CLI::App* get = app.add_subcommand("get", "Fetch a file from the printer by TFTP");
        get->footer(codes);
        addCommon(*get, *args);
        get->add_option("HOST", args->host, "Printer address or host name")->required();
        get->add_option("REMOTE", *remote, "File name on the printer (sent in cp932)")->required();
        get->add_option("LOCAL", *local, "File to write (only after a complete transfer; - for standard output)")
            ->required();
        get->add_option("--max-size", args->maxSize,
                        "Largest file taken, in bytes (0: no limit); a larger one is stopped "
                        "and nothing is written")
            ->capture_default_str();
        get->callback([args, remote, local, &exitCode] {
            // REMOTE goes to the printer in cp932. A name with a character outside cp932 ends with
            // the usage code before any network use.
            const auto name = printerName(*remote, args->language);
            if (!name) {
                exitCode = kExitUsage;
                return;
            }
            std::vector<std::uint8_t> buffer;
            // For "-" the file is collected in memory and written only after a Completed transfer,
            // so a failed, cancelled or oversized transfer writes nothing to standard output.
            if (*local == "-") {
                // Standard output gets the file only when it is complete.
                qel::VectorSink memory(buffer);
                const auto outcome = transfer(*args, *name, false, buffer, &memory);
                exitCode = exitCodeOf(outcome);
                std::string error;
                if (outcome == qel::TftpOutcome::Completed &&
                    !writeOutputFile(*local,
                                     std::string_view(reinterpret_cast<const char*>(buffer.data()),
                                                      buffer.size()),
                                     &error)) {
                    writeErr(error + "\n");
                    exitCode = kExitFailed;
                }
                return;
            }
            // The blocks go to the file's temporary copy as they arrive, so
            // memory stays flat whatever the size; the file is put in place
            // only when the transfer is complete.
            FileSink file(qel::text::pathFromArgument(*local));
            // The file is opened before any network use, so a path that cannot be written fails at
            // once.
            if (!file.Open()) {
                writeErr(file.Failure() + "\n");
                exitCode = kExitFailed;
                return;
            }
            const auto outcome = transfer(*args, *name, false, buffer, &file);
            exitCode = exitCodeOf(outcome);
            if (outcome != qel::TftpOutcome::Completed) {
                // Aborting drops the temporary copy, and the existing file at LOCAL is left as it
                // was.
                file.Abort();
                return;
            }
            // Even a complete transfer fails if the temporary copy cannot be put in place.
            if (!file.Commit()) {
                writeErr(file.Failure() + "\n");
                exitCode = kExitFailed;
            }
        });
    }
    {
        auto args = std::make_shared<NetArgs>();
        auto remote = std::make_shared<std::string>();
        auto local = std::make_shared<std::string>();
        CLI::App* put = app.add_subcommand("put", "Send a file to the printer by TFTP");
        put->footer(codes);
        addCommon(*put, *args);
        put->add_option("HOST", args->host, "Printer address or host name")->required();
        put->add_option("LOCAL", *local, "File to send")->required();
        put->add_option("REMOTE", *remote, "File name on the printer (sent in cp932)")->required();
        put->callback([args, remote, local, &exitCode] {
            const auto name = printerName(*remote, args->language);
            if (!name) {
                exitCode = kExitUsage;
                return;
            }
            std::vector<std::uint8_t> buffer;
            std::string error;
            // The whole file is read before any socket starts; a read error stops with the failed
            // code and nothing is sent.
            if (!qel::readWholeFile(qel::text::pathFromArgument(*local), buffer, &error)) {
                writeErr(*local + ": " + error + "\n");
                exitCode = kExitFailed;
                return;
            }
            exitCode = exitCodeOf(transfer(*args, *name, true, buffer));
        });
    }
    {
        auto args = std::make_shared<NetArgs>();
        auto at = std::make_shared<std::string>();
        CLI::App* datetime =
            app.add_subcommand("datetime", "Set the printer's clock (sends date.tim)");
        datetime->footer(codes);
        addCommon(*datetime, *args);
        datetime->add_option("--at", *at,
                             "Date and time to send, \"YYYY-MM-DD HH:MM\" "
                             "(default: the PC's local time now)");
        datetime->add_option("HOST", args->host, "Printer address or host name")->required();
        datetime->callback([args, at, &exitCode] {
            qel::LocalDateTime when;
            // An empty --at sends the PC's local time at the moment the callback runs.
            if (at->empty()) {
                when = qel::LocalTimeNow();
            } else if (const auto parsed = qel::ParseDateTime(*at)) {
                when = *parsed;
            } else {
                // A bad --at throws before any socket starts, so nothing is sent.
                throw CLI::ValidationError("--at", "expected \"YYYY-MM-DD HH:MM\": " + *at);
            }
            const std::string text = qel::DateTimeText(when);
            std::vector<std::uint8_t> buffer(text.begin(), text.end());
            // The fixed date file name goes out as it is, without printerName's conversion.
            exitCode = exitCodeOf(transfer(*args, qel::kDateTimeFileName, true, buffer));
        });
    }
}

} // namespace qeltool
