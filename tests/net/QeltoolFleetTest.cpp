// qeltool fleet with a room of printers on loopback: tftpd-hpa on
// 127.0.0.2, 127.0.0.3, ... sharing one port, a printer that never answers
// and one that answers with an error; the table, the JSON report, the exit
// code, the files, a bad HOSTS file and Ctrl+C.

#include "QeltoolProcess.h"

#include "support/FakeTftpServer.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"
#include "support/TftpdHpa.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Runs qeltool fleet as a child process against a Room of printers on loopback, each bound to its
// own 127.0.0.x address on one shared UDP port: real tftpd-hpa servers first, then FakeTftpServer
// instances whose scripts, started with run(), decide how each printer answers. Each test writes a
// HOSTS file, runs the tool, joins the scripts when it needs what they recorded, then checks the
// exit code, the table rows picked out by row(), the JSON report and the files written. A value a
// script thread writes is either an atomic or read only after that thread was joined.
std::string str(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The table's row of one printer (the line starting with its address).
std::string row(const std::string& table, const std::string& printer) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(printer + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

// Printers on one free port: tftpd-hpa on 127.0.0.2 .. 127.0.0.(1+real),
// then the scripted ones the test asks for on the addresses after them.
class Room {
public:
    // Each attempt takes a new port and starts every server on it. A std::runtime_error from any
    // one of them drops all servers started so far and tries the next port, up to five ports,
    // after which the constructor throws.
    Room(int real, int scripted) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freeUdpPort();
            try {
                for (int i = 0; i < real; ++i) {
                    servers.push_back(std::make_unique<TftpdHpa>(address(i), port));
                }
                for (int i = 0; i < scripted; ++i) {
                    fakes.push_back(
                        std::make_unique<FakeTftpServer>(address(real + i).c_str(), port));
                }
                return;
            } catch (const std::runtime_error&) {
                servers.clear(); // the port was taken on one of the addresses
                fakes.clear();
            }
        }
        throw std::runtime_error("no port free on every address");
    }
    static std::string address(int i) { return "127.0.0." + std::to_string(2 + i); }

    std::uint16_t port = 0;
    std::vector<std::unique_ptr<TftpdHpa>> servers;
    std::vector<std::unique_ptr<FakeTftpServer>> fakes;
};

class QeltoolFleet : public ::testing::Test {
protected:
    // Every test of this fixture builds a Room with at least one tftpd-hpa server, so all of them
    // are skipped when the binary is missing.
    void SetUp() override {
        if (!TftpdHpa::available()) {
            GTEST_SKIP() << TftpdHpa::kBinary << " is not installed (package tftpd-hpa)";
        }
    }
    // Writes the text to one fixed path in the fixture's folder and returns that path; a second
    // call overwrites the first file.
    std::string hosts(const std::string& text) {
        const std::string path = dir_.file("hosts");
        writeFile(path, text);
        return path;
    }
    TempDir dir_;
};

