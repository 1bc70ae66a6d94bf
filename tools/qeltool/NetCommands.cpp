// qeltool get / put / datetime: one TFTP transfer to or from the printer,
// with the same exchange code as the program.

#include "Commands.h"

#include "common/Dialogs.h"
#include "common/FileIo.h"
#include "common/Language.h"
#include "net/TftpClient.h"
#include "net/UdpSock.h"
#include "ops/DateTimeText.h"
#include "text/Cp932.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#ifdef _WIN32
#include "net/NetPlatform.h"
#include <windows.h>
#endif

namespace qeltool {

namespace {

using Clock = std::chrono::steady_clock;

// Exit codes besides 0 (done) and 2 (usage).
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTimedOut = 3;
constexpr int kExitCancelled = 130;

volatile std::sig_atomic_t g_interrupted = 0;

#ifdef _WIN32
// Ctrl+C and Ctrl+Break ask for a cancel while installed. The handler runs on
// a thread of its own, so it also wakes the wait for a datagram, and the
// exchange sends its cancel packet.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    g_interrupted = 1;
    qel::netsys::interruptWaits();
    return TRUE;
}

class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted = 0;
        ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
    ~InterruptGuard() { ::SetConsoleCtrlHandler(onConsoleControl, FALSE); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};
#else
extern "C" void onInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl+C (and SIGTERM) ask for a cancel while installed. No SA_RESTART: the
// wait for a datagram returns at once and the exchange sends its cancel packet.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted = 0;
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};
#endif

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Message boxes of the socket set-up become lines on stderr.
class ConsoleDialogs final : public qel::Dialogs {
public:
    qel::Answer message(const std::string& text, const std::string& caption, qel::Buttons,
                        qel::Icon) override {
        std::string line = caption + ": " + text;
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        writeErr(line + "\n");
        return qel::Answer::Ok;
    }
    std::optional<std::string> openFile(const qel::FileDialogRequest&) override { return {}; }
    std::optional<std::string> saveFile(const qel::FileDialogRequest&) override { return {}; }
};

std::string humanRate(double bytesPerSecond) {
    char text[64];
    if (bytesPerSecond >= 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
    }
    return text;
}

// Status texts on stderr. On a terminal the byte count is one updating line
// with the rate; otherwise only its last value is printed, at the end.
class ConsoleReporter final : public qel::TftpReporter {
public:
    ConsoleReporter() : tty_(::isatty(STDERR_FILENO) == 1) {}

    void ShowProgress(const std::string& text) override {
        closeLine();
        writeErr(text + "\n");
        started_ = Clock::now();
    }

    void ShowTransferred(const std::string& text, std::int64_t bytes, std::int64_t) override {
        countText_ = text;
        bytes_ = bytes;
        if (tty_ && Clock::now() - lastDraw_ >= std::chrono::milliseconds(100)) {
            draw();
        }
    }

    void ReportFailure(const std::string& text) override {
        finishCount();
        writeErr(text + "\n");
    }

    void ReportSuccess() override { finishCount(); }

    bool CheckCancel() override { return g_interrupted != 0; }

    void finishCount() {
        if (countText_.empty()) {
            return;
        }
        if (tty_) {
            draw();
            closeLine();
        } else {
            writeErr(countText_ + "\n");
        }
        countText_.clear();
    }

private:
    void draw() {
        lastDraw_ = Clock::now();
        const double seconds = std::chrono::duration<double>(lastDraw_ - started_).count();
        std::string line = "\r\x1b[K" + countText_;
        if (seconds > 0.0) {
            line += "  " + humanRate(static_cast<double>(bytes_) / seconds);
        }
        writeErr(line);
        lineOpen_ = true;
    }
    void closeLine() {
        if (lineOpen_) {
            writeErr("\n");
            lineOpen_ = false;
        }
    }

    bool tty_;
    bool lineOpen_ = false;
    std::string countText_;
    std::int64_t bytes_ = 0;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastDraw_{};
};

struct NetArgs {
    std::string host;
    int port = 69;
    std::string language = "English";
};

int exitCodeOf(qel::TftpOutcome outcome) {
    switch (outcome) {
    case qel::TftpOutcome::Completed:
        return 0;
    case qel::TftpOutcome::TimedOut:
        return kExitTimedOut;
    case qel::TftpOutcome::Cancelled:
        return kExitCancelled;
    case qel::TftpOutcome::Failed:
        break;
    }
    return kExitFailed;
}

