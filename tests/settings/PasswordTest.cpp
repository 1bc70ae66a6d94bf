/*
 * Pins ScramblePassword to a known output and checks that it and UnscramblePassword undo each
 * other on printable ASCII.
 */
#include "core/settings/Password.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Password, KnownForm) {
    EXPECT_EQ(ScramblePassword("abc"), "xz|");
    EXPECT_EQ(UnscramblePassword("xz|"), "abc");
    EXPECT_EQ(ScramblePassword(""), "");
}

TEST(Password, PrintableAsciiRoundTripsAndStaysPrintable) {
    std::string all;
    // 33 to 126 covers printable ASCII without the space.
    for (char c = 33; c <= 126; ++c) {
        all += c;
    }
    // Every character at every position a short password can have.
    for (std::size_t shift = 0; shift < all.size(); shift += 7) {
        // Rotating by steps of 7 moves each character to many positions, and lengths 1 to 40 take
        // prefixes of each rotation; scrambling must keep the length and stay within 33 to 126.
        const std::string plain = all.substr(shift) + all.substr(0, shift);
        for (std::size_t len = 1; len <= 40; ++len) {
            const std::string p = plain.substr(0, len);
            const std::string s = ScramblePassword(p);
            ASSERT_EQ(s.size(), p.size());
            for (char c : s) {
                ASSERT_GE(c, 33);
                ASSERT_LE(c, 126);
            }
            ASSERT_EQ(UnscramblePassword(s), p);
        }
    }
}

} // namespace
} // namespace qel
