// The printer list of a fleet run and the local file names of a fleet get.

#include "core/ops/FleetHosts.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(FleetHosts, ReadsAddressesNamesCommentsAndBlankLines) {
    const std::string text = "\xEF\xBB\xBF# print shop, first floor\r\n"
                             "192.168.0.10 Front desk\r\n"
                             "\r\n"
                             "   # indented comment\n"
                             "\tplotter-2.example.com\tBack  room \n"
                             "10.0.0.7\n";
    std::vector<FleetHost> hosts;
    std::string error;
    ASSERT_TRUE(ParseFleetHosts(text, "English", hosts, error)) << error;
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].host, "192.168.0.10");
    EXPECT_EQ(hosts[0].name, "Front desk");
    EXPECT_EQ(hosts[0].line, 2);
    EXPECT_EQ(hosts[1].host, "plotter-2.example.com");
    EXPECT_EQ(hosts[1].name, "Back  room");
    EXPECT_EQ(hosts[1].line, 5);
    EXPECT_EQ(hosts[2].host, "10.0.0.7");
    EXPECT_EQ(hosts[2].name, "");
    EXPECT_EQ(hosts[2].line, 6);
}

TEST(FleetHosts, RefusesABadLineWithItsNumber) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Each case gives only the start of the expected error: "HOSTS line N:" with the 1-based line
    // of the first bad entry, then the reason. A duplicate names both lines, and host names are
    // compared regardless of letter case, so PLOTTER.LAN repeats plotter.lan.
    const std::vector<Case> cases = {
        {"10.0.0.1\n10.0.0.256 big\n", "HOSTS line 2: \"10.0.0.256\" is neither"},
        {"# x\n\n10.0.0\n", "HOSTS line 3: \"10.0.0\" is neither"},
        {"10.0.0.01\n", "HOSTS line 1: \"10.0.0.01\""},
        {"a\nb\nc\nprinter_1\n", "HOSTS line 4: \"printer_1\""},
        {"-printer\n", "HOSTS line 1:"},
        {"printer..lan\n", "HOSTS line 1:"},
        {"10.0.0.1\n255.255.255.255\n", "HOSTS line 2: 255.255.255.255 is not a printer's address"},
        {"0.0.0.0\n", "HOSTS line 1: 0.0.0.0 is not a printer's address"},
        {"10.0.0.1 A\n10.0.0.2\nPlotter.lan\n10.0.0.1 B\n",
         "HOSTS line 4: 10.0.0.1 is already on line 1"},
        {"plotter.lan\nPLOTTER.LAN\n", "HOSTS line 2: PLOTTER.LAN is already on line 1"},
        {"10.0.0.1 a\x1b[2Jb\n", "HOSTS line 1: the name holds a control character"},
        {"10.0.0.1 Caf\xE9\n", "HOSTS line 1: the name is not UTF-8 text"},
        {"10.0.0.1 ok\n10.0.0.2 a\xED\xA0\x80\n", "HOSTS line 2: the name is not UTF-8 text"},
        {"# only comments\n\n", "HOSTS lists no printer"},
        {"", "HOSTS lists no printer"},
    };
    for (const Case& c : cases) {
        std::vector<FleetHost> hosts;
        std::string error;
        EXPECT_FALSE(ParseFleetHosts(c.text, "English", hosts, error)) << c.text;
        // find returning 0 means the error begins with the expected text; anything after that
        // prefix is not checked.
        EXPECT_EQ(error.find(c.message), 0u) << error;
    }
    std::vector<FleetHost> hosts;
    std::string error;
    // The language argument only picks the message text: the same line-2 error gets a Japanese
    // prefix here.
    EXPECT_FALSE(ParseFleetHosts("10.0.0.1\n300.0.0.1\n", "Japanese", hosts, error));
    EXPECT_EQ(error.find("HOSTS の 2 行目: "), 0u) << error;

    // A Windows file is cp932: its names must be cp932 text.
    EXPECT_TRUE(
        ParseFleetHosts("10.0.0.1 \x91\x4F\n", "English", hosts, error, HostsEncoding::Cp932))
        << error;
    // Under Cp932 the name bytes are kept exactly as given, with no conversion.
    EXPECT_EQ(hosts[0].name, "\x91\x4F"); // 前
    // The first byte of that pair on its own is refused, and here the whole message is compared,
    // not just its start.
    EXPECT_FALSE(ParseFleetHosts("10.0.0.1 \x91\n", "English", hosts, error, HostsEncoding::Cp932));
    EXPECT_EQ(error, "HOSTS line 1: the name is not cp932 text");
}

