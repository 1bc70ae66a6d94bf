// qeltool fleet: one transfer with every printer of a list, several at once.
// Each printer gets a thread, an endpoint and the exchange of a single
// transfer; the main thread only draws and passes Ctrl+C on.

#include "Commands.h"
#include "NetTransfer.h"

#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/net/UdpSock.h"
#include "core/ops/DateTimeText.h"
#include "core/ops/FleetHosts.h"
#include "core/text/Cp932.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace qeltool {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// How often the live block is drawn and a Ctrl+C is passed on.
constexpr std::chrono::milliseconds kTick{100};

enum class Action { Put, DateTime, Get };

struct FleetArgs {
    std::string hostsFile;
    int parallel = 8;
    int port = 69;
    std::string language = "English";
    std::string json;
    Action action = Action::Put;
    std::string local;  // put: the file to send; get: the pattern
    std::string remote; // put, get: UTF-8 as given
    std::string at;     // datetime
};

enum class Result { Waiting, Running, Done, Failed, TimedOut, Cancelled };

const char* resultText(Result result) {
    switch (result) {
    case Result::Waiting:
        return "not started";
    case Result::Running:
        return "running";
    case Result::Done:
        return "done";
    case Result::Failed:
        return "failed";
    case Result::TimedOut:
        return "timed out";
    case Result::Cancelled:
        return "cancelled";
    }
    return "failed";
}

struct Printer {
    qel::FleetHost host;
    std::string localPath; // get
    std::atomic<std::int64_t> bytes{0};
    // Under the run's mutex once the worker has started.
    Result result = Result::Waiting;
    Clock::time_point started{};
    double seconds = 0.0;
    std::string message;
};

// The exchange's texts of one printer: the byte count for the live block,
// the first failure text (the printer's own error, the time-out) for the
// table. The socket set-up boxes land here too.
class PrinterReporter final : public qel::TftpReporter, public qel::Dialogs {
public:
    explicit PrinterReporter(Printer& printer) : printer_(printer) {}
    void ShowProgress(const std::string&) override {}
    void ShowTransferred(const std::string&, std::int64_t bytes, std::int64_t) override {
        printer_.bytes.store(bytes, std::memory_order_relaxed);
    }
    void ReportFailure(const std::string& text) override { note(text); }
    void ReportSuccess() override {}
    bool CheckCancel() override { return interrupted(); }

    qel::Answer message(const std::string& text, const std::string&, qel::Buttons,
                        qel::Icon) override {
        note(text);
        return qel::Answer::Ok;
    }
    std::optional<std::filesystem::path> openFile(const qel::FileDialogRequest&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const qel::FileDialogRequest&) override { return {}; }

    std::string failure;

private:
    void note(std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        if (failure.empty()) {
            failure = text;
        }
    }
    Printer& printer_;
};

std::string dotted(std::uint32_t address) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&address); // network order
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// Display widths: UTF-8 characters (Linux) or bytes (cp932 on Windows).
std::size_t width(const std::string& text) {
#ifdef _WIN32
    return text.size();
#else
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
#endif
}

std::string padded(const std::string& text, std::size_t to, bool right = false) {
    const std::size_t w = width(text);
    const std::string pad(to > w ? to - w : 0, ' ');
    return right ? pad + text : text + pad;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// A name as UTF-8 for the JSON report (cp932 from a Windows HOSTS file).
std::string utf8Of(const std::string& text) {
#ifdef _WIN32
    std::string out;
    return qel::text::cp932ToUtf8(text, out) ? out : text;
#else
    return text;
#endif
}

class FleetRun {
public:
    FleetRun(const FleetArgs& args, std::vector<qel::FleetHost> hosts,
             std::vector<std::string> paths, std::string remoteWire,
             std::vector<std::uint8_t> putBytes, std::optional<qel::LocalDateTime> at)
        : args_(args), remoteWire_(std::move(remoteWire)), putBytes_(std::move(putBytes)), at_(at),
          tty_(::isatty(STDERR_FILENO) == 1) {
        printers_.reserve(hosts.size());
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            auto printer = std::make_unique<Printer>();
            printer->host = std::move(hosts[i]);
            if (i < paths.size()) {
                printer->localPath = std::move(paths[i]);
            }
            printers_.push_back(std::move(printer));
        }
    }

    // Runs every transfer; the exit code.
    int run() {
        const InterruptGuard interrupts;
        const std::size_t count =
            std::min(printers_.size(), static_cast<std::size_t>(args_.parallel));
        workersLeft_ = count;
        std::vector<std::thread> workers;
        workers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            workers.emplace_back([this] { work(); });
        }
        keepInterruptsFromThisThread();
        for (;;) {
            std::vector<std::size_t> finished;
            bool allDone = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait_for(lock, kTick,
                               [this] { return !finished_.empty() || workersLeft_ == 0; });
                finished.swap(finished_);
                allDone = workersLeft_ == 0;
            }
            if (interrupted()) {
                // Again on every tick: a worker may have been between two
                // waits when the last one went out.
                for (std::thread& worker : workers) {
                    interruptWait(worker);
                }
            }
            draw(finished, allDone);
            if (allDone) {
                break;
            }
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        return finish();
    }

