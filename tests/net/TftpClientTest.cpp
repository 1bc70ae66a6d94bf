// The exchange over a scripted link: packets, end rules, retries, time-outs,
// cancel and the texts the user sees, without any network.

#include "TftpTestSupport.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

// The packet is 28 bytes: a 4-byte header, the 23-character text and its terminating zero, which
// is the size the cancel test checks.
const Bytes kCancelPacket = errorPacket(0, "User cancelled transfer");

// A well-behaved server model for writes: acknowledges every request and
// data packet it is sent, keeping the payload.
auto ackingServer(Bytes& received) {
    // Holds received by reference, so the buffer must outlive the link the lambda is installed on.
    return [&received](const Bytes& sent, std::deque<ScriptedLink::Reply>& replies) {
        // Opcode 2 in the second byte is a write request, and it is answered with an
        // acknowledgement of block 0.
        if (sent.size() >= 2 && sent[1] == 2) {
            replies.push_back({TftpLink::Got::Datagram, ackPacket(0)});
        } else if (sent.size() >= 4 && sent[1] == 3) {
            // The payload starts after the 4-byte header of opcode and block number.
            received.insert(received.end(), sent.begin() + 4, sent.end());
            // Acknowledges the block number read big-endian from bytes 2 and 3; for example, bytes
            // 0x01 0x00 give block 256.
            replies.push_back({TftpLink::Got::Datagram,
                               ackPacket(static_cast<std::uint16_t>((sent[2] << 8) | sent[3]))});
        }
    };
}

// Lists the payload length of each data packet (opcode 3) in the order it was sent, skipping
// requests and error packets.
std::vector<std::size_t> dataSizes(const std::vector<Bytes>& sent) {
    std::vector<std::size_t> sizes;
    for (const auto& p : sent) {
        if (p.size() >= 4 && p[1] == 3) {
            sizes.push_back(p.size() - 4);
        }
    }
    return sizes;
}

