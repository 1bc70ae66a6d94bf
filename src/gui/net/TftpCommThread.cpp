#include "gui/net/TftpCommThread.h"

#include "core/common/Dialogs.h"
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
    QMetaObject::invokeMethod(ui_, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// Failure boxes of the socket set-up, shown on the user-interface thread
// while the worker waits for them to be closed.
class TftpCommThread::HandOffDialogs final : public Dialogs {
public:
    HandOffDialogs(TftpCommThread& thread, Dialogs* target) : thread_(thread), target_(target) {}

    Answer message(const std::string& text, const std::string& caption, Buttons buttons,
                   Icon icon) override {
        Answer answer = Answer::Ok;
        if (target_ != nullptr) {
            thread_.handOff([&] { answer = target_->message(text, caption, buttons, icon); });
        }
        return answer;
    }
    std::optional<std::filesystem::path> openFile(const FileDialogRequest&) override {
        return {};
    }
    std::optional<std::filesystem::path> saveFile(const FileDialogRequest&) override {
        return {};
    }

private:
    TftpCommThread& thread_;
    Dialogs* target_;
};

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
        if (total >= 0) {
            pendingPercent_ = total > 0 ? static_cast<int>(bytes * 100 / total) : 100;
        }
        countPending_ = true;
        if (Clock::now() - lastCount_ >= kCountInterval) {
            flushCount();
        }
    }

    void ReportFailure(const std::string& text) override {
        flushCount();
        const std::string caption = pickText(request_.language, "通信エラー", "Communication err");
        thread_.handOff([&] {
            if (request_.dialogs != nullptr) {
                request_.dialogs->message(text, caption, Buttons::Ok, Icon::Error);
            }
            thread_.view_.SetTransferState(kStateFailed);
        });
    }

    void ReportSuccess() override {
        flushCount();
        thread_.handOff([&] { thread_.view_.SetTransferState(kStateCompleted); });
    }

    bool CheckCancel() override {
        const auto now = Clock::now();
        if (thread_.stateHint_.exchange(false, std::memory_order_acq_rel) ||
            now - lastStateRead_ >= kStateReadInterval) {
            thread_.handOff([&] { stateCopy_ = thread_.view_.TransferState(); });
            lastStateRead_ = now;
        }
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
            if (pendingPercent_) {
                thread_.view_.SetProgressPosition(*pendingPercent_);
            }
        });
    }

private:
    TftpCommThread& thread_;
    const TransferRequest& request_;
    std::int32_t stateCopy_;
    Clock::time_point lastStateRead_ = Clock::now();
    Clock::time_point lastCount_{};
    bool countPending_ = false;
    std::string pendingText_;
    std::optional<int> pendingPercent_;
};

TftpCommThread::TftpCommThread(QObject* ui, TransferView& view, QObject* parent)
    : QThread(parent), ui_(ui), view_(view) {}

TftpCommThread::~TftpCommThread() {
    wait();
}

void TftpCommThread::run() {
    TransferRequest request;
    handOff([&] { request = view_.LoadRequest(); });

    const TransferDirection direction = DirectionOfKind(request.state);
    if (direction == TransferDirection::None || request.buffer == nullptr) {
        return; // no work for this kind: the state stays as it is
    }

    HandOffDialogs boxes(*this, request.dialogs);
    CUdpSock socket(&boxes);
    const auto port = request.port >= 0 && request.port <= 0xFFFF
                          ? static_cast<std::uint16_t>(request.port)
                          : std::uint16_t{0};
    SocketLink link(socket, port, request.hostText);
    Reporter reporter(*this, request);

    TftpOptions options;
    options.remoteFileName = request.remoteFileName;
    options.modeText = request.modeText;
    options.language = request.language;
    TftpClient client(link, reporter, *request.buffer, std::move(options));
    if (direction == TransferDirection::Write) {
        client.Write();
    } else {
        client.Read();
    }
    reporter.flushCount();
}

} // namespace qel
