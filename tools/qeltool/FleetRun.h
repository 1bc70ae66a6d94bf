#pragma once
// What the parts of `qeltool fleet` share: the command's arguments, the
// printers with their state, and the three parts of a run — the scheduler
// that runs the transfers (FleetScheduler.cpp), the live display
// (FleetDisplay.cpp) and the table and JSON report at the end
// (FleetReport.cpp).

#include "core/net/TftpClient.h"
#include "core/ops/DateTimeText.h"
#include "core/ops/FleetHosts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qeltool {

using FleetClock = std::chrono::steady_clock;

enum class FleetAction { Put, DateTime, Get, SendParams };

struct ParamSendSource;

struct FleetArgs {
    std::string hostsFile;
    int parallel = 8;
    int port = 69;
    std::string language = "English";
    std::string resend = "fixed";
    std::string json;
    FleetAction action = FleetAction::Put;
    std::string local;                              // put: the file to send; get: the pattern
    std::string remote;                             // put, get: UTF-8 as given
    std::string at;                                 // datetime
    std::uint64_t maxSize = qel::kToolReceiveLimit; // get
    std::string config;                             // send-params: --ini, --type
    std::string type;
    std::string backupDir; // send-params (empty: the default)
    bool noVerify = false;
};

enum class FleetResult { Waiting, Running, Done, Failed, TimedOut, Cancelled };
const char* resultText(FleetResult result);

struct FleetPrinter {
    qel::FleetHost host;
    std::string localPath; // get
    std::atomic<std::int64_t> bytes{0};
    // Under the scheduler's mutex once the worker has started.
    FleetResult result = FleetResult::Waiting;
    FleetClock::time_point started{};
    double seconds = 0.0;
    std::string message;
    // send-params: the verification in a word (VerifyText), the backup kept,
    // the changes the send makes and what the read-back differs in (UTF-8
    // lines, as ComparisonLines gives them).
    std::string verify;
    std::string backup;
    std::string changes;
    std::vector<std::string> changeLines;
    std::vector<std::string> readBackLines;
};

using FleetPrinters = std::vector<std::unique_ptr<FleetPrinter>>;

// A printer's name from the HOSTS file as a terminal may show it.
std::string shownName(const std::string& text);
// Seconds with two decimals.
std::string secondsText(double seconds);

// Runs the transfers, up to --parallel at once, one thread each; the main
// thread only hands each finished printer to the display and passes Ctrl+C
// on to the workers.
class FleetScheduler {
public:
    // `params`: what send-params sends (read only by every worker at once);
    // `backupFolder` its backups.
    FleetScheduler(const FleetArgs& args, FleetPrinters& printers, std::string remoteWire,
                   std::vector<std::uint8_t> putBytes, std::optional<qel::LocalDateTime> at,
                   const ParamSendSource* params = nullptr,
                   std::filesystem::path backupFolder = {});
    // `onTick` runs on the main thread about every 100 ms and when printers
    // finish, with those finished since the last call; it reads the printers
    // under `lock`.
    void Run(const std::function<void(const std::vector<std::size_t>& finished, bool allDone,
                                      std::mutex& lock)>& onTick);

private:
    void work();
    void transfer(FleetPrinter& printer);
    // send-params with one printer: its result; the exchanges report to
    // `reporter`, whose first failure text is in `message`, which a failure
    // of the send's own sets when empty.
    FleetResult sendParams(FleetPrinter& printer, const std::string& address,
                           qel::TftpReporter& reporter, std::string& message);

    const FleetArgs& args_;
    FleetPrinters& printers_;
    const std::string remoteWire_;
    std::vector<std::uint8_t> putBytes_;
    const std::optional<qel::LocalDateTime> at_;
    const ParamSendSource* params_;
    const std::filesystem::path backupFolder_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::size_t> finished_;
    std::size_t workersLeft_ = 0;
};

// The live display on stderr: finished printers as plain lines; on a
// terminal the block of running printers and the counts below them, drawn
// over the last one.
class FleetDisplay {
public:
    explicit FleetDisplay(bool tty) : tty_(tty) {}
    void Draw(const FleetPrinters& printers, const std::vector<std::size_t>& finished, bool allDone,
              std::mutex& lock);

private:
    bool tty_;
    std::size_t blockLines_ = 0;
    int done_ = 0;
    int failed_ = 0;
};

// The table (standard output, or stderr when the report goes to standard
// output) and the JSON report; the run's exit code.
int FleetFinish(const FleetArgs& args, const FleetPrinters& printers);
std::string FleetTable(const FleetArgs& args, const FleetPrinters& printers);
std::string FleetJson(const FleetArgs& args, const FleetPrinters& printers, int exitCode);

} // namespace qeltool
