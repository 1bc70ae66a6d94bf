// qeltool get / put / datetime as a user runs them: exit codes, texts on
// stderr, the all-or-nothing LOCAL file, and Ctrl+C.

#include "QeltoolProcess.h"

#include "support/FakeTftpServer.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

class QeltoolWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TftpdHpa::available()) {
            GTEST_SKIP() << TftpdHpa::kBinary << " is not installed (package tftpd-hpa)";
        }
        // One server per test on its own port, kept as text for the argument lists.
        server_ = std::make_unique<TftpdHpa>();
        port_ = std::to_string(server_->port());
    }
    std::unique_ptr<TftpdHpa> server_;
    std::string port_;
    TempDir local_;
};

TEST_F(QeltoolWithServer, PutThenGetRoundTrips) {
    // 70000 bytes make 136 full blocks and a last one of 368.
    const Bytes file = patternBytes(70000, 11);
    const std::string source = local_.file("source.jfl");
    writeFile(source, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    std::string err;
    ASSERT_EQ(run({"put", "--port", port_, "127.0.0.1", source, "engine.jfl"}, &err), 0) << err;
    EXPECT_NE(err.find("The socket is set up."), std::string::npos) << err;
    EXPECT_NE(err.find(" Total transmission bytes：70000 bytes"), std::string::npos) << err;
    EXPECT_TRUE(server_->get("engine.jfl") == file);

    const std::string back = local_.file("back.jfl");
    // --lang Japanese switches the stderr texts, so the byte count is checked in the Japanese
    // wording.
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
    // Five slashes mean six numbers, and nothing but digits and slashes.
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
    // Only keep.prm is in the folder: no temporary copy was left next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Qeltool, UsageErrorsExitWithTwo) {
    // In order: a missing LOCAL, port 0 and port 70000 outside 1 to 65535, an unknown language,
    // month 13, February 29 in 2006, which is no leap year, hour 24, and a date without a time.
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
        // The trace shows only the first three arguments of the failing case.
        EXPECT_EQ(run(args), 2) << args[0] << " " << args[1] << " " << args[2];
    }
}

TEST(Qeltool, UnreadableLocalFileFailsWithoutTraffic) {
    FakeTftpServer server;
    std::string err;
    // An unreadable LOCAL exits with 1, not 2, and the error names the path.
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
    // Opcode 1 is a TFTP read request; the name is sent as cp932 bytes and the mode as Octet.
    EXPECT_EQ(request, requestPacket(1, "\x83\x66\x81\x5b\x83\x5e.prm", "Octet"));

    const std::string local = dir.file("local");
    writeFile(local, "abc");
    for (const char* command : {"get", "put"}) {
        std::string err;
        // A name with a character outside cp932; for put the two last arguments are swapped so the
        // local file is the source and the name is the remote one.
        std::vector<std::string> args{command, "--port", port, "127.0.0.1", "\xF0\x9F\x98\x80.prm",
                                      local};
        if (std::string(command) == "put") {
            std::swap(args[4], args[5]);
        }
        EXPECT_EQ(run(args, &err), 2) << command;
        EXPECT_NE(err.find("not in cp932"), std::string::npos) << err;
        EXPECT_FALSE(server.listen.receive(100ms)) << command;
    }
    // The refused get left the local file as it was.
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
    // After SIGINT the tool sends TFTP error 0 to the printer within three seconds, exits with 130
    // and creates no target.
    const auto cancel = server.listen.receive(3s);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->bytes, errorPacket(0, "User cancelled transfer"));
    EXPECT_EQ(tool.wait(), 130);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Qeltool, GetWritesAsBlocksArriveAndStopsAtItsLimit) {
    // 20000 bytes from the printer; halfway the folder holds the temporary
    // copy with what has come so far and no target yet.
    const Bytes file = patternBytes(20000, 8);
    // 20000 bytes are 39 full blocks and a last one of 32; with the 10000 limit, 19 blocks give
    // 9728 bytes and the 20th would give 10240, so the transfer is refused, but only after block
    // 10.
    for (const std::string limit : {"10000", "20000"}) {
        SCOPED_TRACE(limit);
        FakeTftpServer server;
        TempDir dir;
        const std::string target = dir.file("out.prm");
        std::vector<std::pair<std::string, std::uintmax_t>> halfway;
        Bytes last;
        server.run([&](FakeTftpServer& s) {
            if (!s.awaitRequest()) {
                return;
            }
            for (std::uint16_t block = 1;; ++block) {
                // Block n carries the bytes from (n - 1) * 512, and the last block the 32 that
                // remain.
                const std::size_t offset = (block - 1) * std::size_t{512};
                const std::size_t take = std::min<std::size_t>(512, file.size() - offset);
                s.reply(dataPacket(
                    block, Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                 file.begin() + static_cast<std::ptrdiff_t>(offset + take))));
                const auto answer = s.next();
                if (!answer || !isAck(answer->bytes, block)) {
                    last = answer ? answer->bytes : Bytes{};
                    return;
                }
                if (block == 10) {
                    // Listed right after block 10 was acknowledged, while the next block has not
                    // been sent.
                    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
                        halfway.emplace_back(e.path().filename().string(), e.file_size());
                    }
                }
                // A block shorter than 512 bytes ends a TFTP transfer.
                if (take < 512) {
                    return;
                }
            }
        });
        std::string err;
        const int rc = run({"get", "--port", std::to_string(server.port()), "--max-size", limit,
                            "127.0.0.1", "param.prm", target},
                           &err);
        server.join();
        ASSERT_EQ(halfway.size(), 1u);
        // The only entry is a temporary copy named with a dot, the target's name and a dot before
        // the rest, holding the 10 blocks, 5120 bytes, received so far.
        EXPECT_EQ(halfway[0].first.rfind(".out.prm.", 0), 0u) << halfway[0].first;
        EXPECT_EQ(halfway[0].second, 10u * 512);
        if (limit == "20000") {
            EXPECT_EQ(rc, 0) << err;
            EXPECT_EQ(readFile(target), std::string(file.begin(), file.end()));
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(last, errorPacket(3, "File too large"));
            EXPECT_NE(err.find("The file is larger than the limit of 10000 bytes"),
                      std::string::npos)
                << err;
            // After the refusal neither the temporary copy nor the target remains.
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was left behind";
        }
    }
}