TEST_F(QeltoolFleet, PutSaysWhichPrinterFailedAndWhy) {
    Room room(3, 2);
    const Bytes firmware = patternBytes(70000, 5);
    const std::string source = dir_.file("engine.jfl");
    writeFile(source, str(firmware));
    std::atomic<bool> silentAsked{false};
    // Records whether the silent printer was asked at all, so its time-out is shown to come from
    // an unanswered request and not from a request never sent.
    room.fakes[0]->run([&](FakeTftpServer& s) { silentAsked = s.awaitRequest(5s).has_value(); });
    room.fakes[1]->run([](FakeTftpServer& s) {
        if (s.awaitRequest(5s)) {
            s.reply(errorPacket(3, "Disk full or allocation exceeded"));
        }
    });
    const std::string list = hosts("# room 1\n"
                                   "127.0.0.2 Front desk\n"
                                   "127.0.0.3 Back room\n"
                                   "\n"
                                   "127.0.0.4\n"
                                   "127.0.0.5 Silent\n"
                                   "127.0.0.6 Full\n");
    const std::string report = dir_.file("report.json");
    std::string err;
    std::string out;
    // Fewer at once than printers: the last ones wait for a free worker.
    EXPECT_EQ(run({"fleet", list, "put", source, "engine.jfl", "--port", std::to_string(room.port),
                   "--parallel", "3", "--json", report},
                  &err, &out),
              1)
        << err;
    // The run ends with exit code 1 because two of the five printers failed, although the other
    // three finished.
    EXPECT_TRUE(silentAsked);

    // All three real printers hold the full 70000 bytes despite the failures beside them.
    for (const auto& server : room.servers) {
        EXPECT_TRUE(server->get("engine.jfl") == firmware);
    }
    EXPECT_EQ(out.rfind("printer    name        result     bytes  seconds  message\n", 0), 0u)
        << out;
    for (const char* printer : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        // The spaces around 70000 make the check match the exact byte count and not a longer
        // number.
        EXPECT_NE(row(out, printer).find(" done       70000 "), std::string::npos) << out;
    }
    EXPECT_NE(row(out, "127.0.0.5").find("Silent      timed out"), std::string::npos) << out;
    EXPECT_NE(row(out, "127.0.0.5").find("Time out. Session aborted."), std::string::npos) << out;
    EXPECT_NE(row(out, "127.0.0.6").find("Full        failed"), std::string::npos) << out;
    // The colon after Error received is the full-width one the tool prints, not an ASCII colon.
    EXPECT_NE(row(out, "127.0.0.6").find("Error received：Disk full or allocation exceeded"),
              std::string::npos)
        << out;
    // Without a terminal, one line per finished printer on stderr.
    EXPECT_NE(err.find("127.0.0.6 (Full): failed, 0 bytes, "), std::string::npos) << err;

    // Printers appear in HOSTS order, not in the order they finished; bytes is 70000 for each done
    // printer and 0 for both failures.
    const auto json = nlohmann::json::parse(readFile(report));
    EXPECT_EQ(json["command"], "put");
    EXPECT_EQ(json["remote"], "engine.jfl");
    EXPECT_EQ(json["exit_code"], 1);
    EXPECT_EQ(json["done"], 3);
    EXPECT_EQ(json["failed"], 2);
    ASSERT_EQ(json["printers"].size(), 5u);
    const std::vector<std::vector<std::string>> expected = {
        {"127.0.0.2", "Front desk", "done", ""},
        {"127.0.0.3", "Back room", "done", ""},
        {"127.0.0.4", "", "done", ""},
        {"127.0.0.5", "Silent", "timed out", "Time out. Session aborted."},
        {"127.0.0.6", "Full", "failed", "Error received：Disk full or allocation exceeded"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& p = json["printers"][i];
        EXPECT_EQ(p["printer"], expected[i][0]);
        EXPECT_EQ(p["name"], expected[i][1]);
        EXPECT_EQ(p["result"], expected[i][2]);
        EXPECT_EQ(p["message"], expected[i][3]);
        EXPECT_EQ(p["bytes"], expected[i][2] == "done" ? 70000 : 0);
    }
}

TEST_F(QeltoolFleet, GetWritesEachCompleteFileAndDatetimeSetsEveryClock) {
    Room room(3, 1);
    std::vector<Bytes> files;
    for (std::size_t i = 0; i < room.servers.size(); ++i) {
        // Sizes 20000, 20512 and 21024 with seeds 7, 8 and 9, so a file saved under another
        // printer's name would not compare equal.
        files.push_back(patternBytes(20000 + 512 * i, static_cast<std::uint32_t>(7 + i)));
        room.servers[i]->put("param.prm", files.back());
    }
    room.fakes[0]->run([](FakeTftpServer& s) {
        if (s.awaitRequest(5s)) {
            s.reply(errorPacket(1, "File not found"));
        }
    });
    const std::string port = std::to_string(room.port);
    const std::string list =
        hosts("127.0.0.2 Front\n127.0.0.3 Back\n127.0.0.4\n127.0.0.5 Missing\n");
    // A folder of its own, so the directory count below sees only what the tool wrote.
    TempDir saved;
    std::string err;
    // With --json - the report goes to stdout, captured here, and the table moves to stderr.
    std::string json;
    EXPECT_EQ(run({"fleet", "--port", port, "--json", "-", list, "get", "param.prm",
                   saved.file("{name}-{host}.prm")},
                  &err, &json),
              1)
        << err;
    EXPECT_EQ(readFile(saved.file("Front-127.0.0.2.prm")), str(files[0]));
    EXPECT_EQ(readFile(saved.file("Back-127.0.0.3.prm")), str(files[1]));
    EXPECT_EQ(readFile(saved.file("127.0.0.4-127.0.0.4.prm")), str(files[2]));
    // Nothing else: no file for the failed printer, no temporary left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saved.path()),
                            std::filesystem::directory_iterator()),
              3);
    const auto report = nlohmann::json::parse(json); // the table went to stderr
    EXPECT_EQ(report["printers"][3]["result"], "failed");
    EXPECT_EQ(report["printers"][3]["message"], "Error received：File not found");
    // The report still names the file planned for the failed printer, although it was never
    // written.
    EXPECT_EQ(report["printers"][3]["local"], saved.file("Missing-127.0.0.5.prm"));
    EXPECT_NE(row(err, "127.0.0.5").find("Error received：File not found"), std::string::npos)
        << err;

    // With the adaptive resend too.
    const std::string three = hosts("127.0.0.2\n127.0.0.3\n127.0.0.4\n");
    // The list leaves out the fake printer, so all three answer and the run exits with 0.
    EXPECT_EQ(run({"fleet", three, "datetime", "--at", "2006-07-21 10:28", "--port", port,
                   "--resend", "adaptive"},
                  &err),
              0)
        << err;
    for (const auto& server : room.servers) {
        // Year, month and day without leading zeros, then three more numbers, joined by slashes.
        EXPECT_EQ(readFile(server->path("date.tim")), "2006/7/21/5/10/28");
    }
}