private:
    void work() {
        for (;;) {
            if (interrupted()) {
                break;
            }
            const std::size_t i = next_.fetch_add(1);
            if (i >= printers_.size()) {
                break;
            }
            transfer(*printers_[i]);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                finished_.push_back(i);
            }
            wake_.notify_one();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --workersLeft_;
        }
        wake_.notify_one();
    }

    void transfer(Printer& printer) {
        const auto started = Clock::now();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            printer.result = Result::Running;
            printer.started = started;
        }
        PrinterReporter reporter(printer);
        Result result = Result::Failed;
        // A name that resolves to nothing would aim the exchange at the
        // broadcast address.
        std::string address = printer.host.host;
        if (!qel::IsDottedAddress(address)) {
            const std::uint32_t resolved = qel::CUdpSock::Resolve(address);
            address = resolved == qel::netsys::kNoAddress ? std::string() : dotted(resolved);
        }
        if (address.empty()) {
            reporter.failure =
                qel::pickText(args_.language, "ホスト名が見つかりません", "host name not found");
        } else {
            std::vector<std::uint8_t> buffer;
            qel::TftpOutcome outcome = qel::TftpOutcome::Failed;
            switch (args_.action) {
            case Action::Put:
                // Every worker sends the same bytes; a write only reads them.
                outcome = runExchange(address, args_.port, remoteWire_, true, putBytes_, reporter,
                                      args_.language, &reporter);
                break;
            case Action::DateTime: {
                const std::string text = qel::DateTimeText(at_ ? *at_ : qel::LocalTimeNow());
                buffer.assign(text.begin(), text.end());
                outcome = runExchange(address, args_.port, qel::kDateTimeFileName, true, buffer,
                                      reporter, args_.language, &reporter);
                break;
            }
            case Action::Get:
                outcome = runExchange(address, args_.port, remoteWire_, false, buffer, reporter,
                                      args_.language, &reporter);
                break;
            }
            switch (outcome) {
            case qel::TftpOutcome::Completed:
                result = Result::Done;
                break;
            case qel::TftpOutcome::TimedOut:
                result = Result::TimedOut;
                break;
            case qel::TftpOutcome::Cancelled:
                result = Result::Cancelled;
                break;
            case qel::TftpOutcome::Failed:
                break;
            }
            std::string error;
            if (result == Result::Done && args_.action == Action::Get &&
                !qel::writeFileAtomically(
                    qel::text::pathFromArgument(printer.localPath),
                    std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()),
                    &error)) {
                result = Result::Failed;
                reporter.failure = printer.localPath + ": " + error;
            }
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        printer.result = result;
        printer.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        printer.message = reporter.failure;
    }

    // Ctrl+C reaches the workers, whose waits it ends; the main thread
    // learns of it on its next tick.
    static void keepInterruptsFromThisThread() {
#ifndef _WIN32
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
    }

    std::string label(const Printer& p) const {
        return p.host.name.empty() ? p.host.host : p.host.host + " (" + p.host.name + ")";
    }

    std::string finishedLine(const Printer& p) const {
        std::string line = label(p) + ": " + resultText(p.result) + ", " +
                           std::to_string(p.bytes.load()) + " bytes, " + secondsText(p.seconds) +
                           " s";
        if (!p.message.empty()) {
            line += ": " + p.message;
        }
        return line + "\n";
    }

    // Finished printers as plain lines; on a terminal the block of running
    // printers and the counts below them, drawn over the last one.
    void draw(const std::vector<std::size_t>& finished, bool allDone) {
        std::string out;
        if (tty_ && blockLines_ > 0) {
            out += "\x1b[" + std::to_string(blockLines_) + "F\x1b[J";
            blockLines_ = 0;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const std::size_t i : finished) {
            const Printer& p = *printers_[i];
            if (p.result == Result::Done) {
                ++done_;
            } else if (p.result != Result::Cancelled) {
                ++failed_;
            }
            out += finishedLine(p);
        }
        if (tty_ && !allDone) {
            const auto now = Clock::now();
            for (const auto& p : printers_) {
                if (p->result != Result::Running) {
                    continue;
                }
                const std::int64_t bytes = p->bytes.load(std::memory_order_relaxed);
                const double seconds = std::chrono::duration<double>(now - p->started).count();
                out += "  " + label(*p) + "  " + std::to_string(bytes) + " bytes";
                if (seconds > 0.0) {
                    out += "  " + humanRate(static_cast<double>(bytes) / seconds);
                }
                out += "\n";
                ++blockLines_;
            }
            out += "done " + std::to_string(done_) + ", failed " + std::to_string(failed_) +
                   ", of " + std::to_string(printers_.size()) + "\n";
            ++blockLines_;
        }
        if (!out.empty()) {
            writeErr(out);
            std::fflush(stderr);
        }
    }

    std::string table() const {
        const std::vector<std::string> heads = {"printer", "name",    "result",
                                                "bytes",   "seconds", "message"};
        std::vector<std::vector<std::string>> rows;
        for (const auto& p : printers_) {
            rows.push_back({p->host.host, p->host.name, resultText(p->result),
                            std::to_string(p->bytes.load()), secondsText(p->seconds), p->message});
        }
        std::vector<std::size_t> widths;
        for (std::size_t c = 0; c < heads.size(); ++c) {
            std::size_t w = width(heads[c]);
            for (const auto& row : rows) {
                w = std::max(w, width(row[c]));
            }
            widths.push_back(w);
        }
        auto line = [&](const std::vector<std::string>& cells) {
            std::string out;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const bool number = c == 3 || c == 4;
                if (c + 1 == cells.size()) {
                    out += cells[c]; // the message: no padding at the end of a line
                } else {
                    out += padded(cells[c], widths[c], number) + "  ";
                }
            }
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            return out + "\n";
        };
        std::string out = line(heads);
        for (const auto& row : rows) {
            out += line(row);
        }
        return out;
    }

    std::string report(int exitCode) const {
        Json printers = Json::array();
        int counts[6] = {};
        for (const auto& p : printers_) {
            ++counts[static_cast<int>(p->result)];
            Json entry = {{"printer", utf8Of(p->host.host)},
                          {"name", utf8Of(p->host.name)},
                          {"line", p->host.line},
                          {"result", resultText(p->result)},
                          {"bytes", p->bytes.load()},
                          {"seconds", std::round(p->seconds * 1000.0) / 1000.0},
                          {"message", p->message}};
            if (args_.action == Action::Get) {
                entry["local"] = utf8Of(p->localPath);
            }
            printers.push_back(std::move(entry));
        }
        const char* command = args_.action == Action::Put        ? "put"
                              : args_.action == Action::DateTime ? "datetime"
                                                                 : "get";
        Json out = {{"command", command}};
        if (args_.action != Action::DateTime) {
            out["remote"] = args_.remote;
        }
        out["exit_code"] = exitCode;
        out["done"] = counts[static_cast<int>(Result::Done)];
        out["failed"] =
            counts[static_cast<int>(Result::Failed)] + counts[static_cast<int>(Result::TimedOut)];
        out["cancelled"] = counts[static_cast<int>(Result::Cancelled)];
        out["not_started"] = counts[static_cast<int>(Result::Waiting)];
        out["printers"] = std::move(printers);
        return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }

    int finish() {
        bool anyFailed = false;
        for (const auto& p : printers_) {
            anyFailed = anyFailed || p->result != Result::Done;
        }
        int exitCode = interrupted() ? kExitCancelled : anyFailed ? kExitFailed : 0;
        const std::string text = table();
        if (args_.json == "-") {
            writeErr(text); // standard output carries the report
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
        if (!args_.json.empty()) {
            std::string error;
            if (!writeOutputFile(args_.json, report(exitCode), &error)) {
                writeErr(args_.json + ": " + error + "\n");
                if (exitCode == 0) {
                    exitCode = kExitFailed;
                }
            }
        }
        if (exitCode == kExitCancelled) {
            writeErr(qel::pickText(args_.language, "中止しました", "Cancelled.") +
                     std::string("\n"));
        }
        return exitCode;
    }

    const FleetArgs& args_;
    const std::string remoteWire_;
    std::vector<std::uint8_t> putBytes_;
    const std::optional<qel::LocalDateTime> at_;
    const bool tty_;
    std::vector<std::unique_ptr<Printer>> printers_;

    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::size_t> finished_;
    std::size_t workersLeft_ = 0;

    // The main thread's own.
    std::size_t blockLines_ = 0;
    int done_ = 0;
    int failed_ = 0;
};