qel::TftpOutcome transfer(const NetArgs& args, const std::string& remote, bool write,
                          std::vector<std::uint8_t>& buffer) {
    ConsoleDialogs boxes;
    if (!qel::CUdpSock::Startup(boxes)) { // Winsock, as the program starts it; the box says why
        return qel::TftpOutcome::Failed;
    }
    qel::CUdpSock socket(&boxes);
    qel::SocketLink link(socket, static_cast<std::uint16_t>(args.port), args.host);
    ConsoleReporter reporter;
    qel::TftpOptions options;
    options.remoteFileName = remote;
    options.language = args.language;
    InterruptGuard interrupts;
    qel::TftpClient client(link, reporter, buffer, std::move(options));
    const qel::TftpOutcome outcome = write ? client.Write() : client.Read();
    reporter.finishCount();
    if (outcome == qel::TftpOutcome::Cancelled) {
        writeErr(qel::pickText(args.language, "中止しました", "Cancelled.") + std::string("\n"));
    }
    return outcome;
}

// The printer keeps its file names in cp932, like every other text sent to
// it; the command line gives them in UTF-8. Nothing when the name holds a
// character cp932 lacks (the reason is printed).
std::optional<std::string> printerName(const std::string& remote, const std::string& language) {
    std::string name;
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

void addCommon(CLI::App& command, NetArgs& args) {
    command.add_option("--port", args.port, "The printer's TFTP port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    command.add_option("--lang", args.language, "Language of the status texts")
        ->check(CLI::IsMember({"English", "Japanese"}))
        ->capture_default_str();
}

} // namespace

void registerNetCommands(CLI::App& app, int& exitCode) {
    const char* codes = "Exit status: 0 done, 1 failed, 2 usage, 3 timed out, 130 cancelled.";

    {
        auto args = std::make_shared<NetArgs>();
        auto remote = std::make_shared<std::string>();
        auto local = std::make_shared<std::string>();
        CLI::App* get = app.add_subcommand("get", "Fetch a file from the printer by TFTP");
        get->footer(codes);
        addCommon(*get, *args);
        get->add_option("HOST", args->host, "Printer address or host name")->required();
        get->add_option("REMOTE", *remote, "File name on the printer (sent in cp932)")->required();
        get->add_option("LOCAL", *local, "File to write (only after a complete transfer; - for standard output)")
            ->required();
        get->callback([args, remote, local, &exitCode] {
            const auto name = printerName(*remote, args->language);
            if (!name) {
                exitCode = kExitUsage;
                return;
            }
            std::vector<std::uint8_t> buffer;
            const auto outcome = transfer(*args, *name, false, buffer);
            exitCode = exitCodeOf(outcome);
            if (outcome != qel::TftpOutcome::Completed) {
                return;
            }
            std::string error;
            const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()),
                                         buffer.size());
            if (!writeOutputFile(*local, bytes, &error)) {
                writeErr(*local + ": " + error + "\n");
                exitCode = kExitFailed;
            }
        });
    }
    {
        auto args = std::make_shared<NetArgs>();
        auto remote = std::make_shared<std::string>();
        auto local = std::make_shared<std::string>();
        CLI::App* put = app.add_subcommand("put", "Send a file to the printer by TFTP");
        put->footer(codes);
        addCommon(*put, *args);
        put->add_option("HOST", args->host, "Printer address or host name")->required();
        put->add_option("LOCAL", *local, "File to send")->required();
        put->add_option("REMOTE", *remote, "File name on the printer (sent in cp932)")->required();
        put->callback([args, remote, local, &exitCode] {
            const auto name = printerName(*remote, args->language);
            if (!name) {
                exitCode = kExitUsage;
                return;
            }
            std::vector<std::uint8_t> buffer;
            std::string error;
            if (!qel::readWholeFile(*local, buffer, &error)) {
                writeErr(*local + ": " + error + "\n");
                exitCode = kExitFailed;
                return;
            }
            exitCode = exitCodeOf(transfer(*args, *name, true, buffer));
        });
    }
    {
        auto args = std::make_shared<NetArgs>();
        auto at = std::make_shared<std::string>();
        CLI::App* datetime =
            app.add_subcommand("datetime", "Set the printer's clock (sends date.tim)");
        datetime->footer(codes);
        addCommon(*datetime, *args);
        datetime->add_option("--at", *at,
                             "Date and time to send, \"YYYY-MM-DD HH:MM\" "
                             "(default: the PC's local time now)");
        datetime->add_option("HOST", args->host, "Printer address or host name")->required();
        datetime->callback([args, at, &exitCode] {
            qel::LocalDateTime when;
            if (at->empty()) {
                when = qel::LocalTimeNow();
            } else if (const auto parsed = qel::ParseDateTime(*at)) {
                when = *parsed;
            } else {
                throw CLI::ValidationError("--at", "expected \"YYYY-MM-DD HH:MM\": " + *at);
            }
            const std::string text = qel::DateTimeText(when);
            std::vector<std::uint8_t> buffer(text.begin(), text.end());
            exitCode = exitCodeOf(transfer(*args, qel::kDateTimeFileName, true, buffer));
        });
    }
}

} // namespace qeltool
