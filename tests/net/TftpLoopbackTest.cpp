// The exchange on a real socket against the scripted loopback server:
// transfer ports, strangers, cancel packets, duplicate acknowledgements and
// time-outs as the network sees them.

#include "TftpTestSupport.h"
#include "core/net/UdpSock.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

using Clock = std::chrono::steady_clock;
// The client is expected to send exactly these bytes (error code 0) when a transfer is cancelled.
const Bytes kCancelPacket = errorPacket(0, "User cancelled transfer");
// The expected reply (error code 5) to a datagram from a port other than the transfer's.
const Bytes kUnknownTid = errorPacket(5, "Unknown transfer ID");

// Bundles a scripted server, the client's socket, reporter, buffer and options; tests change
// options or buffer before calling read or write. The socket is a member so that, after the call
// returns, a test can check whether the client closed it.
struct LoopbackRun {
    FakeTftpServer server;
    CUdpSock socket;
    RecordingReporter reporter;
    Bytes buffer;
    TftpOptions options = quickOptions("file.bin");

    // Each call builds a new link and client on the shared socket, aimed at the server's listen
    // port.
    TftpOutcome read() {
        SocketLink link(socket, server.port(), "127.0.0.1");
        TftpClient client(link, reporter, buffer, options);
        return client.Read();
    }
    TftpOutcome write() {
        SocketLink link(socket, server.port(), "127.0.0.1");
        TftpClient client(link, reporter, buffer, options);
        return client.Write();
    }
};

TEST(TftpLoopback, ReadsAndWritesThroughTheServersTransferPort) {
    // 1024 is two full blocks plus an empty closing block, 700 one full block and one of 188
    // bytes, 0 a single empty block.
    for (const std::size_t size : {1024u, 700u, 0u}) {
        SCOPED_TRACE(size);
        const Bytes file = patternBytes(size, 5);
        {
            LoopbackRun run;
            bool served = false;
            run.server.run([&](FakeTftpServer& s) { served = s.serveRead(file); });
            EXPECT_EQ(run.read(), TftpOutcome::Completed);
            // Joining before reading served makes the server thread's write to it visible here.
            run.server.join();
            EXPECT_TRUE(served);
            EXPECT_EQ(run.buffer, file);
            // After the request nothing more went to the configured port.
            EXPECT_FALSE(run.server.listen.receive(50ms));
        }
        {
            LoopbackRun run;
            run.buffer = file;
            Bytes written;
            bool served = false;
            run.server.run([&](FakeTftpServer& s) { served = s.serveWrite(written); });
            EXPECT_EQ(run.write(), TftpOutcome::Completed);
            run.server.join();
            EXPECT_TRUE(served);
            EXPECT_EQ(written, file);
            EXPECT_FALSE(run.server.listen.receive(50ms));
        }
    }
}

TEST(TftpLoopback, StrangersAreRefusedAndDoNotDisturbTheTransfer) {
    // The stranger sends from a second loopback address, so without one this test cannot run.
    if (!test::LoopbackPort::secondAddressSeen()) {
        GTEST_SKIP() << "no second loopback address here to send from";
    }
    LoopbackRun run;
    const Bytes block1 = patternBytes(512, 1);
    const Bytes block2 = patternBytes(10, 2);
    std::optional<LoopbackPort::Datagram> refusal, ack1, ack2;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        // A stranger answers first, with a plausible first block.
        s.replyFromStranger(dataPacket(1, Bytes(512, 0xEE)));
        // The stranger's refusal is awaited before the real block 1 goes out, so the client
        // answers the stranger before it has learnt any transfer port.
        refusal = s.stranger.receive(2s);
        s.reply(dataPacket(1, block1));
        // next waits for the client's datagram on the transfer port; here it should be the
        // acknowledgement of block 1.
        ack1 = s.next();
        s.replyFromStranger(dataPacket(2, Bytes(3, 0xEE)));
        s.replyFromListen(dataPacket(2, Bytes(3, 0xDD))); // the printer, wrong port
        s.reply(dataPacket(2, block2));
        ack2 = s.next();
    });
    EXPECT_EQ(run.read(), TftpOutcome::Completed);
    run.server.join();
    Bytes expected = block1;
    expected.insert(expected.end(), block2.begin(), block2.end());
    EXPECT_EQ(run.buffer, expected);
    ASSERT_TRUE(refusal && ack1 && ack2);
    EXPECT_EQ(refusal->bytes, kUnknownTid);
    EXPECT_EQ(ack1->bytes, ackPacket(1));
    EXPECT_EQ(ack2->bytes, ackPacket(2));
    // The copy sent from the listen port must also be refused, because after block 1 the client
    // accepts only the learnt transfer port.
    EXPECT_EQ(run.server.listen.receive(500ms)->bytes, kUnknownTid);
    // No resend was provoked: exactly two acknowledgements reached the server.
    EXPECT_FALSE(run.server.next(100ms));
}

