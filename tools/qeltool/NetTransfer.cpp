/*
 * Shared plumbing for the TFTP commands and fleet runs. It covers a process-wide interrupt flag
 * that Ctrl+C (and SIGTERM outside Windows) sets and that cuts socket waits short, and stderr
 * writing with control characters replaced. It also covers a console reporter that redraws a live
 * byte count and rate, a host look-up that Ctrl+C can cancel, and two runners that each build a
 * socket link and a TftpClient for a single write or read. An InterruptGuard must live for the
 * whole exchange, because it installs the handler and clears the flag; the reporters' CheckCancel
 * reads that flag back.
 */
#include "NetTransfer.h"

#include "core/common/Language.h"
#include "core/net/NetPlatform.h"
#include "core/net/UdpSock.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <csignal>
#include <cstdio>

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace qeltool {

namespace {

// volatile sig_atomic_t is the type a signal handler may store to; every thread reads it only
// through interrupted().
volatile std::sig_atomic_t g_interrupted = 0;

} // namespace

bool interrupted() {
    return g_interrupted != 0;
}

#ifdef _WIN32
namespace {
// The handler runs on a thread of its own, so it also wakes every wait for a
// datagram, and each exchange sends its cancel packet.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    // The flag is set before the waits are woken, so a wait that returns already sees the cancel.
    g_interrupted = 1;
    qel::netsys::interruptWaits();
    return TRUE;
}
} // namespace

struct InterruptGuard::Saved {};

InterruptGuard::InterruptGuard() {
    // Cleared on entry so that a Ctrl+C from an earlier run does not cancel this one.
    g_interrupted = 0;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}
InterruptGuard::~InterruptGuard() {
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

// The thread argument is unused here: interruptWaits wakes the waits on all threads.
void interruptWait(std::thread&) {
    // Every wait in progress returns, whichever thread it is on.
    qel::netsys::interruptWaits();
}
#else
extern "C" void onInterrupt(int) {
    g_interrupted = 1;
}

struct InterruptGuard::Saved {
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
};

// No SA_RESTART: the wait for a datagram returns at once and the exchange
// sends its cancel packet.
InterruptGuard::InterruptGuard() : saved_(std::make_unique<Saved>()) {
    g_interrupted = 0;
    // Zero-initialised, so sa_flags stays 0 and the handler blocks no other signals while it runs.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    // The previous dispositions are kept so the destructor can put them back when the run ends.
    sigaction(SIGINT, &sa, &saved_->oldInt);
    sigaction(SIGTERM, &sa, &saved_->oldTerm);
}
InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &saved_->oldInt, nullptr);
    sigaction(SIGTERM, &saved_->oldTerm, nullptr);
}

// A worker that has already been joined is skipped, so no signal goes to a stale thread handle.
void interruptWait(std::thread& worker) {
    // The signal goes to that thread alone; its handler only sets the flag,
    // and the wait it cuts short returns Interrupted.
    if (worker.joinable()) {
        ::pthread_kill(worker.native_handle(), SIGINT);
    }
}
#endif

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void writeNotice(const qel::SocketNotice& notice) {
    // Trailing newlines are stripped so the notice ends in exactly one newline, however the text
    // ended.
    std::string line = notice.Caption + ": " + notice.Text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    writeErrText(line + "\n");
}

bool startSockets() {
    qel::SocketNotice failure;
    if (qel::CUdpSock::Startup(&failure)) {
        return true;
    }
    writeNotice(failure);
    return false;
}

// Picks the unit by size and keeps one decimal: 1572864 B/s gives "1.5 MiB/s", and 512 B/s gives
// "0.5 KiB/s".
std::string humanRate(double bytesPerSecond) {
    char text[64];
    if (bytesPerSecond >= 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
    }
    return text;
}

// On a terminal the count is redrawn in place; otherwise only its last text is printed once, at
// finishCount.
ConsoleReporter::ConsoleReporter() : tty_(::isatty(STDERR_FILENO) == 1) {}

void ConsoleReporter::ShowProgress(const std::string& text) {
    closeLine();
    writeErrText(text + "\n");
    // The rate is measured from the latest progress message, so each phase starts its own clock.
    started_ = Clock::now();
}

void ConsoleReporter::ShowTransferred(const std::string& text, std::int64_t bytes, std::int64_t) {
    countText_ = qel::text::ReplaceControls(text);
    bytes_ = bytes;
    // Redraws at most once every 100 ms; in between, only the latest text and byte count are kept.
    if (tty_ && Clock::now() - lastDraw_ >= std::chrono::milliseconds(100)) {
        draw();
    }
}

void ConsoleReporter::ShowNotice(const qel::SocketNotice& notice) {
    finishCount();
    writeNotice(notice);
}

void ConsoleReporter::ReportFailure(const std::string& text) {
    finishCount();
    writeErrText(text + "\n");
}

