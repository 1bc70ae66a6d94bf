// qeltool fleet's scheduler: a thread per transfer, up to --parallel at
// once, each with an endpoint and the exchange of a single transfer.

#include "FleetRun.h"

#include "NetTransfer.h"
#include "ParamSendRun.h"

#include "core/common/Language.h"
#include "core/params/ImageCompare.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <algorithm>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace qeltool {

namespace {

// How often the display is drawn and a Ctrl+C is passed on.
constexpr std::chrono::milliseconds kTick{100};

// The exchange's texts of one printer: the byte count for the live block,
// the first failure text (the printer's own error, the time-out) for the
// table. The socket set-up notices land here too.
class PrinterReporter final : public qel::TftpReporter {
public:
    explicit PrinterReporter(FleetPrinter& printer) : printer_(printer) {}
    void ShowProgress(const std::string&) override {}
    void ShowTransferred(const std::string&, std::int64_t bytes, std::int64_t) override {
        printer_.bytes.store(bytes, std::memory_order_relaxed);
    }
    void ReportFailure(const std::string& text) override { note(text); }
    void ReportSuccess() override {}
    bool CheckCancel() override { return interrupted(); }

    void ShowNotice(const qel::SocketNotice& notice) override { note(notice.Text); }

    std::string failure;

private:
    void note(std::string text) {
        // One line in the table, and nothing a printer sent can drive the
        // terminal.
        std::replace(text.begin(), text.end(), '\n', ' ');
        text = qel::text::ReplaceControls(text);
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        if (failure.empty()) {
            failure = text;
        }
    }
    FleetPrinter& printer_;
};

// Ctrl+C reaches the workers, whose waits it ends; the main thread learns of
// it on its next tick.
void keepInterruptsFromThisThread() {
#ifndef _WIN32
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

} // namespace

FleetScheduler::FleetScheduler(const FleetArgs& args, FleetPrinters& printers,
                               std::string remoteWire, std::vector<std::uint8_t> putBytes,
                               std::optional<qel::LocalDateTime> at, const ParamSendSource* params,
                               std::filesystem::path backupFolder)
    : args_(args), printers_(printers), remoteWire_(std::move(remoteWire)),
      putBytes_(std::move(putBytes)), at_(at), params_(params),
      backupFolder_(std::move(backupFolder)) {}

void FleetScheduler::Run(
    const std::function<void(const std::vector<std::size_t>&, bool, std::mutex&)>& onTick) {
    const InterruptGuard interrupts;
    const std::size_t count = std::min(printers_.size(), static_cast<std::size_t>(args_.parallel));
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
            wake_.wait_for(lock, kTick, [this] { return !finished_.empty() || workersLeft_ == 0; });
            finished.swap(finished_);
            allDone = workersLeft_ == 0;
        }
        if (interrupted()) {
            // Again on every tick: a worker may have been between two waits
            // when the last one went out.
            for (std::thread& worker : workers) {
                interruptWait(worker);
            }
        }
        onTick(finished, allDone, mutex_);
        if (allDone) {
            break;
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void FleetScheduler::work() {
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

void FleetScheduler::transfer(FleetPrinter& printer) {
    const auto started = FleetClock::now();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        printer.result = FleetResult::Running;
        printer.started = started;
    }
    PrinterReporter reporter(printer);
    FleetResult result = FleetResult::Failed;
    // A name that resolves to nothing would aim the exchange at the
    // broadcast address. The look-up hears Ctrl+C: a silent name server
    // holds up neither the cancel nor the other printers.
    std::optional<std::string> address = printer.host.host;
    if (!qel::IsDottedAddress(*address)) {
        address = lookUpHost(*address);
    }
    if (!address) {
        result = FleetResult::Cancelled;
    } else if (address->empty()) {
        reporter.failure =
            qel::pickText(args_.language, "ホスト名が見つかりません", "host name not found");
    } else if (args_.action == FleetAction::SendParams) {
        result = sendParams(printer, *address, reporter, reporter.failure);
    } else {
        std::vector<std::uint8_t> buffer;
        FileSink file(qel::text::pathFromArgument(printer.localPath));
        qel::TftpOutcome outcome = qel::TftpOutcome::Failed;
        switch (args_.action) {
        case FleetAction::Put:
            // Every worker sends the same bytes; a write only reads them.
            outcome = runExchange(*address, args_.port, remoteWire_, true, putBytes_, reporter,
                                  args_.language, resendMode(args_.resend));
            break;
        case FleetAction::DateTime: {
            const std::string text = qel::DateTimeText(at_ ? *at_ : qel::LocalTimeNow());
            buffer.assign(text.begin(), text.end());
            outcome = runExchange(*address, args_.port, qel::kDateTimeFileName, true, buffer,
                                  reporter, args_.language, resendMode(args_.resend));
            break;
        }
        case FleetAction::SendParams:
            break; // above
        case FleetAction::Get:
            // Block by block into the file's temporary copy: memory
            // stays flat however many printers send however much.
            if (!file.Open()) {
                reporter.failure = file.Failure();
                break;
            }
            outcome = runRead(*address, args_.port, remoteWire_, file, args_.maxSize, reporter,
                              args_.language, resendMode(args_.resend));
            break;
        }
        switch (outcome) {
        case qel::TftpOutcome::Completed:
            result = FleetResult::Done;
            break;
        case qel::TftpOutcome::TimedOut:
            result = FleetResult::TimedOut;
            break;
        case qel::TftpOutcome::Cancelled:
            result = FleetResult::Cancelled;
            break;
        case qel::TftpOutcome::Failed:
            break;
        }
        if (args_.action == FleetAction::Get) {
            if (result != FleetResult::Done) {
                file.Abort();
            } else if (!file.Commit()) {
                result = FleetResult::Failed;
                reporter.failure = file.Failure();
            }
        }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    printer.result = result;
    printer.seconds = std::chrono::duration<double>(FleetClock::now() - started).count();
    printer.message = reporter.failure;
}

FleetResult FleetScheduler::sendParams(FleetPrinter& printer, const std::string& address,
                                       qel::TftpReporter& reporter, std::string& message) {
    ParamSendJob job;
    job.address = address;
    job.hostName = printer.host.host;
    job.port = args_.port;
    job.source = params_;
    job.backupFolder = backupFolder_;
    job.verify = !args_.noVerify;
    job.language = args_.language;
    const ParamSendReport report = SendParamsToPrinter(job, reporter);
    const qel::ParamSendResult& sent = report.result;

    const std::lock_guard<std::mutex> lock(mutex_);
    printer.bytes.store(static_cast<std::int64_t>(report.bytesSent), std::memory_order_relaxed);
    printer.verify = VerifyText(report);
    if (sent.Backup) {
        printer.backup = qel::text::displayPath(*sent.Backup);
    }
    if (sent.Changes) {
        printer.changes = qel::ComparisonSummary(*sent.Changes, args_.language);
        printer.changeLines = qel::ComparisonLines(*sent.Changes, args_.language);
    }
    if (sent.ReadBackDifferences) {
        printer.readBackLines = qel::ComparisonLines(*sent.ReadBackDifferences, args_.language);
    }
    // The message: the printer's own error first, else what the send found.
    auto note = [&message](const std::string& text) {
        if (message.empty()) {
            std::string line = text;
            std::replace(line.begin(), line.end(), '\n', ' ');
            message = qel::text::ReplaceControls(line);
        }
    };
    switch (sent.Outcome) {
    case qel::ParamSendOutcome::Verified:
    case qel::ParamSendOutcome::Sent:
        return FleetResult::Done;
    case qel::ParamSendOutcome::VerifyFailed:
        message.clear(); // the read-back itself went well
        note("verify failed: " +
             (sent.ReadBackDifferences
                  ? qel::ComparisonSummary(*sent.ReadBackDifferences, args_.language)
                  : sent.ReadBackProblem));
        return FleetResult::Failed;
    case qel::ParamSendOutcome::Stopped:
        note(report.noBackup);
        break;
    case qel::ParamSendOutcome::NotVerified:
        note(sent.ReadBackProblem);
        break;
    case qel::ParamSendOutcome::SendFailed:
        break;
    }
    switch (report.lastOutcome) {
    case qel::TftpOutcome::TimedOut:
        return FleetResult::TimedOut;
    case qel::TftpOutcome::Cancelled:
        return FleetResult::Cancelled;
    case qel::TftpOutcome::Completed:
    case qel::TftpOutcome::Failed:
        break;
    }
    return FleetResult::Failed;
}

} // namespace qeltool
