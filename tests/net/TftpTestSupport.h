#pragma once
// Doubles for the TFTP exchange: a scripted link (no network) and a
// reporter that records what the user would see.

#include "core/net/TftpClient.h"
#include "support/FakeTftpServer.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qel::test {

// A clock the scripted link moves on: by each wait that ends in silence and
// by the delay of each scripted reply.
struct FakeClock {
    std::chrono::steady_clock::time_point at{};
    std::function<std::chrono::steady_clock::time_point()> function() {
        return [this] { return at; };
    }
};

class ScriptedLink final : public TftpLink {
public:
    struct Reply {
        Got got = Got::Datagram;
        Bytes bytes;
        // With a clock: how long after the wait began the reply comes.
        std::chrono::milliseconds after{0};
    };

    bool Open() override {
        ++opens;
        return openResult;
    }
    [[nodiscard]] std::optional<SocketNotice> OpenFailure() const override { return openNotice; }
    int Send(const std::uint8_t* data, std::size_t length) override {
        sent.emplace_back(data, data + length);
        if (server) {
            server(sent.back(), replies);
        }
        return static_cast<int>(length);
    }
    Got Receive(std::uint8_t* area, std::size_t capacity, std::chrono::milliseconds wait,
                std::size_t& length) override {
        waits.push_back(wait);
        length = 0;
        if (replies.empty()) {
            advance(wait);
            return Got::Nothing;
        }
        if (clock != nullptr && replies.front().after > wait) {
            replies.front().after -= wait;
            advance(wait);
            return Got::Nothing;
        }
        Reply reply = std::move(replies.front());
        replies.pop_front();
        advance(reply.got == Got::Nothing ? wait : reply.after);
        if (reply.got == Got::Datagram || reply.got == Got::OtherSession) {
            length = std::min(capacity, reply.bytes.size());
            std::copy_n(reply.bytes.begin(), length, area);
        }
        return reply.got;
    }
    void Close() override { ++closes; }

    void queue(const Bytes& packet, std::chrono::milliseconds after = {}) {
        replies.push_back({Got::Datagram, packet, after});
    }
    void queueSilence() { replies.push_back({Got::Nothing, {}}); }
    // A packet from the printer's address on a port other than the transfer's.
    void queueOtherSession(const Bytes& packet) { replies.push_back({Got::OtherSession, packet}); }
    void advance(std::chrono::milliseconds by) {
        if (clock != nullptr) {
            clock->at += by;
        }
    }

    // Moved on by the waits when set; the client must use it too.
    FakeClock* clock = nullptr;

    bool openResult = true;
    std::optional<SocketNotice> openNotice; // what the endpoint says of a failed set-up
    int opens = 0;
    int closes = 0;
    std::vector<Bytes> sent;
    std::vector<std::chrono::milliseconds> waits;
    std::deque<Reply> replies;
    // Called after every send; may queue the answers.
    std::function<void(const Bytes& sent, std::deque<Reply>& replies)> server;
};

class RecordingReporter final : public TftpReporter {
public:
    void ShowProgress(const std::string& text) override { events.push_back("progress:" + text); }
    void ShowTransferred(const std::string& text, std::int64_t bytes, std::int64_t total) override {
        counts.push_back(text);
        lastBytes = bytes;
        lastTotal = total;
    }
    void ReportFailure(const std::string& text) override { events.push_back("failure:" + text); }
    void ShowNotice(const SocketNotice& notice) override {
        events.push_back("notice:" + notice.Caption + ":" + notice.Text);
    }
    void ReportSuccess() override { events.push_back("success"); }
    bool CheckCancel() override {
        ++checks;
        return cancelWhen && cancelWhen(*this);
    }

    std::vector<std::string> events;
    std::vector<std::string> counts;
    std::int64_t lastBytes = -2;
    std::int64_t lastTotal = -2;
    int checks = 0;
    std::function<bool(const RecordingReporter&)> cancelWhen;
};

inline TftpOptions quickOptions(const std::string& name, const std::string& language = "English") {
    TftpOptions options;
    options.remoteFileName = name;
    options.language = language;
    options.pause = [](std::chrono::milliseconds) {};
    return options;
}

} // namespace qel::test