TEST(TftpClient, ReadsUntilAShortBlockAndReportsRunningTotals) {
    struct Case {
        std::size_t size;
        std::vector<std::string> counts;
    };
    const Case cases[] = {
        {1024,
         {" Total receive bytes：512 bytes", " Total receive bytes：1024 bytes",
          " Total receive bytes：1024 bytes"}},
        {700, {" Total receive bytes：512 bytes", " Total receive bytes：700 bytes"}},
        {0, {" Total receive bytes：0 bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes file = patternBytes(c.size);
        ScriptedLink link;
        // Queues full blocks until one is shorter than 512 bytes. A 1024-byte file therefore gets
        // three packets (512, 512 and an empty one), and an empty file gets a single empty block.
        for (std::size_t offset = 0, block = 1;; offset += 512, ++block) {
            const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
            link.queue(
                dataPacket(static_cast<std::uint16_t>(block),
                           Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                 file.begin() + static_cast<std::ptrdiff_t>(offset + take))));
            if (take < 512) {
                break;
            }
        }
        RecordingReporter reporter;
        Bytes buffer;
        int pauses = 0;
        TftpOptions options = quickOptions("*.prm");
        // The test expects exactly one pause of 200 ms in each read.
        options.pause = [&](std::chrono::milliseconds ms) {
            EXPECT_EQ(ms.count(), 200);
            ++pauses;
        };
        TftpClient client(link, reporter, buffer, options);
        EXPECT_EQ(client.Read(), TftpOutcome::Completed);
        EXPECT_EQ(buffer, file);
        EXPECT_EQ(reporter.counts, c.counts);
        EXPECT_EQ(pauses, 1);
        ASSERT_FALSE(link.sent.empty());
        EXPECT_EQ(link.sent.front(), requestPacket(1, "*.prm", "Octet"));
        // One data block more than size / 512: 1024 gives 3, 700 gives 2 and 0 gives 1. The client
        // sends the request plus one acknowledgement for each block.
        const std::size_t blocks = c.size / 512 + 1;
        ASSERT_EQ(link.sent.size(), blocks + 1);
        EXPECT_EQ(link.sent.back(), ackPacket(static_cast<std::uint16_t>(blocks)));
        EXPECT_EQ(link.closes, 1);
        EXPECT_EQ(reporter.events,
                  (std::vector<std::string>{"progress:The socket is set up.",
                                            "progress:A file receive is started.", "success"}));
    }
}

TEST(TftpClient, WritesInBlocksEndingWithAnEmptyOneOnAMultipleOf512) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> blocks;
    };
    // An empty final block appears only when the size is a non-zero multiple of 512; size 0 sends
    // a single empty block.
    const Case cases[] = {
        {0, {0}},        {1, {1}},           {511, {511}},
        {512, {512, 0}}, {1000, {512, 488}}, {1024, {512, 512, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes file = patternBytes(c.size, 7);
        Bytes received;
        ScriptedLink link;
        link.server = ackingServer(received);
        RecordingReporter reporter;
        TftpClient client(link, reporter, file, quickOptions("engine.jfl"));
        EXPECT_EQ(client.Write(), TftpOutcome::Completed);
        EXPECT_EQ(received, file);
        EXPECT_EQ(link.sent.front(), requestPacket(2, "engine.jfl", "Octet"));
        EXPECT_EQ(dataSizes(link.sent), c.blocks);
        EXPECT_EQ(reporter.lastBytes, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(reporter.lastTotal, static_cast<std::int64_t>(c.size));
        if (c.size == 0) {
            // The request's acknowledgement and the empty block's both show 0.
            EXPECT_EQ(reporter.counts,
                      (std::vector<std::string>{" Total transmission bytes：0 bytes",
                                                " Total transmission bytes：0 bytes"}));
        }
    }
}

TEST(TftpClient, BlockNumbersWrapBeyond65535Blocks) {
    // 65536 full blocks plus 300 bytes make 65537 blocks, so the block number has to wrap past
    // 65535.
    Bytes file = patternBytes(65536 * 512 + 300, 3);
    Bytes received;
    received.reserve(file.size());
    ScriptedLink link;
    link.server = ackingServer(received);
    RecordingReporter reporter;
    TftpClient writer(link, reporter, file, quickOptions("big"));
    ASSERT_EQ(writer.Write(), TftpOutcome::Completed);
    // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure does not print two 32 MiB
    // buffers.
    EXPECT_TRUE(received == file);
    // 65537 modulo 65536 is 1, so the last short block carries block number 1.
    EXPECT_TRUE(isData(link.sent.back(), 1)); // block 65537 travels as 1

    // Reading the same back: block 65536 arrives as 0.
    ScriptedLink readLink;
    std::size_t delivered = 0;
    bool done = false;
    // Answers every packet the client sends (the request, then each acknowledgement) with the next
    // block, and falls silent after the short block.
    readLink.server = [&](const Bytes&, std::deque<ScriptedLink::Reply>& replies) {
        if (done) {
            return;
        }
        const std::size_t offset = delivered * 512;
        const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
        replies.push_back(
            {TftpLink::Got::Datagram,
             dataPacket(static_cast<std::uint16_t>(delivered + 1),
                        Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                              file.begin() + static_cast<std::ptrdiff_t>(offset + take)))});
        // The uint16_t cast makes block 65536 travel as 0, which is the case the reader must
        // accept as the next block.
        ++delivered;
        done = take < 512;
    };
    Bytes readBack;
    TftpClient reader(readLink, reporter, readBack, quickOptions("big"));
    ASSERT_EQ(reader.Read(), TftpOutcome::Completed);
    EXPECT_TRUE(readBack == file);
}

TEST(TftpClient, SilenceResendsThreeTimesThenTimesOut) {
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write);
        ScriptedLink link;
        RecordingReporter reporter;
        Bytes buffer = write ? patternBytes(10) : Bytes{};
        TftpClient client(link, reporter, buffer, quickOptions("x"));
        EXPECT_EQ(write ? client.Write() : client.Read(), TftpOutcome::TimedOut);
        // Four packets: the request plus three resends, each sent after a wait in silence.
        ASSERT_EQ(link.sent.size(), 4u);
        for (const auto& p : link.sent) {
            EXPECT_EQ(p, requestPacket(write ? 2 : 1, "x", "Octet"));
        }
        // Every wait is the 2 s that quickOptions is expected to give.
        EXPECT_EQ(link.waits, std::vector<std::chrono::milliseconds>(4, std::chrono::seconds(2)));
        EXPECT_EQ(reporter.events.back(), "failure:Time out. Session aborted.");
        EXPECT_EQ(link.closes, 1);
    }
}