TEST(Qeltool, APrintersErrorTextCannotDriveTheTerminal) {
    FakeTftpServer server;
    TempDir dir;
    server.run([](FakeTftpServer& s) {
        if (s.awaitRequest()) {
            s.reply(errorPacket(2, "\x1b]0;owned\x07\x1b[1A\x1b[2K\rDone. Saved all.\nok"));
        }
    });
    std::string err;
    EXPECT_EQ(run({"get", "--port", std::to_string(server.port()), "127.0.0.1", "p", dir.file("p")},
                  &err),
              1);
    server.join();
    EXPECT_EQ(err.find_first_of("\x1b\x07\r"), std::string::npos) << err;
    // Escape, bell, carriage return and line feed each become one ?, and the only line end is the
    // one after ok.
    EXPECT_NE(err.find("Error received：?]0;owned??[1A?[2K?Done. Saved all.?ok\n"),
              std::string::npos)
        << err;
}

// qeltool in a network and mount namespace of its own, whose name server
// (127.0.0.1 in there, a socket that takes every query and never answers)
// keeps any host-name look-up waiting for minutes.
class SilentNameServer {
public:
    // unshare with CLONE_NEWNET and the mounts in runInside need root.
    static bool possible() { return ::geteuid() == 0; }

    explicit SilentNameServer(const std::vector<std::string>& args) {
        resolv_ = dir_.file("resolv.conf");
        // Thirty seconds per try and five tries keep a look-up waiting for minutes.
        writeFile(resolv_, "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
        int fds[2];
        if (::pipe(fds) != 0) {
            // Without a pipe no child is forked, and queried() stays false.
            return;
        }
        // Everything the child needs is made before the fork.
        argv_ = {kQeltool};
        argv_.insert(argv_.end(), args.begin(), args.end());
        for (const auto& a : argv_) {
            // args_ points into the strings of argv_, so argv_ must not change after this loop.
            args_.push_back(const_cast<char*>(a.c_str()));
        }
        args_.push_back(nullptr);
        out_ = dir_.file("stdout");
        err_ = dir_.file("stderr");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            ::_exit(runInside(fds[1]));
        }
        ::close(fds[1]);
        report_ = fds[0];
        // The tool's process id, then one byte when the first query came.
        pollfd p{report_, POLLIN, 0};
        // Waits up to 20 seconds each for the tool's process id and then for the query byte; if
        // either does not come, queried_ stays false.
        if (::poll(&p, 1, 20000) == 1 && ::read(report_, &tool_, sizeof tool_) == sizeof tool_ &&
            ::poll(&p, 1, 20000) == 1) {
            char c = 0;
            queried_ = ::read(report_, &c, 1) == 1;
        }
    }
    ~SilentNameServer() {
        // The tool's process id is valid here because the child does not unshare the process id
        // namespace; the tool is killed before the child is reaped.
        if (child_ > 0) {
            if (tool_ > 0) {
                ::kill(tool_, SIGKILL);
            }
            ::waitpid(child_, nullptr, 0);
        }
        if (report_ >= 0) {
            ::close(report_);
        }
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    [[nodiscard]] bool queried() const { return queried_; }
    void interrupt() const { ::kill(tool_, SIGINT); }
    // The exit code, or -1 when the tool is still running after `limit`
    // (it is killed then).
    int wait(std::chrono::seconds limit) {
        // Checks every 20 ms; the child's exit status is the tool's own exit code, or 128 plus the
        // signal that ended it.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                // Set to -1 once reaped, so the destructor neither kills nor waits again.
                child_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    [[nodiscard]] std::string out() const { return readFile(out_); }
    [[nodiscard]] std::string err() const { return readFile(err_); }

private:
    // In the child: the namespaces, the silent server, then the tool.
    int runInside(int report) const {
        // Failure to enter the namespaces or to mount gives 90; the recursive private mount of /
        // keeps the bind mount of resolv.conf from reaching the host.
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(resolv_.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            return 90;
        }
        const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq lo{};
        std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
        if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &lo) != 0) {
            return 91;
        }
        lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
        if (::ioctl(control, SIOCSIFFLAGS, &lo) != 0) {
            return 91;
        }
        // SOCK_CLOEXEC keeps the tool from inheriting the name server's socket; failure to open or
        // bind it on port 53 gives 92.
        const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            return 92;
        }
        const pid_t tool = ::fork();
        if (tool == 0) {
            // The tool's stdout and stderr go to files the parent reads later; 127 means execv
            // failed.
            const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execv(args_[0], args_.data());
            ::_exit(127);
        }
        (void)!::write(report, &tool, sizeof tool);
        pollfd p{dns, POLLIN, 0};
        // A readable socket means the tool's first query arrived within 20 seconds; it is never
        // read or answered.
        if (::poll(&p, 1, 20000) == 1) {
            (void)!::write(report, "q", 1);
        }
        int status = 0;
        ::waitpid(tool, &status, 0);
        // Passes on the tool's exit code, or 128 plus the signal that ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    TempDir dir_;
    std::string resolv_;
    std::vector<std::string> argv_;
    std::vector<char*> args_;
    std::string out_;
    std::string err_;
    pid_t child_ = -1;
    pid_t tool_ = -1;
    int report_ = -1;
    bool queried_ = false;
};

