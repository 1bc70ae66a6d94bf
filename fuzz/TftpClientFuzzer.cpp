// The client's exchange against a scripted printer whose every answer comes
// from the fuzzer: whatever the printer sends (or does not), a read or
// write ends, within the time its budget allows, keeps no more than its
// limit and never reports two outcomes.
//
// Input: one byte of settings, then answers, each a kind byte, a delay byte
// (tens of milliseconds) and a length byte followed by that many bytes.

#include "core/net/TftpClient.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Answer {
    qel::TftpLink::Got got;
    std::chrono::milliseconds after;
    std::vector<std::uint8_t> bytes;
};

class FuzzLink final : public qel::TftpLink {
public:
    FuzzLink(std::vector<Answer> answers, Clock::time_point& now)
        : answers_(std::move(answers)), now_(now) {}
    bool Open() override { return true; }
    int Send(const std::uint8_t*, std::size_t length) override {
        ++sends;
        return static_cast<int>(length);
    }
    Got Receive(std::uint8_t* area, std::size_t capacity, std::chrono::milliseconds wait,
                std::size_t& length) override {
        length = 0;
        if (next_ >= answers_.size()) {
            now_ += wait;
            return Got::Nothing;
        }
        Answer& a = answers_[next_];
        if (a.after > wait) {
            a.after -= wait;
            now_ += wait;
            return Got::Nothing;
        }
        now_ += a.after + 1ms; // every answer takes a little time
        ++next_;
        if (a.got == Got::Datagram || a.got == Got::OtherSession) {
            length = std::min(capacity, a.bytes.size());
            std::copy_n(a.bytes.begin(), length, area);
        }
        return a.got;
    }
    void Close() override { ++closes; }

    int sends = 0;
    int closes = 0;

private:
    std::vector<Answer> answers_;
    std::size_t next_ = 0;
    Clock::time_point& now_;
};

class CountingReporter final : public qel::TftpReporter {
public:
    void ShowProgress(const std::string&) override {}
    void ShowTransferred(const std::string&, std::int64_t, std::int64_t) override {}
    void ReportFailure(const std::string&) override { ++failures; }
    void ReportSuccess() override { ++successes; }
    bool CheckCancel() override { return false; }
    int failures = 0;
    int successes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t settings = data[0];
    std::vector<Answer> answers;
    std::size_t i = 1;
    while (i + 3 <= size) {
        const auto kind = static_cast<qel::TftpLink::Got>(data[i] % 5);
        const std::chrono::milliseconds after(10 * data[i + 1]);
        const std::size_t n = std::min<std::size_t>(data[i + 2], size - i - 3);
        answers.push_back({kind, after, std::vector<std::uint8_t>(data + i + 3, data + i + 3 + n)});
        i += 3 + n;
    }
    const std::size_t answerCount = answers.size();

    Clock::time_point now{};
    const Clock::time_point start = now;
    FuzzLink link(std::move(answers), now);
    CountingReporter reporter;
    qel::TftpOptions options;
    options.remoteFileName = "fuzz.prm";
    options.language = (settings & 1) != 0 ? "English" : "Japanese";
    options.maxReceiveBytes = (settings & 2) != 0 ? 1500 : 0;
    options.now = [&now] { return now; };
    options.pause = [](std::chrono::milliseconds) {};
    const bool write = (settings & 4) != 0;
    std::vector<std::uint8_t> buffer;
    if (write) {
        buffer.assign(static_cast<std::size_t>(settings >> 3) * 100, 0x5A);
    }
    qel::TftpClient client(link, reporter, buffer, options);
    const qel::TftpOutcome outcome = write ? client.Write() : client.Read();

    // One outcome, reported once (an error packet adds the printer's text
    // to the failure), and the link closed once.
    if (link.closes != 1 || reporter.successes + (reporter.failures > 0 ? 1 : 0) != 1 ||
        reporter.failures > 2) {
        __builtin_trap();
    }
    if ((outcome == qel::TftpOutcome::Completed) != (reporter.successes == 1)) {
        __builtin_trap();
    }
    if (!write && options.maxReceiveBytes > 0 && buffer.size() > options.maxReceiveBytes) {
        __builtin_trap();
    }
    // Without progress the budget ends it: four waits after each new block
    // or acknowledgement, and every answer brings at most one.
    const auto budget = options.wait * (options.retryBudget + 1);
    const auto bound = budget * static_cast<long>(answerCount + 2) +
                       std::chrono::milliseconds(2560) * static_cast<long>(answerCount + 1);
    if (now - start > bound) {
        __builtin_trap();
    }
    return 0;
}