TEST(TftpClient, RepeatedDataBlockIsAcknowledgedAgainWithoutUsingARetry) {
    ScriptedLink link;
    const Bytes block1 = patternBytes(512, 1);
    const Bytes block2 = patternBytes(512, 2);
    const Bytes block3 = patternBytes(20, 3);
    // Block 1 reaches the client five times (this copy, three in the loop and one after it), and
    // three silences fall among these copies.
    link.queue(dataPacket(1, block1));
    // Copies of block 1 between silences: more waits than the budget, but
    // only three end in silence.
    for (int i = 0; i < 3; ++i) {
        link.queue(dataPacket(1, block1)); // our acknowledgement was lost
        link.queueSilence();
    }
    link.queue(dataPacket(1, block1));
    link.queue(dataPacket(2, block2));
    // This copy of block 1 arrives after block 2 and gets no acknowledgement; the expected list
    // below has no entry for it.
    link.queue(dataPacket(1, block1)); // a late copy of an older block: ignored
    link.queue(dataPacket(3, block3));
    RecordingReporter reporter;
    Bytes buffer;
    TftpClient client(link, reporter, buffer, quickOptions("p"));
    EXPECT_EQ(client.Read(), TftpOutcome::Completed);
    Bytes expected = block1;
    expected.insert(expected.end(), block2.begin(), block2.end());
    expected.insert(expected.end(), block3.begin(), block3.end());
    EXPECT_EQ(buffer, expected);
    std::vector<Bytes> acks{requestPacket(1, "p", "Octet")};
    // Eight acknowledgements of block 1: five for the copies of block 1 and three resends after
    // the silences.
    acks.insert(acks.end(), 8, ackPacket(1)); // first, 4 copies, 3 silences
    acks.push_back(ackPacket(2));
    acks.push_back(ackPacket(3));
    EXPECT_EQ(link.sent, acks);

    // Silence alone still ends it: three resends, then the time-out.
    ScriptedLink stuck;
    stuck.queue(dataPacket(1, block1));
    stuck.queue(dataPacket(1, block1));
    Bytes stuckBuffer;
    RecordingReporter stuckReporter;
    TftpClient stuckClient(stuck, stuckReporter, stuckBuffer, quickOptions("p"));
    EXPECT_EQ(stuckClient.Read(), TftpOutcome::TimedOut);
    EXPECT_EQ(stuckBuffer, block1);
    // The stuck exchange gets no data after the repeated block 1, so the three resends use up the
    // budget and the read times out with only block 1 kept.
    EXPECT_EQ(stuck.sent.size(), 6u); // request, ack, ack again, three resends
}

TEST(TftpClient, AcknowledgementAheadResendsTheBlockWithoutCountingARetry) {
    ScriptedLink link;
    Bytes file = patternBytes(100);
    link.queue(ackPacket(0));
    // Six acknowledgements of block 2 while only block 1 is out; each one makes the client resend
    // block 1.
    for (int i = 0; i < 6; ++i) { // more than the retry budget
        link.queue(ackPacket(2));
    }
    link.queue(ackPacket(1));
    RecordingReporter reporter;
    TftpClient client(link, reporter, file, quickOptions("f"));
    EXPECT_EQ(client.Write(), TftpOutcome::Completed);
    // The request, the first send of block 1 and six resends. Because none of them counts as a
    // retry, the final acknowledgement of block 1 still completes the write.
    ASSERT_EQ(link.sent.size(), 8u); // request + block 1 seven times
    for (std::size_t i = 1; i < link.sent.size(); ++i) {
        EXPECT_EQ(link.sent[i], dataPacket(1, file));
    }
}