TEST_F(QeltoolFleet, AStuckPrinterAHostileTextAndALargeFileEndOnlyTheirOwnTransfers) {
    Room room(1, 3);
    const Bytes good = patternBytes(20000, 3);
    room.servers[0]->put("param.prm", good);
    // Sends block 1 every half second, whatever it is told, until qeltool
    // has ended (or long after any time-out).
    std::atomic<bool> toolDone{false};
    bool stoppedByTool = false;
    room.fakes[0]->run([&](FakeTftpServer& s) {
        if (!s.awaitRequest(5s)) {
            return;
        }
        // Eighty sends half a second apart last about 40 seconds; stoppedByTool turns true only if
        // qeltool had returned within that time, so a client that kept taking the repeated block
        // would fail the check below.
        for (int i = 0; i < 80; ++i) {
            if (toolDone) {
                stoppedByTool = true;
                return;
            }
            s.reply(dataPacket(1, Bytes(512, 1)));
            std::this_thread::sleep_for(500ms);
        }
    });
    room.fakes[1]->run([](FakeTftpServer& s) {
        if (s.awaitRequest(5s)) {
            // Escape sequences, a bell, a carriage return and a line feed inside the error text.
            s.reply(errorPacket(0, "\x1b]0;owned\x07\x1b[2K\rforged\nline"));
        }
    });
    Bytes refusal;
    room.fakes[2]->run([&](FakeTftpServer& s) {
        if (!s.awaitRequest(5s)) {
            return;
        }
        // Up to 199 blocks of 512 bytes, 101888 in all, above the 65536 limit; the loop ends as
        // soon as the client answers a block with anything but its acknowledgement, and that
        // answer is kept in refusal.
        for (std::uint16_t block = 1; block < 200; ++block) {
            s.reply(dataPacket(block, Bytes(512, 7)));
            const auto answer = s.next();
            if (!answer || !isAck(answer->bytes, block)) {
                refusal = answer ? answer->bytes : Bytes{};
                return;
            }
        }
    });
    const std::string list = hosts("127.0.0.2 Good\n127.0.0.3 Stuck\n"
                                   "127.0.0.4 Hostile\xC2\x9B"
                                   "31m\n127.0.0.5 Large\n");
    TempDir saved;
    std::string err;
    std::string out;
    EXPECT_EQ(run({"fleet", "--port", std::to_string(room.port), list, "get", "param.prm",
                   saved.file("{host}.prm"), "--max-size", "65536"},
                  &err, &out),
              1)
        << err;
    // Set only after run() returned, so a script that sees it knows the tool had already ended.
    toolDone = true;
    for (auto& fake : room.fakes) {
        fake->join();
    }
    EXPECT_TRUE(stoppedByTool) << "the stuck printer's transfer ended only when it stopped";
    EXPECT_NE(row(out, "127.0.0.2").find("done       20000"), std::string::npos) << out;
    // Names are padded to 13, the 11 of Hostile?31m plus two, so Stuck is followed by eight
    // spaces.
    EXPECT_NE(row(out, "127.0.0.3").find("Stuck        timed out"), std::string::npos) << out;
    EXPECT_NE(row(out, "127.0.0.4").find("Hostile?31m  failed"), std::string::npos) << out;
    // Each control character of the printer's text comes out as one ?.
    EXPECT_NE(row(out, "127.0.0.4").find("Error received：?]0;owned??[2K?forged?line"),
              std::string::npos)
        << out;
    EXPECT_NE(row(out, "127.0.0.5").find("The file is larger than the limit of 65536 bytes"),
              std::string::npos)
        << out;
    // The large printer's refusal is TFTP error 3 with the text File too large.
    EXPECT_EQ(refusal, errorPacket(3, "File too large"));
    // Neither stream carries a raw control byte or the two bytes from the hostile name.
    for (const std::string& text : {out, err}) {
        EXPECT_EQ(text.find_first_of("\x1b\x07\r"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
    }
    // Only the good printer's file, and no temporary file left behind.
    EXPECT_EQ(readFile(saved.file("127.0.0.2.prm")), str(good));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saved.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(QeltoolFleet, APrinterAcknowledgingAheadForeverTimesOutWhileTheOthersFinish) {
    Room room(1, 1);
    // 3000 bytes make five full blocks and a last one of 440.
    const Bytes firmware = patternBytes(3000, 9);
    const std::string source = dir_.file("engine.jfl");
    writeFile(source, str(firmware));
    // Takes the request, then answers every block with an acknowledgement
    // of the next one, half a second later, until qeltool has ended.
    std::atomic<bool> toolDone{false};
    bool stoppedByTool = false;
    room.fakes[0]->run([&](FakeTftpServer& s) {
        if (!s.awaitRequest(5s)) {
            return;
        }
        // Acknowledging block 0 accepts the write; every later answer acknowledges block 2,
        // whatever the client last sent.
        s.reply(ackPacket(0));
        for (int i = 0; i < 80; ++i) {
            if (toolDone) {
                stoppedByTool = true;
                return;
            }
            std::this_thread::sleep_for(500ms);
            s.reply(ackPacket(2));
        }
    });
    std::string err;
    std::string out;
    EXPECT_EQ(run({"fleet", "--port", std::to_string(room.port), hosts("127.0.0.2\n127.0.0.3 Ahead\n"),
                   "put", source, "engine.jfl"},
                  &err, &out),
              1)
        << err;
    toolDone = true;
    room.fakes[0]->join();
    EXPECT_TRUE(stoppedByTool) << "the transfer ended only when the printer stopped";
    // The real printer beside it still receives the whole file.
    EXPECT_TRUE(room.servers[0]->get("engine.jfl") == firmware);
    // The name column is the 5 of Ahead plus two spaces.
    EXPECT_NE(row(out, "127.0.0.3").find("Ahead  timed out"), std::string::npos) << out;
}

// The files of one printer's backup folder.
std::vector<Bytes> backupsOf(const std::string& folder) {
    // Empty when the folder does not exist; otherwise one entry per file in the order the
    // directory iterator yields them.
    std::vector<Bytes> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(asBytes(readFile(entry.path().string())));
        }
    }
    return files;
}

TEST_F(QeltoolFleet, SendParamsKeepsABackupPerPrinterAndReportsTheCheck) {
    Room room(2, 2);
    // A 600-byte image: the header, record 0x0010 holding the speed as two bytes with the high
    // byte first, a one-byte record under otherId, and 0xFF up to the end.
    auto image = [](std::uint16_t speed, std::uint16_t otherId) {
        Bytes b = imageHead("QEL1", "AB", "SYSNAME", 1);
        append(b, fill(2));
        append(b, recordBytes(0x0010, {static_cast<std::uint8_t>(speed >> 8),
                                       static_cast<std::uint8_t>(speed)}));
        append(b, fill(2));
        append(b, recordBytes(otherId, {0x05}));
        b.resize(600, 0xFF);
        return b;
    };
    // From old to sent, 0x0010 changes from 300 to 45, 0x0030 is added and 0x0021 removed, which
    // is the 1 changed, 1 added, 1 removed the report expects.
    const Bytes old = image(300, 0x0021);
    const Bytes sent = image(45, 0x0030);
    for (const auto& server : room.servers) {
        server->put("params.prm", old, true);
    }
    // A printer that takes the send but keeps serving its old image.
    Bytes stubbornGot;
    // Serves the old image to the backup read, takes the written image into stubbornGot, then
    // serves the old image again to the read after the send.
    room.fakes[0]->run([&](FakeTftpServer& s) {
        if (s.awaitRequest(5s) && s.serveRead(old) && s.awaitRequest(5s) &&
            s.serveWrite(stubbornGot) && s.awaitRequest(5s)) {
            s.serveRead(old);
        }
    });
    // One whose parameter file cannot be read: no backup, so no send.
    int missingRequests = 0;
    room.fakes[1]->run([&](FakeTftpServer& s) {
        // Answers every request that comes within two seconds of the last, so the count below
        // would also catch a send tried after the failed read.
        while (s.awaitRequest(2s)) {
            ++missingRequests;
            s.reply(errorPacket(1, "File not found"));
        }
    });
    // Both file entries name params.prm, the file the real servers hold, and the cfg file labels
    // record 0x0010 Speed, the label in the change lines.
    writeFile(dir_.file("Config.ini"),
              "[InitInfo]\r\nFileName=TYPEA\r\nLanguage=English\r\nPRFileName=params.prm\r\n"
              "PSFileName=params.prm\r\n[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\n"
              "SystemName=SYSNAME\r\n");
    writeFile(dir_.file("TYPEA.cfg"), "config:TYPEA\r\n0x0010,,2,Speed,0,1000\r\n");
    writeFile(dir_.file("new.prm"), str(sent));
    const std::string list = hosts("127.0.0.2 Front\n127.0.0.3 Back\n127.0.0.4 Stubborn\n"
                                   "127.0.0.5 Missing\n");
    const std::string backups = dir_.file("backups");
    const std::string report = dir_.file("report.json");
    std::string err;
    std::string out;
    EXPECT_EQ(run({"fleet", list, "send-params", dir_.file("new.prm"), "--ini",
                   dir_.file("Config.ini"), "--type", "TYPEA", "--backup-dir", backups, "--port",
                   std::to_string(room.port), "--json", report},
                  &err, &out),
              1)
        << err << out;
    // The scripts are joined before stubbornGot and missingRequests are read.
    for (auto& fake : room.fakes) {
        fake->join();
    }
    for (const auto& server : room.servers) {
        EXPECT_EQ(server->get("params.prm"), sent);
    }
    EXPECT_EQ(stubbornGot, sent);
    EXPECT_EQ(missingRequests, 1) << "a printer without a backup gets nothing sent";
    for (const char* printer : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        // Each folder of a printer that was read holds exactly one backup, the image it had before
        // the send.
        EXPECT_EQ(backupsOf(backups + "/" + printer), std::vector<Bytes>{old}) << printer;
    }
    EXPECT_FALSE(std::filesystem::exists(backups + "/127.0.0.5"));

    EXPECT_EQ(out.rfind("printer    name      result  bytes  seconds  verify         message\n", 0),
              0u)
        << out;
    EXPECT_NE(row(out, "127.0.0.2").find("Front     done      600 "), std::string::npos) << out;
    EXPECT_NE(row(out, "127.0.0.2").find(" verified"), std::string::npos) << out;
    // The stubborn printer took all 600 bytes yet counts as failed, because what it gave back
    // differs from what was sent.
    EXPECT_NE(row(out, "127.0.0.4").find("Stubborn  failed    600 "), std::string::npos) << out;
    EXPECT_NE(row(out, "127.0.0.4")
                  .find(" verify failed  verify failed: 1 changed, 1 added, "
                        "1 removed"),
              std::string::npos)
        << out;
    // The printer without a backup shows not sent in the verify column, followed by its read
    // error.
    EXPECT_NE(row(out, "127.0.0.5").find(" not sent       Error received：File not found"),
              std::string::npos)
        << out;

    const auto json = nlohmann::json::parse(readFile(report));
    EXPECT_EQ(json["command"], "send-params");
    EXPECT_EQ(json["image"], dir_.file("new.prm"));
    EXPECT_EQ(json["done"], 2);
    EXPECT_EQ(json["failed"], 2);
    const auto& printers = json["printers"];
    ASSERT_EQ(printers.size(), 4u);
    const std::vector<std::string> verify = {"verified", "verified", "verify failed", "not sent"};
    for (std::size_t i = 0; i < verify.size(); ++i) {
        EXPECT_EQ(printers[i]["verify"], verify[i]) << i;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string backup = printers[i]["backup"];
        EXPECT_EQ(backup.rfind(backups + "/" + printers[i]["printer"].get<std::string>() + "/", 0),
                  0u)
            << backup;
        EXPECT_EQ(printers[i]["changes"], "1 changed, 1 added, 1 removed");
        // Change lines run from the printer's old value to the sent one.
        EXPECT_EQ(printers[i]["change_lines"][0], "changed 0010 Speed: 300 -> 45");
    }
    EXPECT_TRUE(printers[3]["backup"].is_null());
    EXPECT_TRUE(printers[0]["read_back_differences"].empty());
    // The read-back differences run the other way, from the sent value to the one read back, 45 to
    // 300.
    EXPECT_EQ(printers[2]["read_back_differences"][0], "changed 0010 Speed: 45 -> 300");
}

TEST(QeltoolFleetUsage, BadHostsFileSendsNothingAndNamesTheLine) {
    FakeTftpServer server("127.0.0.2", 0);
    TempDir dir;
    const std::string source = dir.file("source");
    writeFile(source, "abc");
    const std::string config = dir.file("Config.ini");
    writeFile(config, "[InitInfo]\r\nFileName=T\r\n[T]\r\nOSLanguageMagic=M\r\n"
                      "InitialMark=I\r\nSystemName=S\r\n");
    struct Case {
        std::string hosts;
        std::vector<std::string> action;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"127.0.0.2\n\n# spare\n127.0.0.300 Back\n",
         {"put", source, "fw"},
         "HOSTS line 4: \"127.0.0.300\" is neither an IPv4 address nor a host name"},
        {"127.0.0.2 A\n127.0.0.2 B\n",
         {"datetime"},
         "HOSTS line 2: 127.0.0.2 is already on line 1"},
        {"127.0.0.2\nlocalhost\n",
         {"get", "p.prm", dir.file("same.prm")},
         "HOSTS line 2: would write the same file as line 1"},
        {"# nobody\n", {"datetime"}, "HOSTS lists no printer"},
        // The report would name a file that does not exist.
        {"127.0.0.2 Caf\xE9\n", {"datetime"}, "HOSTS line 1: the name is not UTF-8 text"},
        {"127.0.0.2 .profile\n",
         {"get", "p.prm", dir.file("{name}")},
         "HOSTS line 1: the name \".profile\" cannot be a file name"},
        // An image that does not read is sent to nobody.
        {"127.0.0.2\n",
         {"send-params", source, "--ini", config, "--type", "T"},
         "データエラー: バイナリデータがありません。"},
    };
    const std::string list = dir.file("hosts");
    // Every case must end with exit code 2, print its message and send no packet within 100 ms.
    for (const Case& c : cases) {
        writeFile(list, c.hosts);
        std::vector<std::string> args{"fleet", list, "--port", std::to_string(server.port())};
        args.insert(args.end(), c.action.begin(), c.action.end());
        std::string err;
        EXPECT_EQ(run(args, &err), 2) << c.hosts;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(server.listen.receive(100ms)) << c.hosts;
    }
    std::string err;
    // A HOSTS file that does not exist also gives 2, and the message names the path.
    EXPECT_EQ(run({"fleet", dir.file("absent"), "datetime"}, &err), 2);
    EXPECT_NE(err.find("absent"), std::string::npos) << err;
    // The get case with one shared target created no file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("same.prm")));
}