TEST(FleetHosts, DottedAddresses) {
    // Both the all-zeros and all-ones addresses pass here, although ParseFleetHosts refuses them
    // as printer addresses.
    for (const char* good : {"0.0.0.0", "127.0.0.2", "255.255.255.255", "10.200.30.4"}) {
        EXPECT_TRUE(IsDottedAddress(good)) << good;
    }
    // A valid address has exactly four decimal parts, each 0 to 255, with no empty part and no
    // leading zero.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "01.2.3.4", "1..3.4", "1.2.3.4.",
                            ".1.2.3", "1.2.3.1000", "a.b.c.d"}) {
        EXPECT_FALSE(IsDottedAddress(bad)) << bad;
    }
}

TEST(FleetHosts, LocalPathsFromThePattern) {
    std::vector<FleetHost> hosts;
    std::string error;
    ASSERT_TRUE(ParseFleetHosts("10.0.0.1 front\n10.0.0.2\n", "English", hosts, error));
    std::vector<std::string> paths;
    ASSERT_TRUE(FleetLocalPaths("params/{name}-{host}.prm", hosts, "English", paths, error))
        << error;
    EXPECT_EQ(paths, (std::vector<std::string>{"params/front-10.0.0.1.prm",
                                               "params/10.0.0.2-10.0.0.2.prm"}));

    // Every printer writing one file would keep only the last one.
    EXPECT_FALSE(FleetLocalPaths("all.prm", hosts, "English", paths, error));
    EXPECT_EQ(error, "HOSTS line 2: would write the same file as line 1: all.prm");

    for (const char* name : {"../etc", "a/b", "a\\b", "..", ".", ".profile", ". x"}) {
        hosts = {{"10.0.0.1", "x", 1}, {"10.0.0.2", name, 7}};
        EXPECT_FALSE(FleetLocalPaths("{name}.prm", hosts, "English", paths, error)) << name;
        EXPECT_EQ(error.find("HOSTS line 7: the name"), 0u) << error;
        // The host alone is always a safe file name.
        EXPECT_TRUE(FleetLocalPaths("{host}.prm", hosts, "English", paths, error)) << error;
    }

    // Windows finds the same file whatever the case of its letters; a
    // letter-like trail byte of a cp932 character is no letter.
    struct Case {
        // The pair differs only in letter case, or only in the second byte of a two-byte
        // character.
        std::string a, b;
        bool sameOnWindows;
    };
    const Case cases[] = {
        {"Front", "FRONT", true},
        {"\x83\x41", "\x83\x61", false}, // ア and ャ: second bytes 'A' and 'a'
    };
    for (const auto& c : cases) {
        hosts = {{"10.0.0.1", c.a, 1}, {"10.0.0.2", c.b, 2}};
        // With the last argument false, paths are compared exactly, so both pairs pass; with it
        // true, only the "Front"/"FRONT" pair collides and is refused.
        EXPECT_TRUE(FleetLocalPaths("out/{name}.prm", hosts, "English", paths, error, false))
            << error;
        EXPECT_EQ(FleetLocalPaths("out/{name}.prm", hosts, "English", paths, error, true),
                  !c.sameOnWindows)
            << error;
    }
}

} // namespace
} // namespace qel
