// qeltool fleet: one transfer with every printer of a list, several at once.
// The command checks everything before the first packet goes out; the
// scheduler runs the transfers, the display shows them, the report ends the
// run.

#include "Commands.h"
#include "FleetRun.h"
#include "NetTransfer.h"
#include "ParamSendRun.h"
#include "ParamTool.h"

#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/net/UdpSock.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace qeltool {

// Status text for each FleetResult, shared by the live display, the table and the JSON report; a
// value outside the enumeration falls back to "failed".
const char* resultText(FleetResult result) {
    switch (result) {
    case FleetResult::Waiting:
        return "not started";
    case FleetResult::Running:
        return "running";
    case FleetResult::Done:
        return "done";
    case FleetResult::Failed:
        return "failed";
    case FleetResult::TimedOut:
        return "timed out";
    case FleetResult::Cancelled:
        return "cancelled";
    }
    return "failed";
}

namespace {

// Everything is checked before the first packet goes out; the exit code.
int runFleet(const FleetArgs& args) {
    // Only datetime with --at parses a time; without it `at` stays empty, and each transfer uses
    // the PC's local time as it starts.
    std::optional<qel::LocalDateTime> at;
    if (args.action == FleetAction::DateTime && !args.at.empty()) {
        at = qel::ParseDateTime(args.at);
        if (!at) {
            throw CLI::ValidationError("--at", "expected \"YYYY-MM-DD HH:MM\": " + args.at);
        }
    }
    // The HOSTS file is read up to qel::kMaxHostsFileBytes; a read failure is a usage error and
    // stops the run before any socket is started.
    std::vector<std::uint8_t> hostsBytes;
    std::string error;
    if (!qel::readWholeFileUpTo(qel::text::pathFromArgument(args.hostsFile),
                                qel::kMaxHostsFileBytes, hostsBytes, &error)) {
        writeErr(error + "\n");
        return kExitUsage;
    }
    std::vector<qel::FleetHost> hosts;
#ifdef _WIN32
    constexpr auto kEncoding = qel::HostsEncoding::Cp932; // a Windows editor's file
#else
    constexpr auto kEncoding = qel::HostsEncoding::Utf8;
#endif
    // Fills `hosts` in file order; a parse error is reported with the HOSTS file name in front and
    // ends the run with the usage code.
    if (!qel::ParseFleetHosts(
            std::string_view(reinterpret_cast<const char*>(hostsBytes.data()), hostsBytes.size()),
            args.language, hosts, error, kEncoding)) {
        writeErrText(args.hostsFile + ": " + error + "\n");
        return kExitUsage;
    }
    std::string remote;
    // Only put and get need a printer-side name: datetime sends date.tim, and send-params takes
    // its names from Config.ini.
    if (args.action != FleetAction::DateTime && args.action != FleetAction::SendParams) {
        const auto name = printerName(args.remote, args.language);
        if (!name) {
            return kExitUsage;
        }
        remote = *name;
    }
    std::vector<std::string> paths;
    // get writes one local file per printer, so standard output is refused; FleetLocalPaths
    // expands the pattern per host, and paths[i] belongs to hosts[i] below.
    if (args.action == FleetAction::Get) {
        if (args.local == "-") {
            writeErr(std::string("LOCAL-PATTERN: ") +
                     qel::pickText(args.language, "標準出力には書けません",
                                   "files of several printers cannot go to standard output") +
                     "\n");
            return kExitUsage;
        }
        if (!qel::FleetLocalPaths(args.local, hosts, args.language, paths, error)) {
            writeErrText(args.hostsFile + ": " + error + "\n");
            return kExitUsage;
        }
    }
    std::vector<std::uint8_t> putBytes;
    // put reads the local file once for all printers; a failure here ends the run with the failure
    // code, not the usage code.
    if (args.action == FleetAction::Put &&
        !qel::readWholeFile(qel::text::pathFromArgument(args.local), putBytes, &error)) {
        writeErr(args.local + ": " + error + "\n");
        return kExitFailed;
    }
    ParamSendSource params;
    std::filesystem::path backupFolder;
    // send-params loads the image and its type's settings up front; a Failed exception has already
    // been reported, so it becomes a usage exit with nothing sent.
    if (args.action == FleetAction::SendParams) {
        try {
            params = LoadParamSendSource(args.config, args.type, args.local);
        } catch (const Failed&) {
            return kExitUsage; // told why; nothing sent
        }
        backupFolder = args.backupDir.empty() ? DefaultToolBackupFolder()
                                              : qel::text::pathFromArgument(args.backupDir);
    }
    // Sockets start only after every check above has passed, so a bad argument never leaves a
    // packet on the wire.
    if (!startSockets()) {
        return kExitFailed;
    }
    FleetPrinters printers;
    printers.reserve(hosts.size());
    // Printers keep the hosts' order, and each host is moved out of `hosts`; only get has paths,
    // so localPath stays empty for the other actions.
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        auto printer = std::make_unique<FleetPrinter>();
        printer->host = std::move(hosts[i]);
        if (i < paths.size()) {
            printer->localPath = std::move(paths[i]);
        }
        printers.push_back(std::move(printer));
    }
    // Redrawing the running block is only done when standard error is a terminal.
    FleetDisplay display(::isatty(STDERR_FILENO) == 1);
    FleetScheduler scheduler(args, printers, std::move(remote), std::move(putBytes), at,
                             args.action == FleetAction::SendParams ? &params : nullptr,
                             backupFolder);
    // The scheduler reports the indices of newly finished printers, whether all are done, and the
    // mutex guarding the printers; the display draws under that mutex.
    scheduler.Run([&](const std::vector<std::size_t>& finished, bool allDone, std::mutex& lock) {
        display.Draw(printers, finished, allDone, lock);
    });
    // The table, the optional JSON report and the exit code come from the printers' final state.
    return FleetFinish(args, printers);
}

} // namespace

