#pragma once
// The TFTP client exchange (RFC 1350) between the PC and the printer: one
// read or write transfer, lock-step, 512-byte blocks, a retry budget of three
// with 2-second waits, no options. The network and the user are reached
// through two small interfaces, so the exchange runs the same in the
// program's transfer thread, in the command-line tool and in tests.
//
// Every transfer ends: silence uses up the retry budget, and a printer that
// keeps answering without progress (the same block again and again,
// acknowledgements that run ahead) times out once no new block has arrived
// (read) or been acknowledged (write) for as long as that budget lasts,
// four waits.

#include "core/net/TftpPacket.h"
#include "core/net/UdpSock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class CUdpSock;

// What the exchange needs of the network.
class TftpLink {
public:
    // OtherSession: a datagram from the printer's address but from another
    // port than the transfer's (the endpoint has refused it); `length` and
    // the area hold it, so the exchange can tell a second answer to its
    // request.
    enum class Got { Datagram, Nothing, Interrupted, Failed, OtherSession };

    virtual ~TftpLink() = default;
    // Sets up the endpoint towards the configured printer. False on failure,
    // with what the user is told of it in OpenFailure() where the endpoint
    // says more than the exchange's own failure text.
    virtual bool Open() = 0;
    [[nodiscard]] virtual std::optional<SocketNotice> OpenFailure() const { return std::nullopt; }
    // Sends one datagram to the printer (its transfer port once known).
    // Negative only on a failure the exchange must end on.
    virtual int Send(const std::uint8_t* data, std::size_t length) = 0;
    // Waits at most `wait` for one datagram from the printer.
    virtual Got Receive(std::uint8_t* area, std::size_t capacity, std::chrono::milliseconds wait,
                        std::size_t& length) = 0;
    virtual void Close() = 0;
};

// The link over a CUdpSock towards a port and host.
class SocketLink final : public TftpLink {
public:
    SocketLink(CUdpSock& socket, std::uint16_t port, std::string hostText)
        : socket_(socket), port_(port), host_(std::move(hostText)) {}
    bool Open() override;
    [[nodiscard]] std::optional<SocketNotice> OpenFailure() const override;
    int Send(const std::uint8_t* data, std::size_t length) override;
    Got Receive(std::uint8_t* area, std::size_t capacity, std::chrono::milliseconds wait,
                std::size_t& length) override;
    void Close() override;

private:
    CUdpSock& socket_;
    std::uint16_t port_;
    std::string host_;
};

// What the exchange tells the user, and how it learns of a cancel. Texts are
// UTF-8 display texts in the transfer's language.
class TftpReporter {
public:
    virtual ~TftpReporter() = default;
    virtual void ShowProgress(const std::string& text) = 0;
    // The running byte count after each block: `text` shows `bytes`; `total`
    // is the size being written, or -1 in a read.
    virtual void ShowTransferred(const std::string& text, std::int64_t bytes,
                                 std::int64_t total) = 0;
    virtual void ReportFailure(const std::string& text) = 0;
    // The endpoint's own set-up failure (an information box), told before the
    // exchange's failure text.
    virtual void ShowNotice(const SocketNotice& notice) { (void)notice; }
    virtual void ReportSuccess() = 0;
    // Asked between the steps of the exchange; true ends the transfer with
    // the cancel packet.
    virtual bool CheckCancel() = 0;
};

// Where the bytes of a read go, block by block as they arrive.
class TftpSink {
public:
    virtual ~TftpSink() = default;
    // Takes the next bytes of the file. False when they cannot be kept; the
    // transfer then fails with Failure() as its text (the generic text when
    // empty).
    virtual bool Append(const std::uint8_t* data, std::size_t length) = 0;
    [[nodiscard]] virtual std::string Failure() const { return {}; }
};

// A sink that appends to a byte vector.
class VectorSink final : public TftpSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool Append(const std::uint8_t* data, std::size_t length) override;

private:
    std::vector<std::uint8_t>& bytes_;
};

enum class TftpOutcome { Completed, Failed, TimedOut, Cancelled };

