/*
 * Runs one TFTP exchange on a worker thread. run() loads the request through a blocking hand-off,
 * builds a UDP socket link and a TftpClient, then reads or writes according to the direction of
 * the request's state. The Reporter turns the client's callbacks into view calls. Each call is a
 * blocking queued call on the ui object's thread, so the worker stalls until that thread has run
 * it. Byte counts are held back to one per kCountInterval and are flushed before any other report.
 * Cancellation is polled from TransferState, which is re-read when the hint is set or after
 * kStateReadInterval.
 */
#include "gui/net/TftpCommThread.h"

#include "core/common/Language.h"
#include "core/net/TftpClient.h"
#include "core/net/TransferCodes.h"

#include <QMetaObject>

#include <memory>
#include <optional>

namespace qel {

namespace {

using Clock = std::chrono::steady_clock;

// The status line shows the running byte count at this pace at most; the
// last count is always shown before the outcome.
constexpr auto kCountInterval = std::chrono::milliseconds(50);
// Without a change notice the state is read at least this often.
constexpr auto kStateReadInterval = std::chrono::milliseconds(250);

} // namespace

template <typename F> void TftpCommThread::handOff(F&& f) {
    // The lambda runs in ui_'s thread and this call returns only after it has run, which is why
    // the lambdas may capture the worker's locals by reference. It must be called only from the
    // worker: a blocking queued call into the caller's own thread deadlocks.
    QMetaObject::invokeMethod(ui_, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// The exchange's reports, handed to the user-interface thread.
class TftpCommThread::Reporter final : public TftpReporter {
public:
    Reporter(TftpCommThread& thread, const TransferRequest& request)
        : thread_(thread), request_(request), stateCopy_(request.state) {}

    void ShowProgress(const std::string& text) override {
        flushCount();
        thread_.handOff([&] { thread_.view_.SetStatusText(text); });
    }

    void ShowTransferred(const std::string& text, std::int64_t bytes, std::int64_t total) override {
        pendingText_ = text;
        // A negative total means the size is unknown, so the last percent is kept; a zero total
        // counts as 100. Example: 512 of 2048 bytes gives 25.
        if (total >= 0) {
            pendingPercent_ = total > 0 ? static_cast<int>(bytes * 100 / total) : 100;
        }
        countPending_ = true;
        // lastCount_ starts at the clock's epoch, so the first count is shown at once.
        if (Clock::now() - lastCount_ >= kCountInterval) {
            flushCount();
        }
    }

    void ReportFailure(const std::string& text) override {
        flushCount();
        const std::string caption = pickText(request_.language, "通信エラー", "Communication err");
        thread_.handOff([&] {
            thread_.view_.ShowFailure(text, caption);
            // Both steps run in one hand-off, so the state becomes Failed only after the message
            // call has returned.
            thread_.view_.SetTransferState(kStateFailed);
        });
    }

    // The worker waits until the box is closed.
    void ShowNotice(const SocketNotice& notice) override {
        flushCount();
        thread_.handOff([&] { thread_.view_.ShowNotice(notice.Text, notice.Caption); });
    }

    void ReportSuccess() override {
        flushCount();
        thread_.handOff([&] { thread_.view_.SetTransferState(kStateCompleted); });
    }

    bool CheckCancel() override {
        const auto now = Clock::now();
        // exchange clears the hint, so one notice causes one read. stateCopy_ starts from
        // request.state, so until the first read the worker sees the state it started with.
        if (thread_.stateHint_.exchange(false, std::memory_order_acq_rel) ||
            now - lastStateRead_ >= kStateReadInterval) {
            thread_.handOff([&] { stateCopy_ = thread_.view_.TransferState(); });
            lastStateRead_ = now;
        }
        // Only kStateCancelled stops the exchange; any other value lets it go on.
        return stateCopy_ == kStateCancelled;
    }

    void flushCount() {
        if (!countPending_) {
            return;
        }
        countPending_ = false;
        lastCount_ = Clock::now();
        thread_.handOff([&] {
            thread_.view_.SetStatusText(pendingText_);
            // The bar moves only once some report has given a known total.
            if (pendingPercent_) {
                thread_.view_.SetProgressPosition(*pendingPercent_);
            }
        });
    }

private:
    TftpCommThread& thread_;
    const TransferRequest& request_;
    std::int32_t stateCopy_;
    // This starts at construction, so without a hint the first timed read comes one interval after
    // the start.
    Clock::time_point lastStateRead_ = Clock::now();
    Clock::time_point lastCount_{};
    bool countPending_ = false;
    std::string pendingText_;
    std::optional<int> pendingPercent_;
};

TftpCommThread::TftpCommThread(QObject* ui, TransferView& view, QObject* parent)
    : QThread(parent), ui_(ui), view_(view) {}

TftpCommThread::~TftpCommThread() {
    // Waits for run() to return, so the object is never destroyed while the worker still uses it.
    wait();
}

void TftpCommThread::run() {
    TransferRequest request;
    handOff([&] { request = view_.LoadRequest(); });

    const TransferDirection direction = DirectionOfKind(request.state);
    // Returns without any report; the owner learns only through the thread's finished signal.
    if (direction == TransferDirection::None || request.buffer == nullptr) {
        return; // no work for this kind: the state stays as it is
    }

    CUdpSock socket;
    // A port outside 0 to 65535 becomes 0.
    const auto port = request.port >= 0 && request.port <= 0xFFFF
                          ? static_cast<std::uint16_t>(request.port)
                          : std::uint16_t{0};
    SocketLink link(socket, port, request.hostText);
    Reporter reporter(*this, request);

    TftpOptions options;
    options.remoteFileName = request.remoteFileName;
    options.modeText = request.modeText;
    options.language = request.language;
    // The window's and the editor's receives hold the whole file in memory.
    options.maxReceiveBytes = kWindowReceiveLimit;
    TftpClient client(link, reporter, *request.buffer, std::move(options));
    if (direction == TransferDirection::Write) {
        client.Write();
    } else {
        client.Read();
    }
    // Shows a count that is still pending when the client returns without a further report.
    reporter.flushCount();
}

} // namespace qel