void registerFleetCommand(CLI::App& app, int& exitCode) {
    // A shared FleetArgs collects the options of fleet and of whichever action is parsed; each
    // callback holds its own copy of the pointer, so the arguments outlive this function.
    auto args = std::make_shared<FleetArgs>();
    CLI::App* fleet =
        app.add_subcommand("fleet", "One transfer with every printer of a list, several at once");
    fleet->footer("HOSTS: one printer per line, an address or host name and optionally its "
                  "name; blank lines and lines starting with # are ignored.\n"
                  "Exit status: 0 every printer done (send-params: sent and verified), 1 any "
                  "failed (send-params: also a read-back that differs), 2 usage or a bad HOSTS "
                  "file, 130 cancelled.");
    // Exactly one action must follow the HOSTS file.
    fleet->require_subcommand(1);
    fleet->fallthrough(); // the options may also follow the action's arguments
    fleet->add_option("HOSTS", args->hostsFile, "The printer list")->required();
    // --parallel accepts 1 to 256 transfers at once; --port must be a valid UDP port, 1 to 65535.
    fleet->add_option("--parallel", args->parallel, "Transfers at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    fleet->add_option("--port", args->port, "The printers' TFTP port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    fleet->add_option("--lang", args->language, "Language of the status texts")
        ->check(CLI::IsMember({"English", "Japanese"}))
        ->capture_default_str();
    fleet->add_option("--resend", args->resend, kResendHelp)
        ->check(CLI::IsMember({"fixed", "adaptive"}, CLI::ignore_case))
        ->capture_default_str();
    fleet->add_option("--json", args->json,
                      "Also write the table as JSON to this file (- for standard output)");

    CLI::App* put = fleet->add_subcommand("put", "Send a file to every printer");
    put->add_option("LOCAL", args->local, "File to send")->required();
    put->add_option("REMOTE", args->remote, "File name on the printers (sent in cp932)")
        ->required();
    // Each action's callback sets the action before running, because runFleet branches on it
    // throughout.
    put->callback([args, &exitCode] {
        args->action = FleetAction::Put;
        exitCode = runFleet(*args);
    });

    CLI::App* datetime =
        fleet->add_subcommand("datetime", "Set every printer's clock (sends date.tim)");
    datetime->add_option("--at", args->at,
                         "Date and time to send, \"YYYY-MM-DD HH:MM\" "
                         "(default: the PC's local time as each transfer starts)");
    datetime->callback([args, &exitCode] {
        args->action = FleetAction::DateTime;
        exitCode = runFleet(*args);
    });

    CLI::App* get = fleet->add_subcommand("get", "Fetch a file from every printer");
    get->add_option("REMOTE", args->remote, "File name on the printers (sent in cp932)")
        ->required();
    get->add_option("LOCAL-PATTERN", args->local,
                    "Files to write, with {host} and {name} (for example params/{name}.prm)")
        ->required();
    // 0 means no size limit; a file larger than the limit is stopped and never written.
    get->add_option("--max-size", args->maxSize,
                    "Largest file taken from each printer, in bytes (0: no limit); a larger one "
                    "is stopped and not written")
        ->capture_default_str();
    get->callback([args, &exitCode] {
        args->action = FleetAction::Get;
        exitCode = runFleet(*args);
    });

    CLI::App* send = fleet->add_subcommand(
        "send-params", "Send a parameter image to every printer as send-params does: each "
                       "printer's current image kept as a backup first, then the send and a "
                       "read-back check");
    send->add_option("IMAGE", args->local, "Parameter image to send")->required();
    send->add_option("--ini", args->config,
                     "Config.ini holding the machine types and the printer-side names "
                     "(PRFileName, PSFileName)")
        ->required();
    send->add_option("--type", args->type,
                     "machine type (a section of Config.ini), or auto: recognised in IMAGE's "
                     "file name as the editor's Open does")
        ->required();
    send->add_option("--backup-dir", args->backupDir,
                     "Folder of the backups, DIR/HOST/YYYYMMDD-HHMMSS.prm (default: backups "
                     "beside a portable qeltool, else $XDG_DATA_HOME/qel/backups)");
    // Skipping the read-back leaves nothing to compare after the send.
    send->add_flag("--no-verify", args->noVerify, "Do not read the parameters back after the send");
    send->callback([args, &exitCode] {
        args->action = FleetAction::SendParams;
        exitCode = runFleet(*args);
    });
}

} // namespace qeltool