TEST(TftpLoopback, DelayedDuplicateAcknowledgementCausesNoResend) {
    LoopbackRun run;
    // 1300 bytes make three data blocks: 512, 512 and 276 bytes.
    run.buffer = patternBytes(1300, 9);
    std::vector<Bytes> seen;
    bool quiet = false;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        s.reply(ackPacket(0));
        for (std::uint16_t block = 1; block <= 3; ++block) {
            auto data = s.next();
            if (!data) {
                return;
            }
            seen.push_back(data->bytes);
            if (block == 2) {
                s.reply(ackPacket(1));  // a late copy of the previous acknowledgement
                quiet = !s.next(600ms); // the client must not send block 2 again
            }
            s.reply(ackPacket(block));
        }
    });
    EXPECT_EQ(run.write(), TftpOutcome::Completed);
    run.server.join();
    // quiet is true only if nothing arrived in the 600 ms after the late acknowledgement.
    EXPECT_TRUE(quiet);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(isData(seen[0], 1) && isData(seen[1], 2) && isData(seen[2], 3));
}

TEST(TftpLoopback, ReadCompletesOnALinkThatDuplicatesEveryBlock) {
    LoopbackRun run;
    // 3172 bytes: six full blocks and a seventh of 100 bytes.
    const Bytes file = patternBytes(512 * 6 + 100, 4);
    bool served = false;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        for (std::uint16_t block = 1; block <= 7; ++block) {
            // For block 7, offset is 6 × 512 = 3072 and take is min(512, 100) = 100.
            const std::size_t offset = (block - 1) * std::size_t{512};
            const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
            const Bytes data = dataPacket(
                block, Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                             file.begin() + static_cast<std::ptrdiff_t>(offset + take)));
            // Block 3's acknowledgements are lost twice: it goes three times.
            for (int round = 0; round < (block == 3 ? 3 : 1); ++round) {
                s.reply(data);
                s.reply(data); // every datagram arrives twice
                // An acknowledgement for each copy, except after the last
                // block, where the client is done after the first.
                for (int copy = 0; copy < (take < 512 ? 1 : 2); ++copy) {
                    const auto ack = s.next();
                    // A missing or wrong acknowledgement ends the script early, leaving served
                    // false so the test fails.
                    if (!ack || !isAck(ack->bytes, block)) {
                        return;
                    }
                }
            }
        }
        served = true;
    });
    EXPECT_EQ(run.read(), TftpOutcome::Completed);
    run.server.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(run.buffer, file);
}

TEST(TftpLoopback, SilentServerTimesOutAfterFourRequests) {
    LoopbackRun run;
    // A short wait keeps the four tries of this time-out quick.
    run.options.wait = std::chrono::milliseconds(150);
    std::vector<Bytes> requests;
    run.server.run([&](FakeTftpServer& s) {
        // Collects requests until the listen port has been silent for 1 s; the client is expected
        // to send four identical read requests in all.
        while (auto d = s.awaitRequest(1s)) {
            requests.push_back(d->bytes);
        }
    });
    EXPECT_EQ(run.read(), TftpOutcome::TimedOut);
    run.server.join();
    EXPECT_EQ(requests, std::vector<Bytes>(4, requestPacket(1, "file.bin", "Octet")));
    EXPECT_EQ(run.reporter.events.back(), "failure:Time out. Session aborted.");
    // A timed-out session leaves the client's socket closed.
    EXPECT_FALSE(run.socket.IsOpen());
}

TEST(TftpLoopback, APrinterRepeatingItsFirstBlockForeverTimesOut) {
    // The printer sends block 1 every 50 ms whatever it is told, until the
    // client has ended (or a safety stop long after the budget).
    LoopbackRun run;
    run.options.wait = std::chrono::milliseconds(100);
    std::atomic<bool> clientDone{false};
    bool stoppedByClient = false;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        // 400 rounds of about 50 ms give the 20 s safety stop.
        for (int i = 0; i < 400; ++i) { // 20 s
            if (clientDone) {
                stoppedByClient = true;
                return;
            }
            s.reply(dataPacket(1, Bytes(512, 0x5A)));
            std::this_thread::sleep_for(50ms);
        }
    });
    EXPECT_EQ(run.read(), TftpOutcome::TimedOut);
    // Set only after the read returns, so stoppedByClient shows that the client gave up while the
    // printer was still sending.
    clientDone = true;
    run.server.join();
    EXPECT_TRUE(stoppedByClient) << "the read ended only when the printer stopped";
    // The repeated block 1 is stored once, not appended again on each copy.
    EXPECT_EQ(run.buffer, Bytes(512, 0x5A));
    EXPECT_EQ(run.reporter.events.back(), "failure:Time out. Session aborted.");
}

