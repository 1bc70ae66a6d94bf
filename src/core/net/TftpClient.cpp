/*
 * Runs one TFTP read or write with a printer as a state machine over an abstract link, sink and
 * reporter; SocketLink adapts a CUdpSock to the link and VectorSink collects received bytes in a
 * vector. run resets the per-transfer fields, opens the link and loops: each state method returns
 * the next state, and end closes the link and reports the outcome. sendArea_ and packetLength_
 * hold the last packet built, which is what goes out again on every retry. block_, blocksDone_,
 * retries_ and progressDeadline_ carry progress across states. Writes need the constructor that
 * takes a byte buffer.
 */
#include "core/net/TftpClient.h"

#include "core/common/Language.h"
#include "core/net/UdpSock.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>

namespace qel {

namespace {

// Messages come in Japanese and English pairs; text() picks one by options_.language and fill()
// puts a value in place of %d or %s.
constexpr const char* kSettingUpJa = "ソケットを設定しています";
constexpr const char* kSettingUpEn = "The socket is set up.";
constexpr const char* kSetupFailedJa = "ソケットの設定を失敗しました";
constexpr const char* kSetupFailedEn = "A setup of a socket went wrong.";
constexpr const char* kReadStartJa = "ファイル取得を開始します";
constexpr const char* kReadStartEn = "A file receive is started.";
constexpr const char* kWriteStartJa = "ファイル転送を開始します";
constexpr const char* kWriteStartEn = "A file transfer is started.";
constexpr const char* kReceivedJa = " 受信バイト数：%d byte";
constexpr const char* kReceivedEn = " Total receive bytes：%d bytes";
constexpr const char* kSentJa = " 転送バイト数：%d バイト";
constexpr const char* kSentEn = " Total transmission bytes：%d bytes";
constexpr const char* kErrorJa = "エラーを受信しました：%s";
constexpr const char* kErrorEn = "Error received：%s";
constexpr const char* kReadFailedJa =
    "パケットの取得に失敗しました\nIPアドレスの設定を確認して下さい";
constexpr const char* kWriteFailedJa =
    "パケットの転送に失敗しました\nIPアドレスの設定を確認して下さい";
constexpr const char* kFailedEn = "Transfer failed.";
constexpr const char* kTimeOutJa = "タイムアウトしました\nLANケーブルの接続状況を確認して下さい";
constexpr const char* kTimeOutEn = "Time out. Session aborted.";
constexpr const char* kTooLargeJa = "ファイルが上限の %d バイトを超えるため、受信を中止しました";
constexpr const char* kTooLargeEn =
    "The file is larger than the limit of %d bytes; the receive was stopped.";
constexpr const char* kAnsweredTwiceJa =
    "書き込み要求に二つの応答がありました。プリンタのファイルは壊れている可能性があります。"
    "もう一度送信して下さい";
constexpr const char* kAnsweredTwiceEn =
    "The write request was answered twice; the printer's copy may be damaged. Send the file "
    "again.";

// What the printer is told when a read is stopped on our side (RFC 1350
// error 3), and when its second answer ends a write.
constexpr std::uint16_t kAllocationExceeded = 3;
constexpr const char* kTooLargeText = "File too large";
constexpr const char* kNoSpaceText = "Disk full or allocation exceeded";
constexpr const char* kAnsweredTwiceText = "Write request answered twice";

// Replaces only the first occurrence and always two characters, so placeholders must be two long;
// a pattern without one comes back unchanged. With "1024", " Total receive bytes：%d bytes" becomes
// " Total receive bytes：1024 bytes".
std::string fill(const std::string& pattern, const char* placeholder, const std::string& value) {
    std::string out = pattern;
    const auto at = out.find(placeholder);
    if (at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

} // namespace

// --- link over the UDP endpoint ---------------------------------------------

bool SocketLink::Open() {
    return socket_.Open(port_, host_);
}

// An empty notice text from the socket means there is nothing to show.
std::optional<SocketNotice> SocketLink::OpenFailure() const {
    if (socket_.LastNotice.Text.empty()) {
        return std::nullopt;
    }
    return socket_.LastNotice;
}

int SocketLink::Send(const std::uint8_t* data, std::size_t length) {
    return socket_.Send(data, static_cast<int>(length));
}

TftpLink::Got SocketLink::Receive(std::uint8_t* area, std::size_t capacity,
                                  std::chrono::milliseconds wait, std::size_t& length) {
    int n = 0;
    const CUdpSock::Got got = socket_.ReceiveWithin(area, static_cast<int>(capacity), wait, n);
    // A zero or negative count leaves length at 0.
    length = n > 0 ? static_cast<std::size_t>(n) : 0;
    switch (got) {
    case CUdpSock::Got::Datagram:
        return Got::Datagram;
    case CUdpSock::Got::Nothing:
        return Got::Nothing;
    case CUdpSock::Got::Interrupted:
        return Got::Interrupted;
    // A datagram from another port belongs to another TFTP transfer, so it is passed up as
    // OtherSession.
    case CUdpSock::Got::OtherPort:
        return Got::OtherSession;
    case CUdpSock::Got::Failed:
        break;
    }
    return Got::Failed;
}

void SocketLink::Close() {
    socket_.Close();
}

// Allocation failures become false, so awaitingData can tell the printer and stop instead of
// letting the exception leave the transfer.
bool VectorSink::Append(const std::uint8_t* data, std::size_t length) {
    try {
        bytes_.insert(bytes_.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// --- the exchange --------------------------------------------------------------

TftpClient::TftpClient(TftpLink& link, TftpReporter& reporter, std::vector<std::uint8_t>& buffer,
                       TftpOptions options)
    : link_(link), reporter_(reporter), buffer_(&buffer),
      ownSink_(std::make_unique<VectorSink>(buffer)), sink_(*ownSink_),
      options_(std::move(options)) {}

// With an outside sink buffer_ stays null, so this client can only read; run refuses a write.
TftpClient::TftpClient(TftpLink& link, TftpReporter& reporter, TftpSink& sink, TftpOptions options)
    : link_(link), reporter_(reporter), buffer_(nullptr), sink_(sink),
      options_(std::move(options)) {}

TftpOutcome TftpClient::Read() {
    return run(false);
}
TftpOutcome TftpClient::Write() {
    return run(true);
}

std::string TftpClient::text(const char* ja, const char* en) const {
    return pickText(options_.language, ja, en);
}

// A clock set in the options, when present, drives every deadline in place of the steady clock.
TftpClient::Clock::time_point TftpClient::now() const {
    return options_.now ? options_.now() : Clock::now();
}

// Every per-transfer field is reset first, so one client can run several transfers in turn.
TftpOutcome TftpClient::run(bool write) {
    write_ = write;
    block_ = 0;
    ackedBlock_ = 0;
    requestSent_ = false;
    sendOffset_ = 0;
    finalEmptyPending_ = true;
    moreToCome_ = true;
    ackedBytes_ = 0;
    receivedBytes_ = 0;
    total_ = 0;
    retries_ = 0;
    blocksDone_ = 0;
    failureText_.clear();

    reporter_.ShowProgress(text(kSettingUpJa, kSettingUpEn));
    if (write_ && buffer_ == nullptr) {
        // A client made for reads has nothing to send.
        reporter_.ReportFailure(text(kWriteFailedJa, kFailedEn));
        return TftpOutcome::Failed;
    }
    if (!link_.Open()) {
        // The link's own notice, if any, is shown before the general setup failure.
        if (const auto notice = link_.OpenFailure()) {
            reporter_.ShowNotice(*notice);
        }
        reporter_.ReportFailure(text(kSetupFailedJa, kSetupFailedEn));
        return TftpOutcome::Failed;
    }
    // Silence and answers that bring nothing new share one budget: as long
    // as the retries last.
    progressDeadline_ = now() + options_.wait * (options_.retryBudget + 1);
    if (write_) {
        // The size is fixed here and nextBlock cuts blocks from buffer_ up to it, so the buffer
        // must not change during the transfer.
        totalLength_ = buffer_->size();
        reporter_.ShowProgress(text(kWriteStartJa, kWriteStartEn));
    } else {
        reporter_.ShowProgress(text(kReadStartJa, kReadStartEn));
    }

    State state = State::Requesting;
    for (;;) {
        switch (state) {
        case State::Requesting:
            state = requesting();
            break;
        case State::Sending:
            state = sending();
            break;
        case State::AwaitingData:
            state = awaitingData();
            break;
        case State::Acknowledging:
            state = acknowledging();
            break;
        case State::AwaitingAck:
            state = awaitingAck();
            break;
        case State::NextBlock:
            state = nextBlock();
            break;
        case State::Finished:
        case State::Failed:
        case State::TimedOut:
        case State::Cancelled:
            return end(state);
        }
        // The user may cancel between any two steps.
        if (state != State::Cancelled && reporter_.CheckCancel()) {
            // A cancel also overrides a terminal state just returned: a step that reached Finished
            // still ends as Cancelled.
            state = State::Cancelled;
        }
    }
}

TftpOutcome TftpClient::end(State state) {
    switch (state) {
    case State::Finished:
        if (write_) {
            // A write ends with a pause spent listening; a second answer to the write request
            // heard then fails the transfer.
            if (!listenThroughPause()) {
                link_.Close();
                reporter_.ReportFailure(text(kAnsweredTwiceJa, kAnsweredTwiceEn));
                return TftpOutcome::Failed;
            }
        } else if (options_.pause) {
            // A read just pauses, through the injected pause when set, before closing.
            options_.pause(options_.finishPause);
        } else {
            std::this_thread::sleep_for(options_.finishPause);
        }
        link_.Close();
        reporter_.ReportSuccess();
        return TftpOutcome::Completed;
    case State::TimedOut:
        link_.Close();
        reporter_.ReportFailure(text(kTimeOutJa, kTimeOutEn));
        return TftpOutcome::TimedOut;
    case State::Cancelled:
        // Error code 0 with the cancel text tells the printer the session is over; no failure is
        // reported.
        sendError(0, tftp::kCancelText);
        link_.Close();
        return TftpOutcome::Cancelled;
    default:
        link_.Close();
        // A message set by a specific failure wins over the generic one.
        reporter_.ReportFailure(failureText_.empty()
                                    ? text(write_ ? kWriteFailedJa : kReadFailedJa, kFailedEn)
                                    : failureText_);
        return TftpOutcome::Failed;
    }
}

TftpClient::State TftpClient::requesting() {
    const auto opcode = write_ ? tftp::kWriteRequest : tftp::kReadRequest;
    packetLength_ =
        tftp::buildRequest(sendArea_, opcode, options_.remoteFileName, options_.modeText);
    if (packetLength_ == 0) {
        return State::Failed; // too long for one packet: nothing goes out
    }
    // requestSent_ marks the outgoing packet as the write request, so its acknowledgement adds no
    // bytes; a read's request just waits for block 1.
    if (write_) {
        sendOffset_ = 0;
        requestSent_ = true;
    }
    return State::Sending;
}

TftpClient::State TftpClient::sending() {
    // A failed send ends the transfer at once and uses no retry.
    if (link_.Send(sendArea_, packetLength_) < 0) {
        return State::Failed;
    }
    if (write_) {
        return State::AwaitingAck;
    }
    // After acknowledging the short last block, a read finishes without waiting for anything.
    return moreToCome_ ? State::AwaitingData : State::Finished;
}

std::optional<TftpClient::State> TftpClient::awaitPacket(tftp::Packet& packet) {
    switch (await(packet)) {
    case Heard::Nothing:
        return retryOrTimeOut();
    case Heard::Failed:
        return State::Failed;
    case Heard::Cancelled:
        return State::Cancelled;
    case Heard::Stalled:
        return State::TimedOut;
    case Heard::AnsweredTwice:
        // The printer may be writing the file twice over: neither copy can
        // be trusted, so this session ends too.
        sendError(0, kAnsweredTwiceText);
        failureText_ = text(kAnsweredTwiceJa, kAnsweredTwiceEn);
        return State::Failed;
    case Heard::Packet:
        break;
    }
    if (packet.kind == tftp::Packet::Kind::Error) {
        return errorReceived(packet);
    }
    // Nothing returned means a packet arrived that is not an error, and the caller must judge it.
    return std::nullopt;
}

TftpClient::State TftpClient::awaitingData() {
    tftp::Packet packet;
    if (const auto next = awaitPacket(packet)) {
        return *next;
    }
    // blocksDone_ > 0 keeps a block 0 arriving before any data from counting as a repeat; it falls
    // to the retry below.
    if (packet.kind == tftp::Packet::Kind::Data && blocksDone_ > 0 && packet.block == block_) {
        // The block again: the printer missed our acknowledgement, which goes
        // again. The printer is answering, so no retry is used up.
        return State::Sending;
    }
    if (packet.kind != tftp::Packet::Kind::Data ||
        packet.block != static_cast<std::uint16_t>(block_ + 1)) {
        // Not part of this transfer: the last packet goes again.
        return retryOrTimeOut();
    }
    // A limit of 0 means none, and the sum is taken in 64 bits: with a 1000-byte limit, 512 bytes
    // received and a 512-byte block, 1024 > 1000 stops the read.
    if (options_.maxReceiveBytes > 0 &&
        static_cast<std::uint64_t>(total_) + packet.payloadLength > options_.maxReceiveBytes) {
        sendError(kAllocationExceeded, kTooLargeText);
        failureText_ =
            fill(text(kTooLargeJa, kTooLargeEn), "%d", std::to_string(options_.maxReceiveBytes));
        return State::Failed;
    }
    if (!sink_.Append(packet.payload, packet.payloadLength)) {
        sendError(kAllocationExceeded, kNoSpaceText);
        failureText_ = sink_.Failure();
        return State::Failed;
    }
    block_ = packet.block;
    ++blocksDone_;
    // Progress pushes the stall deadline a full budget ahead again.
    progressDeadline_ = now() + options_.wait * (options_.retryBudget + 1);
    receivedBytes_ = static_cast<std::int64_t>(packet.payloadLength);
    // Only a block shorter than 512 bytes ends the file; a full one means at least one more
    // follows, possibly empty.
    if (packet.payloadLength < tftp::kBlockSize) {
        moreToCome_ = false;
    }
    total_ += receivedBytes_;
    // A read passes -1 as the total; a write passes the buffer size.
    reporter_.ShowTransferred(fill(text(kReceivedJa, kReceivedEn), "%d", std::to_string(total_)),
                              total_, -1);
    retries_ = 0;
    return State::Acknowledging;
}

TftpClient::State TftpClient::acknowledging() {
    // The acknowledgement stays in sendArea_, so a repeated block resends it through Sending
    // without rebuilding it.
    packetLength_ = tftp::buildAck(sendArea_, block_);
    return State::Sending;
}

TftpClient::State TftpClient::awaitingAck() {
    tftp::Packet packet;
    if (const auto next = awaitPacket(packet)) {
        return *next;
    }
    // Anything but an acknowledgement uses a retry and resends the last packet.
    if (packet.kind != tftp::Packet::Kind::Ack) {
        return retryOrTimeOut();
    }
    ackedBlock_ = packet.block;
    if (ackedBlock_ == static_cast<std::uint16_t>(block_ + 1)) {
        return State::Sending; // ahead: the current block goes again, no retry counted
    }
    // Any other block number, neither current nor one ahead, uses a retry.
    if (ackedBlock_ != block_) {
        return retryOrTimeOut();
    }
    ++blocksDone_;
    progressDeadline_ = now() + options_.wait * (options_.retryBudget + 1);
    // A data packet's payload is its length less the 4-byte header of opcode and block; the
    // request's acknowledgement adds 0.
    ackedBytes_ = requestSent_ ? 0 : static_cast<std::int64_t>(packetLength_) - 4;
    total_ += ackedBytes_;
    reporter_.ShowTransferred(fill(text(kSentJa, kSentEn), "%d", std::to_string(total_)), total_,
                              static_cast<std::int64_t>(totalLength_));
    retries_ = 0;
    return State::NextBlock;
}

TftpClient::State TftpClient::nextBlock() {
    const std::size_t left = totalLength_ - sendOffset_;
    if (left > 0) {
        // 1300 bytes go as 512, 512 and 276 with no empty block after; 1024 bytes go as 512, 512
        // and then an empty third block.
        const std::size_t take = std::min(left, tftp::kBlockSize);
        ++block_;
        packetLength_ = tftp::buildData(sendArea_, block_, buffer_->data() + sendOffset_, take);
        sendOffset_ += take;
        requestSent_ = false;
        return State::Sending;
    }
    if (finalEmptyPending_ && totalLength_ % tftp::kBlockSize == 0) {
        // A size that is a multiple of 512 (0 included) ends with an empty block.
        finalEmptyPending_ = false;
        ++block_;
        packetLength_ = tftp::buildData(sendArea_, block_, nullptr, 0);
        requestSent_ = false;
        return State::Sending;
    }
    return State::Finished;
}

// The printer's text is converted from CP932 and its control characters replaced before it is
// shown.
TftpClient::State TftpClient::errorReceived(const tftp::Packet& packet) {
    // The printer's own words, with nothing in them that could drive a
    // terminal or break a line.
    reporter_.ReportFailure(fill(text(kErrorJa, kErrorEn), "%s",
                                 text::ReplaceControls(text::displayFromCp932(packet.errorText))));
    return State::Failed;
}

// Silence, or an answer that does not fit: the last packet goes out again
// while the budget lasts, then the transfer times out.
TftpClient::State TftpClient::retryOrTimeOut() {
    // retries_ is reset on every accepted block, so the budget applies per block, while
    // progressDeadline_ caps the total time without progress.
    if (retries_ < options_.retryBudget) {
        ++retries_;
        return State::Sending;
    }
    return State::TimedOut;
}

// One wait of at most options_.wait for the printer's next packet, cut
// short when the transfer has gone without progress for too long. A late
// copy of a packet already handled (a duplicating link, an answer to a
// packet sent twice) does not end the wait: resending on an old
// acknowledgement would double every later block, and neither uses up a
// retry.
TftpClient::Heard TftpClient::await(tftp::Packet& packet) {
    // This wait's own end; progressDeadline_ may cut it shorter.
    const auto waitEnd = now() + options_.wait;
    for (;;) {
        const auto at = now();
        // The stall deadline is checked first, so a transfer out of progress time ends as Stalled
        // rather than Nothing.
        if (at >= progressDeadline_) {
            return Heard::Stalled;
        }
        if (at >= waitEnd) {
            return Heard::Nothing;
        }
        // Rounded up so a fraction of a millisecond is not asked for as 0.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(std::min(waitEnd, progressDeadline_) - at);
        std::size_t length = 0;
        switch (link_.Receive(receiveArea_, sizeof receiveArea_, left, length)) {
        case TftpLink::Got::Nothing:
            return Heard::Nothing;
        case TftpLink::Got::Failed:
            return Heard::Failed;
        case TftpLink::Got::Interrupted:
            // An interrupt ends the wait only if the user cancelled; otherwise the wait continues
            // toward the same waitEnd.
            if (reporter_.CheckCancel()) {
                return Heard::Cancelled;
            }
            continue;
        case TftpLink::Got::OtherSession:
            if (isSecondAnswer(length)) {
                return Heard::AnsweredTwice;
            }
            continue; // refused by the link; the wait goes on
        case TftpLink::Got::Datagram:
            break;
        }
        packet = tftp::parse(receiveArea_, length);
        // A stale packet is dropped and the wait resumes with its original end.
        if (isStale(packet)) {
            continue;
        }
        return Heard::Packet;
    }
}

// Parses what another port sent; for a write, an acknowledgement of block 0 from there means a
// second server answered the write request.
bool TftpClient::isSecondAnswer(std::size_t length) const {
    const tftp::Packet other = tftp::parse(receiveArea_, length);
    return write_ && other.kind == tftp::Packet::Kind::Ack && other.block == 0;
}

// Returns false only when a second answer arrives within finishPause; silence, a failed receive or
// reaching the deadline all return true.
bool TftpClient::listenThroughPause() {
    const auto deadline = now() + options_.finishPause;
    for (;;) {
        const auto at = now();
        if (at >= deadline) {
            return true;
        }
        std::size_t length = 0;
        switch (link_.Receive(receiveArea_, sizeof receiveArea_,
                              std::chrono::ceil<std::chrono::milliseconds>(deadline - at),
                              length)) {
        case TftpLink::Got::Nothing:
        case TftpLink::Got::Failed:
            return true;
        case TftpLink::Got::OtherSession:
            if (isSecondAnswer(length)) {
                return false;
            }
            break;
        case TftpLink::Got::Interrupted:
        case TftpLink::Got::Datagram:
            break; // the file is there; a late copy of our session's answer
        }
    }
}

bool TftpClient::isStale(const tftp::Packet& packet) const {
    // How far behind the current block; block numbers wrap at 65536, so
    // only the last half of the number range can be behind.
    const auto behind = static_cast<std::uint16_t>(block_ - packet.block);
    // window is the number of blocks done, capped at 32767. A write counts the request's
    // acknowledgement, so acknowledgements up to window back are stale; a read's first block is 1,
    // so data must be less than window back, leaving block 0 to the retry path.
    const std::uint32_t window = std::min<std::uint32_t>(blocksDone_, 0x7FFF);
    if (write_) {
        return packet.kind == tftp::Packet::Kind::Ack && behind >= 1 && behind <= window;
    }
    return packet.kind == tftp::Packet::Kind::Data && behind >= 1 && behind < window;
}

void TftpClient::sendError(std::uint16_t code, const std::string& message) {
    // Built on the stack and sent once; the send result is not checked.
    std::uint8_t packet[tftp::kAreaSize];
    const std::size_t n = tftp::buildError(packet, code, message);
    link_.Send(packet, n);
}

} // namespace qel