void ConsoleReporter::ReportSuccess() {
    finishCount();
}

bool ConsoleReporter::CheckCancel() {
    return interrupted();
}

void ConsoleReporter::finishCount() {
    if (countText_.empty()) {
        return;
    }
    // On a terminal the line is drawn a last time with the final count and then ended with a
    // newline.
    if (tty_) {
        draw();
        closeLine();
    } else {
        writeErr(countText_ + "\n");
    }
    countText_.clear();
}

void ConsoleReporter::draw() {
    lastDraw_ = Clock::now();
    const double seconds = std::chrono::duration<double>(lastDraw_ - started_).count();
    // "\r" returns to column 0 and "\x1b[K" erases the rest of the line, so a shorter count leaves
    // no old characters behind.
    std::string line = "\r\x1b[K" + countText_;
    // No rate is shown at zero elapsed time, which avoids a division by zero.
    if (seconds > 0.0) {
        line += "  " + humanRate(static_cast<double>(bytes_) / seconds);
    }
    writeErr(line);
    lineOpen_ = true;
}

void ConsoleReporter::closeLine() {
    if (lineOpen_) {
        writeErr("\n");
        lineOpen_ = false;
    }
}

std::optional<std::string> printerName(const std::string& remote, const std::string& language) {
    std::string name;
    // Converts UTF-8 to cp932; on failure the message is printed here and the caller only sees
    // nullopt.
    if (qel::text::utf8ToCp932(remote, name)) {
        return name;
    }
    writeErr(qel::pickText(language,
                           "REMOTE \"" + remote +
                               "\": プリンタのファイル名に使えない文字 (cp932 にない文字) が"
                               "含まれています\n",
                           "REMOTE \"" + remote +
                               "\": the name holds a character the printer's file names "
                               "cannot hold (not in cp932)\n"));
    return std::nullopt;
}

void writeErrText(const std::string& text) {
    writeErr(qel::text::ReplaceControls(text, true));
}

qel::TftpOutcome runExchange(const std::string& host, int port, const std::string& remote,
                             bool write, std::vector<std::uint8_t>& buffer,
                             qel::TftpReporter& reporter, const std::string& language,
                             qel::ResendMode resend) {
    qel::CUdpSock socket;
    qel::SocketLink link(socket, static_cast<std::uint16_t>(port), host);
    qel::TftpOptions options;
    options.remoteFileName = remote;
    options.language = language;
    options.resend = resend;
    qel::TftpClient client(link, reporter, buffer, std::move(options));
    // A write sends the buffer's bytes; a read fills the buffer.
    return write ? client.Write() : client.Read();
}

} // namespace qeltool

namespace qeltool {

qel::TftpOutcome runRead(const std::string& host, int port, const std::string& remote,
                         qel::TftpSink& sink, std::uint64_t maxBytes, qel::TftpReporter& reporter,
                         const std::string& language, qel::ResendMode resend) {
    qel::CUdpSock socket;
    qel::SocketLink link(socket, static_cast<std::uint16_t>(port), host);
    qel::TftpOptions options;
    options.remoteFileName = remote;
    options.language = language;
    options.resend = resend;
    // The receive limit travels with the options; the get help text gives 0 as no limit.
    options.maxReceiveBytes = maxBytes;
    qel::TftpClient client(link, reporter, sink, std::move(options));
    return client.Read();
}

qel::ResendMode resendMode(const std::string& option) {
    // An unrecognised option text falls back to Fixed instead of failing.
    return qel::ParseResendMode(option).value_or(qel::ResendMode::Fixed);
}

std::optional<std::string> lookUpHost(const std::string& host) {
    // interrupted is polled during the look-up; nullopt means Ctrl+C ended it.
    const auto address = qel::CUdpSock::ResolveCancellable(host, interrupted);
    if (!address) {
        return std::nullopt;
    }
    // An unresolved name becomes an empty string, which callers tell apart from a cancel
    // (nullopt).
    if (*address == qel::netsys::kNoAddress) {
        return std::string();
    }
    const auto* b = reinterpret_cast<const std::uint8_t*>(&*address); // network order
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

bool FileSink::Open() {
    // An earlier failure text is cleared so Failure reports only this attempt.
    failure_.clear();
    std::string error;
    if (!writer_.Open(path_, &error)) {
        failure_ = error;
        return false;
    }
    return true;
}

bool FileSink::Append(const std::uint8_t* data, std::size_t length) {
    std::string error;
    if (!writer_.Write(std::string_view(reinterpret_cast<const char*>(data), length), &error)) {
        // The writer's error is kept for Failure, so callers can print why the file could not be
        // written.
        failure_ = error;
        return false;
    }
    return true;
}

bool FileSink::Commit() {
    std::string error;
    if (!writer_.Commit(&error)) {
        failure_ = error;
        return false;
    }
    return true;
}

} // namespace qeltool