TEST(TftpClient, DuplicateAckOfThePreviousBlockIsIgnoredForTheRestOfTheWait) {
    ScriptedLink link;
    Bytes file = patternBytes(1000);
    link.queue(ackPacket(0));
    link.queue(ackPacket(1));
    // The duplicate of block 1 arrives while block 2 (488 bytes) is out; it is ignored and causes
    // no resend.
    link.queue(ackPacket(1)); // late duplicate while block 2 is out
    link.queue(ackPacket(2));
    RecordingReporter reporter;
    TftpClient client(link, reporter, file, quickOptions("f"));
    EXPECT_EQ(client.Write(), TftpOutcome::Completed);
    EXPECT_EQ(dataSizes(link.sent), (std::vector<std::size_t>{512, 488}));
    // The wait after the duplicate goes on with what was left of its 2 s
    // (the fifth wait is the pause before success).
    ASSERT_EQ(link.waits.size(), 5u);
    EXPECT_LE(link.waits[3], std::chrono::seconds(2));

    // Only duplicates of the previous block: the wait times out and the
    // block goes again, once per time-out.
    ScriptedLink stale;
    stale.queue(ackPacket(0));
    stale.queue(ackPacket(1));
    stale.queue(ackPacket(1));
    stale.queue(ackPacket(1));
    RecordingReporter staleReporter;
    TftpClient staleClient(stale, staleReporter, file, quickOptions("f"));
    EXPECT_EQ(staleClient.Write(), TftpOutcome::TimedOut);
    // Block 2 is sent once, ignored duplicates follow, and then three time-outs each resend it,
    // giving four 488-byte sends in all.
    EXPECT_EQ(dataSizes(stale.sent), (std::vector<std::size_t>{512, 488, 488, 488, 488}));
}

TEST(TftpClient, AcknowledgementsOfOlderBlocksUseNoRetry) {
    ScriptedLink link;
    Bytes file = patternBytes(1500);
    link.queue(ackPacket(0));
    link.queue(ackPacket(1));
    link.queue(ackPacket(2));
    for (int i = 0; i < 5; ++i) { // a duplicating link delivers old copies late
        // Queues acknowledgements 0, 1, 2, 0 and 1 while block 3 is out; all of them are older
        // than block 3.
        link.queue(ackPacket(static_cast<std::uint16_t>(i % 3)));
    }
    link.queue(ackPacket(3));
    RecordingReporter reporter;
    TftpClient client(link, reporter, file, quickOptions("f"));
    EXPECT_EQ(client.Write(), TftpOutcome::Completed);
    // 1500 bytes are sent as 512, 512 and 476. The old acknowledgements trigger no resend, and
    // acknowledgement 3 completes the write.
    EXPECT_EQ(dataSizes(link.sent), (std::vector<std::size_t>{512, 512, 476}));
}

