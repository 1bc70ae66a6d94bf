/*
 * Implements the printer endpoint over the netsys layer. Startup runs once, then Open stores the
 * peer and creates the socket or re-aims an open one, and Send and Receive exchange datagrams with
 * it before Close releases the handle. Every receive filters its sender through accepts: before
 * the first accepted datagram it keys on the printer's address, and afterwards on the exact learnt
 * endpoint. Senders that fail the filter are answered with error 5. Set-up failures are only
 * recorded, in LastNotice and MessageText, for the caller to show.
 */
#include "core/net/UdpSock.h"


#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace qel {

namespace {
// These boxes exist in Japanese only.
constexpr const char* kStartupFailed = "WinSockの初期化失敗\n";
constexpr const char* kCleanupFailed = "atexit(WSACleanup)失敗\n";
constexpr const char* kStartupCaption = "ソケットの初期化";
constexpr const char* kCreateFailed = "ソケットの作成に失敗しました\n";
constexpr const char* kCreateCaption = "ソケット作成";
constexpr const char* kBindFailed = "受信ポート番号が指定できませんでした\n";
constexpr const char* kBindCaption = "受信ポート指定";
} // namespace

CUdpSock::~CUdpSock() {
    // Callers close after every transfer; this only keeps a forgotten
    // socket from leaking.
    Close();
}

bool CUdpSock::Startup(SocketNotice* failure) {
    const auto fail = [failure](const char* text) {
        if (failure != nullptr) {
            *failure = {text, kStartupCaption};
        }
        return false;
    };
    switch (netsys::startLibrary()) {
    case netsys::StartResult::Ok:
        return true;
    case netsys::StartResult::LibraryFailed:
        return fail(kStartupFailed);
    case netsys::StartResult::CleanupRegistrationFailed:
        return fail(kCleanupFailed);
    }
    // Reached only by a StartResult outside the named cases, which is reported as a failed library
    // start.
    return fail(kStartupFailed);
}

bool CUdpSock::Open(std::uint16_t port, const std::string& hostText) {
    PeerPort = port;
    HostText = hostText;
    // Forgetting the learnt port makes the next transfer learn its own. Otherwise a socket kept
    // open would accept only the previous transfer's port.
    peerLearnt_ = false;
    return CreateSocket();
}

bool CUdpSock::CreateSocket() {
    if (IsOpen()) {
        // The peer may have changed with Open: aim at it again.
        printerAddress_ = Resolve(HostText);
        PeerAddress = {printerAddress_, PeerPort};
        return true;
    }
    socket_ = netsys::openUdpSocket();
    if (socket_ == netsys::kInvalidHandle) {
        notice(kCreateFailed, kCreateCaption);
        return false;
    }
    printerAddress_ = Resolve(HostText);
    PeerAddress = {printerAddress_, PeerPort};
    if (!netsys::bindAnyPort(socket_)) {
        notice(kBindFailed, kBindCaption);
        // Closing resets the handle, so IsOpen is false and the next CreateSocket starts from
        // scratch.
        Close();
        return false;
    }
    // Only the non-blocking socket and the readiness wait matter.
    netsys::makeNonBlocking(socket_);
    return true;
}

std::uint32_t CUdpSock::Resolve(const std::string& hostText) {
    return netsys::resolveIpv4(hostText);
}

std::optional<std::uint32_t> CUdpSock::ResolveCancellable(const std::string& hostText,
                                                          const std::function<bool()>& cancelled,
                                                          std::chrono::milliseconds poll) {
    struct Lookup {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::uint32_t address = netsys::kNoAddress;
    };
    // The detached thread holds its own reference. After a cancel the abandoned look-up still
    // writes into live memory.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, hostText] {
            const std::uint32_t address = netsys::resolveIpv4(hostText);
            const std::lock_guard<std::mutex> hold(lookup->lock);
            lookup->address = address;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, the look-up blocks here and cancel is not asked.
        return netsys::resolveIpv4(hostText); // no thread to be had: wait for it here
    }
    std::unique_lock<std::mutex> hold(lookup->lock);
    // The predicate form returns false only when a poll interval passed unfinished. The lock is
    // dropped while `cancelled` runs so the look-up thread is not held up.
    while (!lookup->done.wait_for(hold, poll, [&] { return lookup->finished; })) {
        hold.unlock();
        const bool stop = cancelled && cancelled();
        hold.lock();
        // A look-up that finished during the cancel check still returns its address.
        if (stop && !lookup->finished) {
            return std::nullopt;
        }
    }
    return lookup->address;
}

