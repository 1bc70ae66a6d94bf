#pragma once
// TftpCommThread: runs one TFTP transfer in a worker thread so that the
// modal progress dialog stays responsive. Every touch of the user interface
// and of TransferState is a blocking hand-off to the user-interface thread;
// the owner must keep that thread serving events while it waits for the
// worker to end.

#include "core/net/TransferView.h"
#include "core/net/UdpSock.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace qel {

class TftpCommThread final : public QThread {
    Q_OBJECT
public:
    // `ui` lives in the user-interface thread; hand-offs run in its context.
    // The thread is not started here: call start().
    TftpCommThread(QObject* ui, TransferView& view, QObject* parent = nullptr);
    ~TftpCommThread() override;

    // Tells the worker that TransferState was written, so that its next
    // cancel check reads the state at once. Any thread.
    void NoteStateChanged() { stateHint_.store(true, std::memory_order_release); }

protected:
    void run() override;

private:
    class Reporter;
    friend class Reporter;

    template <typename F> void handOff(F&& f);

    QObject* ui_;
    TransferView& view_;
    std::atomic<bool> stateHint_{false};
};

} // namespace qel