TEST(TftpClient, APrinterThatMakesNoProgressTimesOutAfterTheRetryBudget) {
    // Each printer answers every wait after half a second, forever (until a
    // safety stop far beyond the budget): the exchange must end on its own.
    struct Case {
        const char* name;
        bool write;
        // The printer's answer to the packet the client just sent.
        std::function<Bytes(const Bytes& sent)> answer;
        std::vector<std::string> progressTexts; // before the stall
    };
    const Case cases[] = {
        {"read: the first block again and again",
         false,
         [](const Bytes&) { return dataPacket(1, Bytes(512, 0x11)); },
         {" Total receive bytes：512 bytes"}},
        {"write: acknowledgements that run ahead",
         true,
         [](const Bytes& sent) { return sent[1] == 2 ? ackPacket(0) : ackPacket(2); },
         {" Total transmission bytes：0 bytes"}},
        {"write: stale acknowledgements",
         true,
         [](const Bytes&) { return ackPacket(0); },
         {" Total transmission bytes：0 bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake clock moves by each reply's delay, so the elapsed time checked below is
        // simulated time, not real time.
        FakeClock clock;
        const auto start = clock.at;
        ScriptedLink link;
        link.clock = &clock;
        std::size_t answers = 0;
        link.server = [&](const Bytes& sent, std::deque<ScriptedLink::Reply>& replies) {
            // Only one reply is queued at a time, and 10000 answers is the safety stop that ends
            // the loop if the client never gives up.
            if (replies.empty() && answers < 10000) {
                // Each answer arrives 500 ms into the wait, so the client's wait never expires on
                // its own; only a budget counted from the last progress can end the exchange.
                replies.push_back({TftpLink::Got::Datagram, c.answer(sent), 500ms});
                ++answers;
            }
        };
        RecordingReporter reporter;
        Bytes buffer = c.write ? patternBytes(2000) : Bytes{};
        TftpOptions options = quickOptions("stuck");
        options.now = clock.function();
        TftpClient client(link, reporter, buffer, options);
        EXPECT_EQ(c.write ? client.Write() : client.Read(), TftpOutcome::TimedOut);
        EXPECT_LT(answers, 10000u) << "ended only when the printer stopped";
        // The budget runs from the last progress: four waits of 2 s.
        EXPECT_LE(clock.at - start, 8500ms);
        EXPECT_GE(clock.at - start, 8000ms);
        // The progress text shows only the one step made before the stall; the answers that follow
        // it report nothing.
        EXPECT_EQ(reporter.counts, c.progressTexts);
        EXPECT_EQ(reporter.events.back(), "failure:Time out. Session aborted.");
        EXPECT_EQ(link.closes, 1);
    }

    // Progress renews the budget: a slow printer that brings a new block
    // every 1.9 s is never cut off, however long the file.
    FakeClock clock;
    ScriptedLink slow;
    slow.clock = &clock;
    const Bytes file = patternBytes(512 * 10 + 7, 4);
    // offset <= size queues the final short block; here 5127 bytes give ten full blocks and one of
    // 7 bytes.
    for (std::size_t offset = 0, block = 1; offset <= file.size(); offset += 512, ++block) {
        const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
        slow.queue(dataPacket(static_cast<std::uint16_t>(block),
                              Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                    file.begin() + static_cast<std::ptrdiff_t>(offset + take))),
                   1900ms);
    }
    RecordingReporter reporter;
    Bytes buffer;
    TftpOptions options = quickOptions("slow");
    options.now = clock.function();
    TftpClient client(slow, reporter, buffer, options);
    EXPECT_EQ(client.Read(), TftpOutcome::Completed);
    EXPECT_EQ(buffer, file);
}

TEST(TftpClient, AReceiveStopsAtItsLimitWithAnErrorPacket) {
    struct Case {
        std::size_t size;
        std::uint64_t limit;
        TftpOutcome outcome;
    };
    // For 2048 bytes with a limit of 1024, the third block would bring the total to 1536, so the
    // read fails before the empty fourth block arrives. A limit of 0 means no limit.
    const Case cases[] = {
        {1000, 1000, TftpOutcome::Completed}, // exactly the limit
        {1001, 1000, TftpOutcome::Failed},    // the last, short block passes it
        {2048, 1024, TftpOutcome::Failed},    // the final empty block would not, the third does
        {5000, 0, TftpOutcome::Completed},    // no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes file = patternBytes(c.size, 9);
        ScriptedLink link;
        // The <= bound queues a trailing empty block when the size is a multiple of 512 (2048
        // gives five packets); 1000 and 1001 give only two.
        for (std::size_t offset = 0, block = 1; offset <= file.size(); offset += 512, ++block) {
            const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
            link.queue(
                dataPacket(static_cast<std::uint16_t>(block),
                           Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                 file.begin() + static_cast<std::ptrdiff_t>(offset + take))));
        }
        RecordingReporter reporter;
        Bytes buffer;
        TftpOptions options = quickOptions("big.prm");
        options.maxReceiveBytes = c.limit;
        TftpClient client(link, reporter, buffer, options);
        EXPECT_EQ(client.Read(), c.outcome);
        if (c.outcome == TftpOutcome::Completed) {
            EXPECT_EQ(buffer, file);
            continue;
        }
        // The buffer never holds the block that would pass the limit.
        EXPECT_LE(buffer.size(), c.limit);
        // The server is sent error code 3 with its text, so it stops sending.
        EXPECT_EQ(link.sent.back(), errorPacket(3, "File too large"));
        EXPECT_EQ(reporter.events.back(), "failure:The file is larger than the limit of " +
                                              std::to_string(c.limit) +
                                              " bytes; the receive was stopped.");
        // The limit produces exactly one failure report, with no second generic failure after it.
        EXPECT_EQ(std::count_if(reporter.events.begin(), reporter.events.end(),
                                [](const std::string& e) { return e.rfind("failure:", 0) == 0; }),
                  1);
    }
}

// A sink that keeps what it is given and refuses past a point, as a full
// disk does.
class RefusingSink final : public TftpSink {
public:
    bool Append(const std::uint8_t* data, std::size_t length) override {
        // Refuses the whole block once it would pass room and keeps no part of it, so kept always
        // ends on a block boundary.
        if (kept.size() + length > room) {
            return false;
        }
        kept.insert(kept.end(), data, data + length);
        return true;
    }
    [[nodiscard]] std::string Failure() const override { return "out.prm: No space left"; }
    std::size_t room = 0;
    Bytes kept;
};

