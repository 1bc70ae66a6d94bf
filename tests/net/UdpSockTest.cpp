// The UDP endpoint on loopback: open/close, the readiness wait, name
// resolution, learning the printer's transfer port, strangers, and the
// detached ARP-cache flush.

#include "core/net/UdpSock.h"
#include "core/net/NetPlatform.h"
#include "support/FakeTftpServer.h"
#include "support/TempDir.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/wait.h>
#endif

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Sockets need the socket library started, as the program does at start-up
// (Winsock; nothing to do elsewhere).
class SocketLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(netsys::startLibrary(), netsys::StartResult::Ok); }
};
[[maybe_unused]] const auto* const kSocketLibrary =
    ::testing::AddGlobalTestEnvironment(new SocketLibrary);

int send(CUdpSock& sock, const Bytes& b) {
    return sock.Send(b.data(), static_cast<int>(b.size()));
}

TEST(CUdpSock, OpenTwiceKeepsOneSocketAndCloseReportsWhetherOneWasOpen) {
    CUdpSock sock;
    EXPECT_EQ(sock.Close(), -1);
    ASSERT_TRUE(sock.Open(69, "127.0.0.1"));
    const std::uint16_t local = sock.LocalPort();
    EXPECT_NE(local, 0);
    ASSERT_TRUE(sock.Open(69, "127.0.0.1"));
    EXPECT_EQ(sock.LocalPort(), local);
    EXPECT_EQ(sock.Close(), 0);
    EXPECT_EQ(sock.Close(), -1);
}

TEST(CUdpSock, NothingArrivingGivesZeroAfterTheWaitAndLeavesTheArea) {
    LoopbackPort peer;
    CUdpSock sock;
    sock.WaitTimeout = std::chrono::milliseconds(300);
    ASSERT_TRUE(sock.Open(peer.port(), "127.0.0.1"));
    std::uint8_t area[16];
    std::fill(std::begin(area), std::end(area), 0xAB);
    const auto start = Clock::now();
    EXPECT_EQ(sock.Receive(area, sizeof area), 0);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_TRUE(std::all_of(std::begin(area), std::end(area), [](auto b) { return b == 0xAB; }));
}

TEST(CUdpSock, PortZeroNeitherSendsNorWaits) {
    CUdpSock sock;
    ASSERT_TRUE(sock.Open(0, "127.0.0.1"));
    const Bytes b{1, 2, 3};
    EXPECT_EQ(send(sock, b), 0);
    std::uint8_t area[8];
    const auto start = Clock::now();
    EXPECT_EQ(sock.Receive(area, sizeof area), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

TEST(CUdpSock, ResolvesDottedAddressesNamesAndFailures) {
    EXPECT_EQ(CUdpSock::Resolve("192.168.1.253"), ip("192.168.1.253"));
    EXPECT_EQ(CUdpSock::Resolve("localhost"), ip("127.0.0.1"));
    EXPECT_EQ(CUdpSock::Resolve("no-such-host.invalid"), 0xFFFFFFFFu);
    EXPECT_EQ(CUdpSock::Resolve(""), 0xFFFFFFFFu);
}

TEST(CUdpSock, LearnsTheTransferPortFromThePrintersFirstAnswerOnly) {
    if (!LoopbackPort::secondAddressSeen()) {
        GTEST_SKIP() << "no second loopback address here to send from";
    }
    LoopbackPort configured; // where requests go
    LoopbackPort answering;  // the printer's transfer port
    LoopbackPort other;      // the printer's address, a third port
    LoopbackPort stranger("127.0.0.2");
    CUdpSock sock;
    sock.WaitTimeout = std::chrono::milliseconds(300);
    ASSERT_TRUE(sock.Open(configured.port(), "127.0.0.1"));
    ASSERT_EQ(send(sock, Bytes{1}), 1);
    const auto request = configured.receive(1000ms);
    ASSERT_TRUE(request);
    const std::uint32_t client = request->address;
    const std::uint16_t clientPort = request->port;

    // Before any answer, another host cannot become the peer.
    stranger.sendTo({0, 3, 0, 1, 'x'}, client, clientPort);
    answering.sendTo({0, 3, 0, 1, 'y'}, client, clientPort);
    std::uint8_t area[600];
    ASSERT_EQ(sock.Receive(area, sizeof area), 5);
    EXPECT_EQ(area[4], 'y');
    EXPECT_TRUE(sock.PeerLearnt());
    EXPECT_EQ(sock.PeerAddress.port, answering.port());
    const auto refusal = stranger.receive(1000ms);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->bytes, errorPacket(5, "Unknown transfer ID"));

    // From now on only that port of the printer counts; the rest is refused
    // and the wait goes on.
    other.sendTo({0, 4, 0, 9}, client, clientPort);
    configured.sendTo({0, 4, 0, 8}, client, clientPort);
    answering.sendTo({0, 4, 0, 1}, client, clientPort);
    ASSERT_EQ(sock.Receive(area, sizeof area), 4);
    EXPECT_EQ(area[3], 1);
    EXPECT_EQ(other.receive(1000ms)->bytes, errorPacket(5, "Unknown transfer ID"));
    EXPECT_EQ(configured.receive(1000ms)->bytes, errorPacket(5, "Unknown transfer ID"));

    // Sends go to the learnt port.
    ASSERT_EQ(send(sock, Bytes{7, 7}), 2);
    const auto sent = answering.receive(1000ms);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->bytes, (Bytes{7, 7}));
    EXPECT_FALSE(configured.receive(100ms));

    // A stranger alone does not end the wait early, nor count as a datagram.
    stranger.sendTo({0, 4, 0, 2}, client, clientPort);
    const auto start = Clock::now();
    EXPECT_EQ(sock.Receive(area, sizeof area), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));

    // Open again starts afresh at the configured port.
    ASSERT_TRUE(sock.Open(configured.port(), "127.0.0.1"));
    EXPECT_FALSE(sock.PeerLearnt());
    ASSERT_EQ(send(sock, Bytes{3}), 1);
    EXPECT_TRUE(configured.receive(1000ms));
}