TEST(QeltoolFleetCancel, CtrlCSendsTheCancelPacketToEveryRunningTransfer) {
    // No real server here, so this test needs no tftpd-hpa and runs outside the fixture.
    Room room(0, 4);
    constexpr int kRunning = 3;
    std::atomic<int> started{0};
    std::vector<Bytes> last(kRunning);
    for (int i = 0; i < kRunning; ++i) {
        // Takes the request and the first block, then stays silent until
        // the client gives up on it.
        room.fakes[static_cast<std::size_t>(i)]->run([&, i](FakeTftpServer& s) {
            if (!s.awaitRequest(5s)) {
                return;
            }
            s.reply(ackPacket(0));
            bool counted = false;
            // Reads until six seconds pass in silence or a packet whose opcode byte is 5, a TFTP
            // error, arrives; last keeps the final packet seen.
            while (const auto d = s.next(6s)) {
                if (!counted) {
                    counted = true;
                    // Counts each transfer once, on the first data packet after the
                    // acknowledgement.
                    ++started;
                }
                last[static_cast<std::size_t>(i)] = d->bytes;
                if (d->bytes.size() >= 2 && d->bytes[1] == 5) {
                    break;
                }
            }
        });
    }
    TempDir dir;
    const std::string source = dir.file("engine.jfl");
    writeFile(source, str(patternBytes(5000, 3)));
    const std::string list = dir.file("hosts");
    writeFile(list, "127.0.0.2\n127.0.0.3\n127.0.0.4\n127.0.0.5 later\n");
    const std::string report = dir.file("report.json");
    // Qeltool starts the tool without waiting for it, so the test can signal it mid-transfer.
    Qeltool tool({"fleet", list, "put", source, "engine.jfl", "--parallel", "3", "--port",
                  std::to_string(room.port), "--json", report});
    // Waits at most 500 times 10 ms, five seconds, for all three transfers to be under way.
    for (int i = 0; i < 500 && started < kRunning; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(started, kRunning);
    tool.signal(SIGINT);
    for (auto& fake : room.fakes) {
        fake->join();
    }
    EXPECT_EQ(tool.wait(), 130) << tool.err();
    for (int i = 0; i < kRunning; ++i) {
        EXPECT_EQ(last[static_cast<std::size_t>(i)], errorPacket(0, "User cancelled transfer"))
            << Room::address(i);
    }
    // With --parallel 3 every worker is busy when SIGINT arrives, so the fourth printer never
    // receives a request.
    EXPECT_FALSE(room.fakes[3]->listen.receive(100ms)); // never started
    const auto json = nlohmann::json::parse(readFile(report));
    EXPECT_EQ(json["exit_code"], 130);
    // Three running transfers count as cancelled and the fourth as not started.
    EXPECT_EQ(json["cancelled"], 3);
    EXPECT_EQ(json["not_started"], 1);
    EXPECT_EQ(json["printers"][3]["result"], "not started");
}

} // namespace
} // namespace qel::test