TEST(TftpClient, ASinkTakesTheBlocksAsTheyArriveAndMayStopTheRead) {
    const Bytes file = patternBytes(1500, 2);
    // With room 5000, all 1500 bytes fit. With room 1024, the two full blocks fit and the third
    // (476 bytes) is refused, since 1024 + 476 > 1024.
    for (const std::size_t room : {std::size_t{5000}, std::size_t{1024}}) {
        SCOPED_TRACE(room);
        ScriptedLink link;
        for (std::uint16_t block = 1; block <= 3; ++block) {
            const std::size_t offset = (block - 1) * 512u;
            const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
            link.queue(dataPacket(
                block, Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                             file.begin() + static_cast<std::ptrdiff_t>(offset + take))));
        }
        RefusingSink sink;
        sink.room = room;
        RecordingReporter reporter;
        TftpClient client(link, reporter, sink, quickOptions("p"));
        if (room > file.size()) {
            EXPECT_EQ(client.Read(), TftpOutcome::Completed);
            EXPECT_EQ(sink.kept, file);
        } else {
            EXPECT_EQ(client.Read(), TftpOutcome::Failed);
            EXPECT_EQ(sink.kept, Bytes(file.begin(), file.begin() + 1024));
            // A refused block makes the client send error code 3 with the disk-full text, and the
            // sink's Failure text becomes the report.
            EXPECT_EQ(link.sent.back(), errorPacket(3, "Disk full or allocation exceeded"));
            EXPECT_EQ(reporter.events.back(), "failure:out.prm: No space left");
        }
    }
    // Such a client has nothing to send.
    ScriptedLink link;
    RefusingSink sink;
    RecordingReporter reporter;
    TftpClient client(link, reporter, sink, quickOptions("p"));
    // A client built on a sink fails a write at once, and no packet reaches the link.
    EXPECT_EQ(client.Write(), TftpOutcome::Failed);
    EXPECT_TRUE(link.sent.empty());
}