// Everything is checked before the first packet goes out; the exit code.
int runFleet(const FleetArgs& args) {
    std::optional<qel::LocalDateTime> at;
    if (args.action == Action::DateTime && !args.at.empty()) {
        at = qel::ParseDateTime(args.at);
        if (!at) {
            throw CLI::ValidationError("--at", "expected \"YYYY-MM-DD HH:MM\": " + args.at);
        }
    }
    std::vector<std::uint8_t> hostsBytes;
    std::string error;
    if (!qel::readWholeFile(qel::text::pathFromArgument(args.hostsFile), hostsBytes, &error)) {
        writeErr(args.hostsFile + ": " + error + "\n");
        return kExitUsage;
    }
    std::vector<qel::FleetHost> hosts;
    if (!qel::ParseFleetHosts(
            std::string_view(reinterpret_cast<const char*>(hostsBytes.data()), hostsBytes.size()),
            args.language, hosts, error)) {
        writeErr(args.hostsFile + ": " + error + "\n");
        return kExitUsage;
    }
    std::string remote;
    if (args.action != Action::DateTime) {
        const auto name = printerName(args.remote, args.language);
        if (!name) {
            return kExitUsage;
        }
        remote = *name;
    }
    std::vector<std::string> paths;
    if (args.action == Action::Get) {
        if (args.local == "-") {
            writeErr(std::string("LOCAL-PATTERN: ") +
                     qel::pickText(args.language, "標準出力には書けません",
                                   "files of several printers cannot go to standard output") +
                     "\n");
            return kExitUsage;
        }
        if (!qel::FleetLocalPaths(args.local, hosts, args.language, paths, error)) {
            writeErr(args.hostsFile + ": " + error + "\n");
            return kExitUsage;
        }
    }
    std::vector<std::uint8_t> putBytes;
    if (args.action == Action::Put && !qel::readWholeFile(qel::text::pathFromArgument(args.local), putBytes, &error)) {
        writeErr(args.local + ": " + error + "\n");
        return kExitFailed;
    }
    ConsoleDialogs boxes;
    if (!qel::CUdpSock::Startup(boxes)) {
        return kExitFailed;
    }
    FleetRun run(args, std::move(hosts), std::move(paths), std::move(remote), std::move(putBytes),
                 at);
    return run.run();
}

} // namespace

void registerFleetCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<FleetArgs>();
    CLI::App* fleet =
        app.add_subcommand("fleet", "One transfer with every printer of a list, several at once");
    fleet->footer("HOSTS: one printer per line, an address or host name and optionally its "
                  "name; blank lines and lines starting with # are ignored.\n"
                  "Exit status: 0 every printer done, 1 any failed, 2 usage or a bad HOSTS "
                  "file, 130 cancelled.");
    fleet->require_subcommand(1);
    fleet->fallthrough(); // the options may also follow the action's arguments
    fleet->add_option("HOSTS", args->hostsFile, "The printer list")->required();
    fleet->add_option("--parallel", args->parallel, "Transfers at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    fleet->add_option("--port", args->port, "The printers' TFTP port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    fleet->add_option("--lang", args->language, "Language of the status texts")
        ->check(CLI::IsMember({"English", "Japanese"}))
        ->capture_default_str();
    fleet->add_option("--json", args->json,
                      "Also write the table as JSON to this file (- for standard output)");

    CLI::App* put = fleet->add_subcommand("put", "Send a file to every printer");
    put->add_option("LOCAL", args->local, "File to send")->required();
    put->add_option("REMOTE", args->remote, "File name on the printers (sent in cp932)")
        ->required();
    put->callback([args, &exitCode] {
        args->action = Action::Put;
        exitCode = runFleet(*args);
    });

    CLI::App* datetime =
        fleet->add_subcommand("datetime", "Set every printer's clock (sends date.tim)");
    datetime->add_option("--at", args->at,
                         "Date and time to send, \"YYYY-MM-DD HH:MM\" "
                         "(default: the PC's local time as each transfer starts)");
    datetime->callback([args, &exitCode] {
        args->action = Action::DateTime;
        exitCode = runFleet(*args);
    });

    CLI::App* get = fleet->add_subcommand("get", "Fetch a file from every printer");
    get->add_option("REMOTE", args->remote, "File name on the printers (sent in cp932)")
        ->required();
    get->add_option("LOCAL-PATTERN", args->local,
                    "Files to write, with {host} and {name} (for example params/{name}.prm)")
        ->required();
    get->callback([args, &exitCode] {
        args->action = Action::Get;
        exitCode = runFleet(*args);
    });
}

} // namespace qeltool