int CUdpSock::Send(const std::uint8_t* data, int length) {
    if (!IsOpen() || PeerPort == 0 || length < 0) {
        return 0;
    }
    const int sent = netsys::sendTo(socket_, data, static_cast<std::size_t>(length), PeerAddress);
    // A negative send result is stored and returned as 0, so callers see 0 for any send that
    // failed.
    LastResult = sent < 0 ? 0 : sent;
    return LastResult;
}

int CUdpSock::Receive(std::uint8_t* area, int capacity) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so retries after Interrupted or OtherPort get only what is left.
    // With a 2000 ms wait and a refusal at 1500 ms, the next wait is about 500 ms. Rounding up
    // avoids zero-length busy waits.
    const auto deadline = Clock::now() + WaitTimeout;
    int length = 0;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        switch (
            ReceiveWithin(area, capacity, std::max(left, std::chrono::milliseconds(0)), length)) {
        case Got::Datagram:
            return length;
        case Got::Nothing:
            return 0;
        case Got::Interrupted:
        case Got::OtherPort:
            continue; // no datagram of the transfer; the caller asked for the full wait
        case Got::Failed:
            // This is -1 from a failed wait, or the negative receive result.
            return LastResult;
        }
    }
}

CUdpSock::Got CUdpSock::ReceiveWithin(std::uint8_t* area, int capacity,
                                      std::chrono::milliseconds wait, int& length) {
    length = 0;
    if (!IsOpen() || PeerPort == 0 || capacity <= 0) {
        LastResult = 0;
        return Got::Nothing;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        switch (netsys::waitReadable(socket_, std::max(left, std::chrono::milliseconds(0)))) {
        case netsys::WaitResult::TimedOut:
            LastResult = 0;
            return Got::Nothing;
        case netsys::WaitResult::Interrupted:
            LastResult = 0;
            return Got::Interrupted;
        case netsys::WaitResult::Failed:
            LastResult = -1;
            return Got::Failed;
        case netsys::WaitResult::Readable:
            break;
        }
        // Zeroing the whole area each time keeps bytes of an earlier, longer datagram from showing
        // past the new one.
        std::memset(area, 0, static_cast<std::size_t>(capacity));
        netsys::Endpoint from;
        const int n = netsys::receiveFrom(socket_, area, static_cast<std::size_t>(capacity), from);
        // Readiness was reported but no datagram was there, so the wait resumes with the time
        // left.
        if (n == netsys::kWouldBlock) {
            continue;
        }
        if (n < 0) {
            LastResult = n;
            return Got::Failed;
        }
        if (!accepts(from)) {
            // An error packet is never answered (RFC 1350): two endpoints
            // refusing each other's refusals would never stop.
            if (!(n >= 2 && area[0] == 0 && area[1] == tftp::kError)) {
                answerStranger(from);
            }
            // This is reported only once a port is learnt. Before that, any port of the printer's
            // address is accepted anyway.
            if (peerLearnt_ && from.address == PeerAddress.address) {
                LastResult = n;
                length = n;
                return Got::OtherPort;
            }
            // A stream of strangers cannot stretch the wait past its deadline.
            if (Clock::now() >= deadline) {
                LastResult = 0;
                return Got::Nothing;
            }
            continue;
        }
        // The first answer from the printer teaches its transfer port.
        PeerAddress = from;
        peerLearnt_ = true;
        LastResult = n;
        length = n;
        return Got::Datagram;
    }
}

bool CUdpSock::accepts(const netsys::Endpoint& from) const {
    if (peerLearnt_) {
        return from == PeerAddress;
    }
    return from.address == printerAddress_;
}

void CUdpSock::answerStranger(const netsys::Endpoint& to) {
    std::uint8_t packet[tftp::kAreaSize];
    const std::size_t n =
        tftp::buildError(packet, tftp::kUnknownTransferId, tftp::kUnknownTransferIdText);
    // The send result is ignored, so a failed refusal changes nothing.
    netsys::sendTo(socket_, packet, n, to);
}

int CUdpSock::Close() {
    if (!IsOpen()) {
        // A second Close does nothing and returns -1.
        return -1;
    }
    const int result = netsys::closeSocket(socket_);
    socket_ = netsys::kInvalidHandle;
    return result;
}

std::uint16_t CUdpSock::LocalPort() const {
    return IsOpen() ? netsys::localPort(socket_) : 0;
}

void CUdpSock::FlushArpCache() {
    const auto command = netsys::arpFlushCommand();
    // An empty command, where the platform offers none, spawns nothing.
    if (!command.empty()) {
        netsys::spawnDetached(command);
    }
}

void CUdpSock::notice(const char* text, const char* caption) {
    // The text is kept twice: alone in MessageText and with its caption in LastNotice.
    MessageText = text;
    LastNotice = {text, caption};
}

} // namespace qel