TEST(Qeltool, CtrlCDuringASilentHostNameLookUpEndsAtOnce) {
    if (!SilentNameServer::possible()) {
        GTEST_SKIP() << "needs root for a network namespace with a name server of its own";
    }
    TempDir dir;
    // plotter.example can only be looked up through the silent name server, so the tool stays in
    // the look-up until interrupted.
    SilentNameServer get({"get", "plotter.example", "p.prm", dir.file("p.prm")});
    ASSERT_TRUE(get.queried()) << get.err();
    get.interrupt();
    // The look-up itself would go on for minutes.
    EXPECT_EQ(get.wait(20s), 130) << get.err();
    EXPECT_NE(get.err().find("Cancelled."), std::string::npos) << get.err();
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.prm")));

    const std::string hosts = dir.file("hosts");
    writeFile(hosts, "plotter.example Lobby\n");
    SilentNameServer fleet({"fleet", hosts, "get", "p.prm", dir.file("{name}.prm")});
    ASSERT_TRUE(fleet.queried()) << fleet.err();
    fleet.interrupt();
    EXPECT_EQ(fleet.wait(20s), 130) << fleet.err();
    // In fleet mode the printer whose look-up was interrupted shows cancelled in the table.
    EXPECT_NE(fleet.out().find("plotter.example  Lobby  cancelled"), std::string::npos)
        << fleet.out();
}

TEST(Qeltool, SilentPrinterTimesOut) {
    FakeTftpServer server; // never answers
    TempDir dir;
    std::string err;
    // A printer that never answers gives exit code 3 with the time-out text.
    EXPECT_EQ(run({"get", "--port", std::to_string(server.port()), "127.0.0.1", "x", dir.file("x")},
                  &err),
              3);
    EXPECT_NE(err.find("Time out. Session aborted."), std::string::npos) << err;
}

} // namespace
} // namespace qel::test