TEST(TftpClient, AWriteRequestAnsweredTwiceFailsAndSaysToSendAgain) {
    // The second session's acknowledgement of the request comes while the
    // blocks go out, or in the pause before success; a late acknowledgement
    // of our own session, or a second session's data in a read, changes
    // nothing.
    struct Case {
        const char* name;
        bool write;
        // Counts the calls to the server lambda. For a 700-byte write, 2 means after block 1 was
        // acknowledged and 3 means after the final block's acknowledgement.
        std::size_t afterAcks; // when the other session answers
        Bytes other;
        TftpOutcome outcome;
    };
    const Case cases[] = {
        {"during the transfer", true, 2, ackPacket(0), TftpOutcome::Failed},
        {"in the closing pause", true, 3, ackPacket(0), TftpOutcome::Failed},
        {"another packet from another port", true, 2, ackPacket(1), TftpOutcome::Completed},
        {"a read answered twice", false, 1, dataPacket(1, Bytes(10, 1)), TftpOutcome::Completed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.write ? patternBytes(700) : Bytes{};
        Bytes received;
        ScriptedLink link;
        std::size_t answers = 0;
        link.server = [&](const Bytes& sent, std::deque<ScriptedLink::Reply>& replies) {
            if (c.write) {
                ackingServer(received)(sent, replies);
            } else if (sent[1] == 1) {
                replies.push_back({TftpLink::Got::Datagram, dataPacket(1, Bytes(10, 2))});
            }
            if (++answers == c.afterAcks) {
                replies.push_back({TftpLink::Got::OtherSession, c.other});
            }
        };
        RecordingReporter reporter;
        TftpClient client(link, reporter, file, quickOptions("f"));
        EXPECT_EQ(c.write ? client.Write() : client.Read(), c.outcome);
        if (c.outcome == TftpOutcome::Completed) {
            EXPECT_EQ(reporter.events.back(), "success");
            continue;
        }
        EXPECT_EQ(reporter.events.back(),
                  "failure:The write request was answered twice; the printer's copy may be "
                  "damaged. Send the file again.");
        EXPECT_EQ(link.closes, 1);
        // Only a cut during the transfer sends an error packet; in the closing pause the data has
        // already gone out, and only the failure is reported.
        if (c.afterAcks == 2) {
            // Cut short: the session the transfer runs in is told why.
            EXPECT_EQ(link.sent.back(), errorPacket(0, "Write request answered twice"));
        }
    }
}

TEST(TftpClient, ThePrintersErrorTextIsShownConvertedAndWithoutControls) {
    struct Case {
        const char* name;
        std::string sent; // the error packet's text bytes
        std::string shown;
    };
    const Case cases[] = {
        {"cp932", "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x88\xEA\x94\x74", "ディスクが一杯"},
        {"escape sequences",
         "\x1b]0;owned\x07"
         "Disk\r\nfull\x1b[2J\tx",
         "?]0;owned?Disk??full?[2J?x"},
        {"DEL",
         "a\x7f"
         "b",
         "a?b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        link.queue(errorPacket(0, c.sent));
        RecordingReporter reporter;
        Bytes buffer;
        TftpClient client(link, reporter, buffer, quickOptions("f"));
        EXPECT_EQ(client.Read(), TftpOutcome::Failed);
        ASSERT_GE(reporter.events.size(), 2u);
        // The second-to-last event, because a generic transfer failure follows the printer's
        // error, as the next test shows.
        EXPECT_EQ(reporter.events[reporter.events.size() - 2],
                  "failure:Error received：" + c.shown);
    }
}

TEST(TftpClient, ErrorPacketGivesTwoReports) {
    struct Case {
        bool write;
        std::string language;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {false, "English", {"failure:Error received：File not found", "failure:Transfer failed."}},
        {true, "English", {"failure:Error received：File not found", "failure:Transfer failed."}},
        {false,
         "Japanese",
         {"failure:エラーを受信しました：File not found",
          "failure:パケットの取得に失敗しました\nIPアドレスの設定を確認して下さい"}},
        {true,
         "Japanese",
         {"failure:エラーを受信しました：File not found",
          "failure:パケットの転送に失敗しました\nIPアドレスの設定を確認して下さい"}},
        // An unknown language reads as Japanese.
        {true,
         "Klingon",
         {"failure:エラーを受信しました：File not found",
          "failure:パケットの転送に失敗しました\nIPアドレスの設定を確認して下さい"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language + (c.write ? " write" : " read"));
        ScriptedLink link;
        link.queue(errorPacket(1, "File not found"));
        RecordingReporter reporter;
        Bytes buffer = c.write ? patternBytes(5) : Bytes{};
        TftpClient client(link, reporter, buffer, quickOptions("f", c.language));
        EXPECT_EQ(c.write ? client.Write() : client.Read(), TftpOutcome::Failed);
        ASSERT_GE(reporter.events.size(), 2u);
        // The last two events must be the received error followed by the language's generic
        // failure text.
        EXPECT_EQ(std::vector<std::string>(reporter.events.end() - 2, reporter.events.end()),
                  c.failures);
        EXPECT_EQ(link.closes, 1);
    }
}

// A read request is 2 opcode bytes, the name, a zero, "Octet" and a zero, which is name + 9 bytes.
// 507 + 9 = 516 fits, and 508 does not.
TEST(TftpClient, TooLongRequestFailsWithoutTraffic) {
    // name + mode + 4 bytes must fit 516.
    for (const std::size_t nameLength : {507u, 508u}) {
        SCOPED_TRACE(nameLength);
        ScriptedLink link;
        RecordingReporter reporter;
        Bytes buffer;
        TftpClient client(link, reporter, buffer, quickOptions(std::string(nameLength, 'n')));
        const TftpOutcome outcome = client.Read();
        if (nameLength == 507) {
            // The 507-byte name is sent, and with no answer the read times out.
            EXPECT_EQ(outcome, TftpOutcome::TimedOut);
            EXPECT_EQ(link.sent.front().size(), 516u);
        } else {
            EXPECT_EQ(outcome, TftpOutcome::Failed);
            // The 508-byte name is refused before anything is sent.
            EXPECT_TRUE(link.sent.empty());
            EXPECT_EQ(reporter.events.back(), "failure:Transfer failed.");
        }
    }
}

TEST(TftpClient, SocketSetUpFailureReportsOnce) {
    ScriptedLink link;
    // A failed open ends the write with one progress and one failure event, and no packet is sent.
    link.openResult = false;
    RecordingReporter reporter;
    Bytes buffer;
    TftpClient client(link, reporter, buffer, quickOptions("f", "Japanese"));
    EXPECT_EQ(client.Write(), TftpOutcome::Failed);
    EXPECT_EQ(reporter.events, (std::vector<std::string>{"progress:ソケットを設定しています",
                                                         "failure:ソケットの設定を失敗しました"}));
    EXPECT_TRUE(link.sent.empty());

    // The endpoint's own notice (its set-up failure box) comes first; the
    // endpoint shows nothing itself.
    link.openNotice = SocketNotice{"受信ポート番号が指定できませんでした\n", "受信ポート指定"};
    RecordingReporter told;
    TftpClient again(link, told, buffer, quickOptions("f", "Japanese"));
    EXPECT_EQ(again.Write(), TftpOutcome::Failed);
    EXPECT_EQ(told.events,
              (std::vector<std::string>{"progress:ソケットを設定しています",
                                        "notice:受信ポート指定:受信ポート番号が指定できませんでした\n",
                                        "failure:ソケットの設定を失敗しました"}));
}

TEST(TftpClient, CancelSendsTheCancelPacketAndClosesWithoutAReport) {
    // Cancelled at the first check (after the request is built), in the
    // middle of a write, and while a wait is cut short by a signal.
    struct Case {
        const char* name;
        bool interruptWait;
        int cancelAtCheck;
        std::size_t sentBeforeCancel;
    };
    // The fields are the check count at which the reporter starts cancelling and the number of
    // packets sent before the cancel packet; two packets mid-transfer are the request and block 1.
    const Case cases[] = {{"first check", false, 1, 0},
                          {"mid-transfer", false, 6, 2},
                          {"interrupted wait", true, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        Bytes file = patternBytes(2000);
        Bytes received;
        if (c.interruptWait) {
            // The interrupted wait comes first, and the acknowledgement of block 0 is queued
            // behind it.
            link.replies.push_back({TftpLink::Got::Interrupted, {}});
            link.queue(ackPacket(0));
        } else {
            link.server = ackingServer(received);
        }
        RecordingReporter reporter;
        reporter.cancelWhen = [&](const RecordingReporter& r) {
            return r.checks >= c.cancelAtCheck;
        };
        TftpClient client(link, reporter, file, quickOptions("f"));
        EXPECT_EQ(client.Write(), TftpOutcome::Cancelled);
        // The cancel packet is always the one packet sent after the expected traffic.
        ASSERT_EQ(link.sent.size(), c.sentBeforeCancel + 1);
        EXPECT_EQ(link.sent.back(), kCancelPacket);
        EXPECT_EQ(link.sent.back().size(), 28u);
        EXPECT_EQ(link.closes, 1);
        if (c.interruptWait) {
            // The acknowledgement is still queued, which shows the cancel came inside the
            // interrupted wait and not after a reply.
            EXPECT_EQ(link.replies.size(), 1u); // cancelled inside the wait
        }
        for (const auto& e : reporter.events) {
            // A cancel reports no failure; the caller learns of it only from the Cancelled
            // outcome.
            EXPECT_EQ(e.rfind("failure:", 0), std::string::npos) << e;
        }
    }
}

TEST(TftpClient, UnexpectedPacketsCountAsRetries) {
    // An acknowledgement in a read, data in a write, an unknown opcode and a
    // runt: each resends the last packet and uses up the budget.
    const Bytes junk[] = {ackPacket(5), dataPacket(3, {1, 2}), Bytes{0, 9, 0, 0}, Bytes{0, 3}};
    for (const bool write : {false, true}) {
        ScriptedLink link;
        if (write) {
            link.queue(ackPacket(0));
        }
        for (const auto& j : junk) {
            link.queue(j);
        }
        RecordingReporter reporter;
        Bytes buffer = write ? patternBytes(3) : Bytes{};
        TftpClient client(link, reporter, buffer, quickOptions("f"));
        EXPECT_EQ(write ? client.Write() : client.Read(), TftpOutcome::TimedOut);
        // A read sends the request and three resends (4 packets). A write sends the request, block
        // 1 after the acknowledgement of block 0, and three resends of it (5 packets).
        EXPECT_EQ(link.sent.size(), write ? 5u : 4u);
    }
}

} // namespace
} // namespace qel::test