TEST(TftpLoopback, ASecondSessionAnsweringTheWriteRequestFailsTheTransfer) {
    // The printer got the request twice (a duplicating link): its second
    // session answers from a port of its own, here while block 2 is out and
    // after the last acknowledgement.
    for (const bool duringPause : {false, true}) {
        SCOPED_TRACE(duringPause ? "in the closing pause" : "during the transfer");
        LoopbackRun run;
        // 1300 bytes make three blocks, so block 3 is the last.
        run.buffer = patternBytes(1300, 3);
        std::optional<LoopbackPort::Datagram> refusal;
        run.server.run([&](FakeTftpServer& s) {
            if (!s.awaitRequest()) {
                return;
            }
            LoopbackPort second;
            s.reply(ackPacket(0));
            for (std::uint16_t block = 1; block <= 3; ++block) {
                if (!s.next()) {
                    return;
                }
                // false: the second session answers after block 2 arrives and before it is
                // acknowledged; true: after block 3, the last, has been acknowledged.
                if (block == (duringPause ? 3 : 2)) {
                    if (duringPause) {
                        s.reply(ackPacket(block));
                    }
                    // An acknowledgement of block 0 from a new port looks like a second session
                    // accepting the same write request.
                    second.sendTo(ackPacket(0), s.clientAddress, s.clientPort);
                    refusal = second.receive(2s);
                    if (duringPause) {
                        // In the pause case all blocks are acknowledged already, so the script has
                        // nothing more to do.
                        return;
                    }
                }
                s.reply(ackPacket(block));
            }
        });
        EXPECT_EQ(run.write(), TftpOutcome::Failed);
        run.server.join();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->bytes, kUnknownTid);
        EXPECT_EQ(run.reporter.events.back(),
                  "failure:The write request was answered twice; the printer's copy may be "
                  "damaged. Send the file again.");
        EXPECT_FALSE(run.socket.IsOpen());
    }
}

TEST(TftpLoopback, TooLongRequestSendsNothing) {
    LoopbackRun run;
    // With a 600-character name the request is too long, and the client is expected to fail
    // without sending anything.
    run.options.remoteFileName = std::string(600, 'a');
    EXPECT_EQ(run.read(), TftpOutcome::Failed);
    EXPECT_FALSE(run.server.listen.receive(200ms));
    EXPECT_FALSE(run.socket.IsOpen());
}

TEST(TftpLoopback, CancelPacketGoesToTheConfiguredPortBeforeAnyAnswer) {
    LoopbackRun run;
    // The wait is set to 300 ms.
    run.options.wait = std::chrono::milliseconds(300);
    std::atomic<bool> requested{false};
    std::vector<Bytes> atListen;
    run.server.run([&](FakeTftpServer& s) {
        if (auto r = s.awaitRequest()) {
            atListen.push_back(r->bytes);
            requested = true;
            // Any datagram that reaches the listen port after the request is recorded; the test
            // expects it to be the cancel packet.
            if (auto c = s.listen.receive(3s)) {
                atListen.push_back(c->bytes);
            }
        }
    });
    // The reporter cancels once the server has seen the request; no answer has given the client a
    // transfer port yet.
    run.reporter.cancelWhen = [&](const RecordingReporter&) { return requested.load(); };
    EXPECT_EQ(run.read(), TftpOutcome::Cancelled);
    run.server.join();
    ASSERT_EQ(atListen.size(), 2u);
    EXPECT_EQ(atListen[1], kCancelPacket);
    EXPECT_FALSE(run.socket.IsOpen());
}

TEST(TftpLoopback, CancelPacketGoesToTheLearntTransferPort) {
    LoopbackRun run;
    // 5000 bytes make ten blocks, so cancelling after the first leaves the transfer unfinished.
    run.buffer = patternBytes(5000);
    std::atomic<bool> oneBlockAcked{false};
    std::optional<LoopbackPort::Datagram> cancel;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        s.reply(ackPacket(0));
        if (s.next()) {
            s.reply(ackPacket(1));
            oneBlockAcked = true;
        }
        // Whatever comes now must end with the cancel packet.
        while (auto d = s.next(3s)) {
            cancel = d;
            if (d->bytes[1] == 5) {
                break;
            }
        }
    });
    // Cancels once the reporter has seen at least 512 bytes, one full block.
    run.reporter.cancelWhen = [&](const RecordingReporter& r) { return r.lastBytes >= 512; };
    EXPECT_EQ(run.write(), TftpOutcome::Cancelled);
    run.server.join();
    EXPECT_TRUE(oneBlockAcked);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->bytes, kCancelPacket);
    // The cancel went only to the transfer port, never to the listen port.
    EXPECT_FALSE(run.server.listen.receive(50ms));
}

} // namespace
} // namespace qel::test
