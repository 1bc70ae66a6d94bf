#pragma once
// CUdpSock: the one IPv4 UDP endpoint towards the printer. A socket bound to
// a port the system picks, aimed at the configured printer, with a 2-second
// wait for incoming datagrams.
//
// The printer answers a request from a transfer port of its own. Before that
// first answer any datagram from the printer's address is taken as it,
// whatever its port: another session or program on the printer, or a
// datagram forged with the printer's address, can still become the peer.
// The first answer teaches the port, and from then on only datagrams from
// exactly that address and port are taken. Anything else is answered with
// TFTP error 5 ("Unknown transfer ID") and otherwise ignored (an error packet
// is ignored without an answer); one from the printer's address on another
// port is still shown to the caller (a second answer to the same request
// says that the printer runs the request twice). This keeps a mistaken or
// late sender out of a transfer once it runs; UDP carries no proof of the
// sender, so it is no defence against a host that forges the printer's
// address and port.

#include "core/net/NetPlatform.h"
#include "core/net/TftpPacket.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qel {

// A failure of the socket library or of a socket's set-up, as the user is
// told of it: an information box with this text and caption (Japanese in
// every language). The endpoint shows nothing itself; its caller does.
struct SocketNotice {
    std::string Text;
    std::string Caption;
};

class CUdpSock {
public:
    CUdpSock() = default;
    ~CUdpSock();
    CUdpSock(const CUdpSock&) = delete;
    CUdpSock& operator=(const CUdpSock&) = delete;

    // Starts the platform's socket library, once per process, before any Open.
    // False with what to tell the user in `failure`.
    static bool Startup(SocketNotice* failure = nullptr);

    // Stores the peer, forgets any learnt transfer port and creates the
    // socket unless one is open. True when a socket is ready.
    bool Open(std::uint16_t port, const std::string& hostText);
    bool CreateSocket();

    // Dotted address, else the first IPv4 address of the name, else
    // 255.255.255.255. Network byte order; never shows anything.
    static std::uint32_t Resolve(const std::string& hostText);
    // The same, but a name server that does not answer cannot hold up a
    // cancel: the look-up runs on a thread of its own and `cancelled` is
    // asked every `poll` while it lasts; nothing when it answered yes (the
    // look-up is abandoned and ends on its own).
    static std::optional<std::uint32_t>
    ResolveCancellable(const std::string& hostText, const std::function<bool()>& cancelled,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(50));

    // Sends one datagram to the peer: bytes sent, 0 when nothing went out
    // (no socket, PeerPort 0 or a send error).
    int Send(const std::uint8_t* data, int length);

    // One datagram from the peer into `area`, waiting at most WaitTimeout.
    // Bytes received, 0 when nothing arrived in time, negative on an error.
    int Receive(std::uint8_t* area, int capacity);

    enum class Got { Datagram, Nothing, Interrupted, Failed, OtherPort };
    // Like Receive with a wait of its own; Interrupted when a signal cut the
    // wait short (the caller decides whether to wait on); OtherPort with the
    // datagram in `area` when the printer's address sent it from another
    // port than the learnt one (it has been refused; the wait is over).
    Got ReceiveWithin(std::uint8_t* area, int capacity, std::chrono::milliseconds wait,
                      int& length);

    // The platform's close result, or -1 when no socket was open.
    int Close();

    [[nodiscard]] bool IsOpen() const { return socket_ != netsys::kInvalidHandle; }
    [[nodiscard]] std::uint16_t LocalPort() const;
    // True once the printer has answered and its transfer port is known.
    [[nodiscard]] bool PeerLearnt() const { return peerLearnt_; }

    // Starts the flush of the PC's ARP cache as a detached process and
    // returns at once; the outcome is ignored.
    static void FlushArpCache();

    std::uint16_t PeerPort = 0;
    std::string HostText;
    netsys::Endpoint PeerAddress;
    // The last set-up failure of Open or CreateSocket, for the caller to show.
    SocketNotice LastNotice;
    std::string MessageText; // its text (UTF-8)
    int LastResult = 0;
    std::chrono::milliseconds WaitTimeout{2000};

private:
    void notice(const char* text, const char* caption);
    bool accepts(const netsys::Endpoint& from) const;
    void answerStranger(const netsys::Endpoint& to);

    netsys::Handle socket_ = netsys::kInvalidHandle;
    std::uint32_t printerAddress_ = netsys::kNoAddress;
    bool peerLearnt_ = false;
};

} // namespace qel
