// Interoperation with real TFTP servers from the system's packages, on
// loopback: tftpd-hpa for reads and writes (as root; otherwise the
// project's own server stands in, see support/TftpdHpa.h), dnsmasq
// (read-only) for reads.
// Sizes around the block edges and beyond 65535 blocks (block-number wrap).

#include "TftpTestSupport.h"
#include "core/net/UdpSock.h"
#include "support/TftpdHpa.h"

#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Sizes of 1 MiB and 33 MiB come from this; 33 MiB is 67584 blocks of 512 bytes, more than 65535,
// so the block number must wrap during the transfer.
constexpr std::size_t kMiB = 1024 * 1024;

// Runs one client transfer on a fresh socket to the given loopback port. The buffer is the source
// for a write and the destination for a read. Any reporter event starting with "failure:" is added
// as a non-fatal test failure, so a transfer that reports a problem but still returns Completed
// also fails the test.
TftpOutcome transfer(std::uint16_t port, const std::string& name, Bytes& buffer, bool write) {
    CUdpSock socket;
    SocketLink link(socket, port, "127.0.0.1");
    RecordingReporter reporter;
    TftpClient client(link, reporter, buffer, quickOptions(name));
    const TftpOutcome outcome = write ? client.Write() : client.Read();
    for (const auto& e : reporter.events) {
        // rfind from position 0 returns 0 only when the event starts with the prefix.
        if (e.rfind("failure:", 0) == 0) {
            ADD_FAILURE() << e;
        }
    }
    return outcome;
}

class TftpdHpaInterop : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        // The skip in SetUp ends the test before its body runs, so every body here can start a
        // server.
        if (!TftpdHpa::available()) {
            GTEST_SKIP() << TftpdHpa::kBinary << " is not installed (package tftpd-hpa)";
        }
    }
};

TEST_P(TftpdHpaInterop, PutAndGetAreByteIdentical) {
    const std::size_t size = GetParam();
    TftpdHpa server;
    const Bytes file = patternBytes(size, static_cast<std::uint32_t>(size));

    // Works on a copy because transfer takes a non-const reference; file stays untouched as the
    // expected content.
    Bytes toSend = file;
    // ASSERT stops the test here, so the read half does not run after a failed write.
    ASSERT_EQ(transfer(server.port(), "up.bin", toSend, true), TftpOutcome::Completed);
    EXPECT_TRUE(server.get("up.bin") == file) << "written file differs";

    // The file is placed on the server directly, so the read is checked apart from the write path
    // above.
    server.put("down.bin", file);
    Bytes received;
    ASSERT_EQ(transfer(server.port(), "down.bin", received, false), TftpOutcome::Completed);
    EXPECT_EQ(received.size(), file.size());
    EXPECT_TRUE(received == file) << "read file differs";
}

// 0 gives one empty data block; 511, 512 and 513 sit on the 512-byte block edge (512 needs a
// trailing empty block, 513 a second block of 1 byte); 1 MiB is 2048 full blocks; 33 MiB passes
// block 65535.
INSTANTIATE_TEST_SUITE_P(Sizes, TftpdHpaInterop,
                         ::testing::Values(0u, 511u, 512u, 513u, kMiB, 33 * kMiB));

TEST_F(TftpdHpaInterop, ReadsAFileLiterallyNamedStarDotPrm) {
    TftpdHpa server;
    const Bytes file = patternBytes(1300, 42);
    server.put("*.prm", file);
    Bytes received;
    // The asterisk is sent as part of the file name, and the file stored under that exact name is
    // expected back.
    ASSERT_EQ(transfer(server.port(), "*.prm", received, false), TftpOutcome::Completed);
    EXPECT_EQ(received, file);
}

TEST_F(TftpdHpaInterop, MissingFileEndsWithTheServersMessage) {
    TftpdHpa server;
    CUdpSock socket;
    SocketLink link(socket, server.port(), "127.0.0.1");
    RecordingReporter reporter;
    Bytes buffer;
    TftpClient client(link, reporter, buffer, quickOptions("absent.bin"));
    EXPECT_EQ(client.Read(), TftpOutcome::Failed);
    ASSERT_GE(reporter.events.size(), 2u);
    // The server's error text is the second-to-last event and a general failure line the last, so
    // both are checked from the end.
    EXPECT_EQ(reporter.events[reporter.events.size() - 2],
              "failure:Error received：File not found");
    EXPECT_EQ(reporter.events.back(), "failure:Transfer failed.");
}

TEST(DnsmasqInterop, GetsAreByteIdentical) {
    if (!DnsmasqTftp::available()) {
        GTEST_SKIP() << DnsmasqTftp::kBinary << " is not installed (package dnsmasq-base)";
    }
    TempDir root;
    openToEveryone(root.path().string());
    const std::size_t sizes[] = {0, 511, 512, 513, kMiB, 33 * kMiB};
    for (const std::size_t size : sizes) {
        // The second argument is the size plus one, so a 0-byte file gets 1; the same expression
        // rebuilds the expected bytes below.
        const Bytes file = patternBytes(size, static_cast<std::uint32_t>(size) + 1);
        writeFile(root.file("f" + std::to_string(size)),
                  std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    }
    writeFile(root.file("*.prm"), "parameters");
    std::string why;
    // The lambda runs in a separate network namespace; when it cannot run, why receives the
    // reason.
    const bool ran = runInOwnNetworkNamespace(
        [&] {
            std::unique_ptr<DnsmasqTftp> server;
            try {
                server = std::make_unique<DnsmasqTftp>(root.path().string());
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                return;
            }
            for (const std::size_t size : sizes) {
                // Failures inside the loop are tagged with the size; an ASSERT here returns only
                // from the lambda.
                SCOPED_TRACE(size);
                Bytes received;
                ASSERT_EQ(transfer(DnsmasqTftp::kPort, "f" + std::to_string(size), received, false),
                          TftpOutcome::Completed);
                EXPECT_TRUE(received == patternBytes(size, static_cast<std::uint32_t>(size) + 1));
            }
            Bytes prm;
            ASSERT_EQ(transfer(DnsmasqTftp::kPort, "*.prm", prm, false), TftpOutcome::Completed);
            EXPECT_EQ(std::string(prm.begin(), prm.end()), "parameters");
        },
        &why);
    // Without root a refused namespace is a skip; as root the same refusal fails the ASSERT below.
    if (!ran && ::geteuid() != 0) {
        GTEST_SKIP() << "dnsmasq listens on port 69 only: without root it needs a user "
                        "namespace of its own, which this system refuses: "
                     << why;
    }
    ASSERT_TRUE(ran) << why;
}

} // namespace
} // namespace qel::test
