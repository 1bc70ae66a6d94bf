#pragma once
// What the single transfers (get, put, datetime) and the fleet command share:
// exit codes, Ctrl+C, the console's message boxes, the printer's file name in
// cp932 and one run of the TFTP exchange.

#include "core/net/UdpSock.h"
#include "core/common/FileIo.h"
#include "core/net/TftpClient.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// What the window shows in a box about the socket library or a socket's
// set-up, as a line on stderr ("caption: text").
void writeNotice(const qel::SocketNotice& notice);
// Starts the socket library as the program does; false after telling why.
bool startSockets();

std::string humanRate(double bytesPerSecond);

// Status texts on stderr. On a terminal the byte count is one updating line
// with the rate; otherwise only its last value is printed, at the end of
// each transfer.
class ConsoleReporter final : public qel::TftpReporter {
public:
    ConsoleReporter();

    void ShowProgress(const std::string& text) override;
    void ShowTransferred(const std::string& text, std::int64_t bytes, std::int64_t) override;
    void ShowNotice(const qel::SocketNotice& notice) override;
    void ReportFailure(const std::string& text) override;
    void ReportSuccess() override;
    bool CheckCancel() override;
    // Ends the byte count's line, if one is open.
    void finishCount();

private:
    using Clock = std::chrono::steady_clock;
    void draw();
    void closeLine();

    bool tty_;
    bool lineOpen_ = false;
    std::string countText_;
    std::int64_t bytes_ = 0;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastDraw_{};
};

// The printer keeps its file names in cp932, like every other text sent to
// it; the command line gives them in UTF-8. Nothing when the name holds a
// character cp932 lacks (the reason is printed).
std::optional<std::string> printerName(const std::string& remote, const std::string& language);

// One read (`write` false, appending to `buffer`) or write of `buffer` as
// `remote` (wire bytes) with `host` on `port`: the exchange of the program,
// over an endpoint of its own; the endpoint's set-up failures reach the
// reporter. The socket library must have been started.
qel::TftpOutcome runExchange(const std::string& host, int port, const std::string& remote,
                             bool write, std::vector<std::uint8_t>& buffer,
                             qel::TftpReporter& reporter, const std::string& language,
                             qel::ResendMode resend = qel::ResendMode::Fixed);

// One read into `sink`, stopped with an error packet past `maxBytes` (0: no
// limit).
qel::TftpOutcome runRead(const std::string& host, int port, const std::string& remote,
                         qel::TftpSink& sink, std::uint64_t maxBytes, qel::TftpReporter& reporter,
                         const std::string& language,
                         qel::ResendMode resend = qel::ResendMode::Fixed);

// --resend: "fixed" (the printers' 2-second waits, the default) or
// "adaptive" (waits that follow the round trip; see ResendTimer).
inline constexpr const char* kResendHelp =
    "Resend timing: fixed (2-second waits, the default) or adaptive (waits follow the measured "
    "round trip, 20 ms to 2 s; for lossy links)";
qel::ResendMode resendMode(const std::string& option);

// The address to aim at for `host`: a dotted address as it is, a name looked
// up while Ctrl+C is watched. Nothing when Ctrl+C came first; an empty text
// when the name resolves to nothing.
std::optional<std::string> lookUpHost(const std::string& host);

// Where a received file goes: its temporary file beside the target, block by
// block as the blocks arrive (the target is replaced only at Commit).
class FileSink final : public qel::TftpSink {
public:
    explicit FileSink(std::filesystem::path path) : path_(std::move(path)) {}
    // Checks the target and creates the temporary file; false with the
    // reason in Failure().
    bool Open();
    bool Append(const std::uint8_t* data, std::size_t length) override;
    [[nodiscard]] std::string Failure() const override { return failure_; }
    // Puts the file in place; false with the reason in Failure().
    bool Commit();
    void Abort() { writer_.Abort(); }

private:
    std::filesystem::path path_;
    qel::AtomicFileWriter writer_;
    std::string failure_;
};

// Standard output's texts from a printer or a file: control characters
// replaced, line ends kept.
void writeErrText(const std::string& text);

} // namespace qeltool
