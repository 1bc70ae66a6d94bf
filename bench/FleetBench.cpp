// qeltool fleet against a room of scripted printers on loopback: 32 servers
// on 127.0.0.2 .. 127.0.0.33 sharing one port, each answering every packet
// after 2 ms (a printer's turnaround). Times `fleet put` of 256 KiB to one
// printer alone and to all 32 with --parallel 32, alternately in one run,
// and prints the medians of wall and CPU time (user + system of the qeltool
// process), the ratio 32 : 1 and the CPU share of the wall time.
//
//   fleet_bench [QELTOOL] [RUNS]
//
// Not a test: the figures come from running it.

#include "support/FakeTftpServer.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace qel::test;
using Clock = std::chrono::steady_clock;

constexpr int kPrinters = 32;
constexpr std::size_t kFileSize = 256 * 1024;
constexpr auto kTurnaround = std::chrono::milliseconds(2);

// wall runs from just before the spawn until wait4 returns; cpu is the child's user plus system
// time; exitCode stays -1 if the spawn fails or the child ends by a signal.
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
    double user = 0.0;
    int exitCode = -1;
};

// args[0] must be a path, because posix_spawn does not search PATH; the child's stdout and stderr
// go to /dev/null so they don't mix with the run lines printed here.
Timing runQeltool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Timing t;
    const auto start = Clock::now();
    pid_t pid = -1;
    // A failed spawn returns zero times with exitCode -1, which main counts as a failed run.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return t;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Seconds and microseconds are summed separately, e.g. utime {1, 700000} and stime {0, 600000}
    // give 1 + 1300000 / 1e6 = 2.3 s.
    t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    t.user = static_cast<double>(usage.ru_utime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

// Takes a copy so the caller's order is kept; with an even count it returns the upper middle value
// (four values give index 2), and an empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::string qeltool = argc > 1 ? argv[1] : std::string(QEL_PROGRAM_DIR) + "/qeltool";
    // atoi gives 0 for text that is not a number, which max raises to 1 run.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<std::unique_ptr<FakeTftpServer>> servers;
    std::uint16_t port = 0;
    // A port free on one address may still be taken on another; a throw from any constructor
    // clears every server, so the loop retries with a new port, at most five times.
    for (int attempt = 0; attempt < 5 && servers.empty(); ++attempt) {
        port = freeUdpPort();
        try {
            for (int i = 0; i < kPrinters; ++i) {
                const std::string address = "127.0.0." + std::to_string(2 + i);
                servers.push_back(std::make_unique<FakeTftpServer>(address.c_str(), port));
            }
        } catch (const std::runtime_error&) {
            servers.clear();
        }
    }
    if (servers.empty()) {
        std::fprintf(stderr, "no port free on 127.0.0.2 .. 127.0.0.%d\n", 1 + kPrinters);
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    for (auto& server : servers) {
        // received is cleared on each pass so it does not grow over the runs; only a completed
        // write of the wrong size counts in bad, and a false return just loops back to check stop.
        server->run([&](FakeTftpServer& s) {
            while (!stop) {
                Bytes file;
                s.received.clear();
                if (s.serveWrite(file, kTurnaround) && file.size() != kFileSize) {
                    ++bad;
                }
            }
        });
    }

    TempDir dir;
    const std::string source = dir.file("firmware.bin");
    const Bytes bytes = patternBytes(kFileSize, 9);
    writeFile(source, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string all;
    for (int i = 0; i < kPrinters; ++i) {
        all += "127.0.0." + std::to_string(2 + i) + " printer-" + std::to_string(i + 1) + "\n";
    }
    const std::string oneList = dir.file("one");
    const std::string allList = dir.file("all");
    writeFile(oneList, "127.0.0.2 printer-1\n");
    writeFile(allList, all);
    const std::string portText = std::to_string(port);
    auto fleet = [&](const std::string& list, const char* parallel) {
        return runQeltool({qeltool, "fleet", list, "put", source, "firmware.bin", "--port",
                           portText, "--parallel", parallel});
    };

    std::vector<double> oneWall, oneCpu, allWall, allCpu, allShare, allUser;
    int failures = 0;
    // The single and full runs alternate within each pass, so a change in machine load falls on
    // both alike.
    for (int r = 0; r < runs; ++r) {
        const Timing one = fleet(oneList, "1");
        const Timing every = fleet(allList, "32");
        // Each comparison adds 0 or 1, so one pass adds up to 2 failures.
        failures += (one.exitCode != 0) + (every.exitCode != 0);
        oneWall.push_back(one.wall);
        oneCpu.push_back(one.cpu);
        allWall.push_back(every.wall);
        allCpu.push_back(every.cpu);
        // The share is taken per run, and its median is printed, not the ratio of the two medians.
        allShare.push_back(every.cpu / every.wall);
        allUser.push_back(every.user);
        std::printf(
            "run %d: 1 printer %.3f s wall %.3f s CPU; 32 printers %.3f s wall %.3f s CPU\n", r + 1,
            one.wall, one.cpu, every.wall, every.cpu);
    }
    stop = true;
    // Each server's wait for a request ends within its time-out.
    servers.clear();

    // A ratio of medians, e.g. 0.40 s for all and 0.30 s for one gives 1.33.
    const double ratio = median(allWall) / median(oneWall);
    std::printf("\n%d printers x %zu KiB, answers after %lld ms, %d runs (medians)\n", kPrinters,
                kFileSize / 1024, static_cast<long long>(kTurnaround.count()), runs);
    std::printf("  1 printer alone      : %.3f s wall, %.3f s CPU (%.1f %%)\n", median(oneWall),
                median(oneCpu), 100.0 * median(oneCpu) / median(oneWall));
    std::printf("  32, --parallel 32    : %.3f s wall, %.3f s CPU (%.1f %% of wall)\n",
                median(allWall), median(allCpu), 100.0 * median(allShare));
    // System time is median CPU minus median user, not a median of per-run system times.
    std::printf("                         of which user %.3f s, system %.3f s\n", median(allUser),
                median(allCpu) - median(allUser));
    std::printf("  ratio 32 : 1 (wall)  : %.2f (goal at most 1.5)\n", ratio);
    std::printf("  failed runs: %d, wrong sizes at the servers: %d\n", failures, bad.load());
    // Exits with 1 if any qeltool run failed or any server received a file of the wrong size.
    return failures == 0 && bad == 0 ? 0 : 1;
}
