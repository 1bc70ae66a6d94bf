#pragma once
// What the single transfers (get, put, datetime) and the fleet command share:
// exit codes, Ctrl+C, the console's message boxes, the printer's file name in
// cp932 and one run of the TFTP exchange.

#include "core/common/Dialogs.h"
#include "core/net/TftpClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qeltool {

// Exit codes besides 0 (done).
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTimedOut = 3;
constexpr int kExitCancelled = 130;

// Ctrl+C (and SIGTERM; Ctrl+Break on Windows) ask for a cancel while an
// InterruptGuard is installed; interrupted() tells whether one was asked for.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
bool interrupted();

// Makes a wait for a datagram that `worker` is in return at once, so that
// its exchange sees the cancel. A Ctrl+C itself interrupts only one thread's
// wait; the fleet passes it on to the others with this.
void interruptWait(std::thread& worker);

void writeErr(const std::string& text);

// Message boxes of the socket set-up become lines on stderr.
class ConsoleDialogs final : public qel::Dialogs {
public:
    qel::Answer message(const std::string& text, const std::string& caption, qel::Buttons,
                        qel::Icon) override;
    std::optional<std::filesystem::path> openFile(const qel::FileDialogRequest&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const qel::FileDialogRequest&) override { return {}; }
};

std::string humanRate(double bytesPerSecond);

// The printer keeps its file names in cp932, like every other text sent to
// it; the command line gives them in UTF-8. Nothing when the name holds a
// character cp932 lacks (the reason is printed).
std::optional<std::string> printerName(const std::string& remote, const std::string& language);

// One read (`write` false, appending to `buffer`) or write of `buffer` as
// `remote` (wire bytes) with `host` on `port`: the exchange of the program,
// over an endpoint of its own. `boxes` shows the socket set-up failures (may
// be null). The socket library must have been started.
qel::TftpOutcome runExchange(const std::string& host, int port, const std::string& remote,
                             bool write, std::vector<std::uint8_t>& buffer,
                             qel::TftpReporter& reporter, const std::string& language,
                             qel::Dialogs* boxes);

} // namespace qeltool
