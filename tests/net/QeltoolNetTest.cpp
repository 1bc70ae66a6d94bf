// qeltool get / put / datetime as a user runs them: exit codes, texts on
// stderr, the all-or-nothing LOCAL file, and Ctrl+C.

#include "QeltoolProcess.h"

#include "support/FakeTftpServer.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

class QeltoolWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TftpdHpa::available()) {
            GTEST_SKIP() << TftpdHpa::kBinary << " is not installed (package tftpd-hpa)";
        }
        server_ = std::make_unique<TftpdHpa>();
        port_ = std::to_string(server_->port());
    }
    std::unique_ptr<TftpdHpa> server_;
    std::string port_;
    TempDir local_;
};

TEST_F(QeltoolWithServer, PutThenGetRoundTrips) {
    const Bytes file = patternBytes(70000, 11);
    const std::string source = local_.file("source.jfl");
    writeFile(source, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    std::string err;
    ASSERT_EQ(run({"put", "--port", port_, "127.0.0.1", source, "engine.jfl"}, &err), 0) << err;
    EXPECT_NE(err.find("The socket is set up."), std::string::npos) << err;
    EXPECT_NE(err.find(" Total transmission bytes：70000 bytes"), std::string::npos) << err;
    EXPECT_TRUE(server_->get("engine.jfl") == file);

    const std::string back = local_.file("back.jfl");
    ASSERT_EQ(
        run({"get", "--port", port_, "--lang", "Japanese", "127.0.0.1", "engine.jfl", back}, &err),
        0)
        << err;
    EXPECT_NE(err.find(" 受信バイト数：70000 byte"), std::string::npos) << err;
    EXPECT_EQ(readFile(back), readFile(source));
}

TEST_F(QeltoolWithServer, DatetimeSendsTheClockText) {
    ASSERT_EQ(run({"datetime", "--port", port_, "--at", "2006-07-21 10:28", "127.0.0.1"}), 0);
    EXPECT_EQ(readFile(server_->path("date.tim")), "2006/7/21/5/10/28");
    // Without --at the PC's clock: six numbers, no seconds, no line end.
    ASSERT_EQ(run({"datetime", "--port", port_, "localhost"}), 0);
    const std::string text = readFile(server_->path("date.tim"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '/'), 5) << text;
    EXPECT_EQ(text.find_first_not_of("0123456789/"), std::string::npos) << text;
}

TEST_F(QeltoolWithServer, FailedGetLeavesLocalUntouched) {
    const std::string target = local_.file("keep.prm");
    writeFile(target, "old contents");
    std::string err;
    EXPECT_EQ(run({"get", "--port", port_, "127.0.0.1", "absent.prm", target}, &err), 1);
    EXPECT_NE(err.find("Error received：File not found"), std::string::npos) << err;
    EXPECT_NE(err.find("Transfer failed."), std::string::npos) << err;
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Qeltool, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"get", "127.0.0.1", "remote"},
        {"put", "--port", "0", "127.0.0.1", "a", "b"},
        {"put", "--port", "70000", "127.0.0.1", "a", "b"},
        {"get", "--lang", "French", "127.0.0.1", "a", "b"},
        {"datetime", "--at", "2006-13-01 10:00", "127.0.0.1"},
        {"datetime", "--at", "2006-02-29 10:00", "127.0.0.1"},
        {"datetime", "--at", "2006-07-21 24:00", "127.0.0.1"},
        {"datetime", "--at", "2006-07-21", "127.0.0.1"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(run(args), 2) << args[0] << " " << args[1] << " " << args[2];
    }
}

TEST(Qeltool, UnreadableLocalFileFailsWithoutTraffic) {
    FakeTftpServer server;
    std::string err;
    EXPECT_EQ(
        run({"put", "--port", std::to_string(server.port()), "127.0.0.1", "/nonexistent/file", "x"},
            &err),
        1);
    EXPECT_NE(err.find("/nonexistent/file"), std::string::npos) << err;
    EXPECT_FALSE(server.listen.receive(100ms));
}

TEST(Qeltool, RemoteNameGoesInCp932AndANameCp932LacksIsRefused) {
    FakeTftpServer server;
    TempDir dir;
    Bytes request;
    server.run([&](FakeTftpServer& s) {
        if (const auto d = s.awaitRequest()) {
            request = d->bytes;
            s.reply(errorPacket(1, "File not found"));
        }
    });
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(run({"get", "--port", port, "127.0.0.1", "データ.prm", dir.file("x")}), 1);
    server.join();
    EXPECT_EQ(request, requestPacket(1, "\x83\x66\x81\x5b\x83\x5e.prm", "Octet"));

    const std::string local = dir.file("local");
    writeFile(local, "abc");
    for (const char* command : {"get", "put"}) {
        std::string err;
        std::vector<std::string> args{command, "--port", port, "127.0.0.1", "\xF0\x9F\x98\x80.prm",
                                      local};
        if (std::string(command) == "put") {
            std::swap(args[4], args[5]);
        }
        EXPECT_EQ(run(args, &err), 2) << command;
        EXPECT_NE(err.find("not in cp932"), std::string::npos) << err;
        EXPECT_FALSE(server.listen.receive(100ms)) << command;
    }
    EXPECT_EQ(readFile(local), "abc");
}

TEST(Qeltool, CtrlCSendsTheCancelPacketAndFails) {
    FakeTftpServer server;
    TempDir dir;
    const std::string target = dir.file("never");
    Qeltool tool({"get", "--port", std::to_string(server.port()), "127.0.0.1", "x.prm", target});
    const auto request = server.awaitRequest(5s);
    ASSERT_TRUE(request);
    tool.signal(SIGINT);
    const auto start = std::chrono::steady_clock::now();
    const auto cancel = server.listen.receive(3s);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->bytes, errorPacket(0, "User cancelled transfer"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(tool.wait(), 130);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Qeltool, SilentPrinterTimesOut) {
    FakeTftpServer server; // never answers
    TempDir dir;
    std::string err;
    EXPECT_EQ(run({"get", "--port", std::to_string(server.port()), "127.0.0.1", "x", dir.file("x")},
                  &err),
              3);
    EXPECT_NE(err.find("Time out. Session aborted."), std::string::npos) << err;
}

} // namespace
} // namespace qel::test