TEST(CUdpSock, AStrangersErrorPacketIsIgnoredWithoutAnswer) {
    if (!LoopbackPort::secondAddressSeen()) {
        GTEST_SKIP() << "no second loopback address here to send from";
    }
    LoopbackPort configured;
    LoopbackPort answering;
    LoopbackPort stranger("127.0.0.2");
    CUdpSock sock;
    ASSERT_TRUE(sock.Open(configured.port(), "127.0.0.1"));
    ASSERT_EQ(send(sock, Bytes{1}), 1);
    const auto request = configured.receive(1000ms);
    ASSERT_TRUE(request);

    // Two endpoints that answered each other's errors would never stop.
    stranger.sendTo(errorPacket(5, "Unknown transfer ID"), request->address, request->port);
    stranger.sendTo(errorPacket(0, "x"), request->address, request->port);
    answering.sendTo({0, 3, 0, 1, 'y'}, request->address, request->port);
    std::uint8_t area[600];
    // The printer's packet is taken after the stranger's, which were queued first.
    ASSERT_EQ(sock.Receive(area, sizeof area), 5);
    EXPECT_FALSE(stranger.receive(0ms)) << "an error packet was answered";

    // Anything else from the stranger is still refused.
    stranger.sendTo({0, 3, 0, 2, 'x'}, request->address, request->port);
    answering.sendTo({0, 3, 0, 2, 'y'}, request->address, request->port);
    ASSERT_EQ(sock.Receive(area, sizeof area), 5);
    const auto refusal = stranger.receive(1000ms);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->bytes, errorPacket(5, "Unknown transfer ID"));
}

TEST(CUdpSock, UnresolvableHostSendsNowhere) {
    CUdpSock sock;
    ASSERT_TRUE(sock.Open(69, "no-such-host.invalid"));
    EXPECT_EQ(sock.PeerAddress.address, 0xFFFFFFFFu);
    EXPECT_EQ(send(sock, Bytes{1, 2}), 0); // broadcast is not allowed on this socket
}

TEST(CUdpSock, StartupNeedsNoNoticeOnThisPlatform) {
    SocketNotice failure;
    EXPECT_TRUE(CUdpSock::Startup(&failure));
    EXPECT_TRUE(failure.Text.empty());
}

#ifdef _WIN32
TEST(SpawnDetached, StartsAHiddenCommandWithoutWaitingAndFlushesArpWithArpD) {
    const auto arp = netsys::arpFlushCommand();
    ASSERT_EQ(arp.size(), 3u);
    EXPECT_TRUE(std::filesystem::path(arp[0]).is_absolute());
    EXPECT_TRUE(arp[0].ends_with("\\arp.exe")) << arp[0];
    EXPECT_EQ(arp[1], "-d");
    EXPECT_EQ(arp[2], "*");

    // cmd.exe sits beside arp.exe; an argument with spaces arrives whole.
    const std::string cmd = arp[0].substr(0, arp[0].size() - 7) + "cmd.exe";
    TempDir dir;
    const std::string marker = dir.file("ran");
    ASSERT_TRUE(netsys::spawnDetached({cmd, "/c", "echo x> " + marker}));
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(netsys::spawnDetached({"C:\\nonexistent\\command.exe"}));
}
#else
// No child of ours may be left (running or as a zombie).
bool noChildren() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(SpawnDetached, ReturnsAtOnceRunsTheCommandAndLeavesNoChild) {
    TempDir dir;
    const std::string marker = dir.file("ran");
    const auto start = Clock::now();
    // A command that outlives the call: the caller must not wait for it.
    ASSERT_TRUE(netsys::spawnDetached({"/bin/sleep", "3"}));
    ASSERT_TRUE(netsys::spawnDetached({"/usr/bin/touch", marker}));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(noChildren());
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    // A command that cannot be run is no error of the caller's, and leaves nothing behind.
    netsys::spawnDetached({"/nonexistent/command"});
    EXPECT_TRUE(noChildren());
}

TEST(SpawnDetached, ArpFlushUsesTheSystemsTool) {
    const auto command = netsys::arpFlushCommand();
    ASSERT_FALSE(command.empty());
    EXPECT_TRUE(std::filesystem::path(command.front()).is_absolute());
    if (command.front().ends_with("/ip")) {
        EXPECT_EQ(std::vector<std::string>(command.begin() + 1, command.end()),
                  (std::vector<std::string>{"neigh", "flush", "all"}));
    }
}
#endif

} // namespace
} // namespace qel::test