struct TftpOptions {
    std::string remoteFileName; // bytes as they go on the wire
    std::string modeText = "Octet";
    std::string language; // "Japanese", "English"; anything else reads as Japanese
    std::chrono::milliseconds wait{2000};
    int retryBudget = 3;
    std::chrono::milliseconds finishPause{200};
    // How the pause before a read's success is taken; a plain sleep when
    // empty. A write listens through its pause instead, for a second answer
    // to its request.
    std::function<void(std::chrono::milliseconds)> pause;
    // A read that would pass this many bytes is stopped: the printer gets an
    // error packet and the transfer fails. 0: no limit.
    std::uint64_t maxReceiveBytes = 0;
    // The clock the waits and the progress limit run on; the steady clock
    // when empty.
    std::function<std::chrono::steady_clock::time_point()> now;
};

// The receive limits: the program's own receives (the window and the
// editor), and qeltool's get and fleet get unless --max-size says otherwise.
inline constexpr std::uint64_t kWindowReceiveLimit = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kToolReceiveLimit = std::uint64_t{64} << 20;

class TftpClient {
public:
    TftpClient(TftpLink& link, TftpReporter& reporter, std::vector<std::uint8_t>& buffer,
               TftpOptions options);
    // A client for reads only, whose bytes go to `sink` as they arrive.
    TftpClient(TftpLink& link, TftpReporter& reporter, TftpSink& sink, TftpOptions options);

    // Fetches the remote file, appending it to the buffer (or the sink).
    TftpOutcome Read();
    // Sends the whole buffer as the remote file.
    TftpOutcome Write();

private:
    enum class State {
        Requesting,
        Sending,
        AwaitingData,
        Acknowledging,
        AwaitingAck,
        NextBlock,
        Finished,
        Failed,
        TimedOut,
        Cancelled,
    };
    enum class Heard { Packet, Nothing, Failed, Cancelled, Stalled, AnsweredTwice };
    using Clock = std::chrono::steady_clock;

    TftpOutcome run(bool write);
    TftpOutcome end(State state);

    State requesting();
    State sending();
    State awaitingData();
    State acknowledging();
    State awaitingAck();
    State nextBlock();

    State retryOrTimeOut();
    Heard await(tftp::Packet& packet);
    // Waits for the printer's next packet. The state to go to when the wait
    // brought none to handle (silence, failure, cancel, an error packet);
    // nothing when `packet` holds a packet for the caller.
    std::optional<State> awaitPacket(tftp::Packet& packet);
    State errorReceived(const tftp::Packet& packet);
    // A write's pause before success, listening for a second answer to the
    // request; false when one came.
    bool listenThroughPause();
    void sendError(std::uint16_t code, const std::string& text);
    [[nodiscard]] Clock::time_point now() const;
    // A second session of the printer answered the request (write only).
    [[nodiscard]] bool isSecondAnswer(std::size_t length) const;
    // A late copy of a packet already handled: a data block older than the
    // last one received, an acknowledgement of a block already acknowledged.
    [[nodiscard]] bool isStale(const tftp::Packet& packet) const;
    [[nodiscard]] std::string text(const char* ja, const char* en) const;

    TftpLink& link_;
    TftpReporter& reporter_;
    std::vector<std::uint8_t>* buffer_; // what a write sends; null for a sink's client
    std::unique_ptr<VectorSink> ownSink_;
    TftpSink& sink_;
    TftpOptions options_;

    std::uint8_t sendArea_[tftp::kAreaSize] = {};
    std::uint8_t receiveArea_[tftp::kAreaSize] = {};
    std::size_t packetLength_ = 0;
    bool write_ = false;
    std::uint16_t block_ = 0;
    std::uint16_t ackedBlock_ = 0;
    bool requestSent_ = false;
    std::size_t totalLength_ = 0;
    std::size_t sendOffset_ = 0;
    bool finalEmptyPending_ = true;
    bool moreToCome_ = true;
    std::int64_t ackedBytes_ = 0;
    std::int64_t receivedBytes_ = 0;
    std::int64_t total_ = 0;
    int retries_ = 0;
    // Blocks received (read) or acknowledgements taken, the request's
    // included (write), so far.
    std::uint32_t blocksDone_ = 0;
    // The transfer times out at this moment unless it makes progress first.
    Clock::time_point progressDeadline_{};
    // Reported instead of the generic failure text when set.
    std::string failureText_;
};

} // namespace qel
