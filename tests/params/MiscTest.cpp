/*
 * Checks the hexadecimal and fixed-width text helpers used for editing. One filter upper-cases hex
 * keys. Two conversions turn hex text into a right-aligned byte field or a 32-bit value, and one
 * copy puts plain text into a zero-padded field. The cases pin down short, long, empty and non-hex
 * input.
 */
#include "core/params/Misc.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel {
namespace {

// Hex digits come back upper-cased. Other printable keys, non-ASCII characters and carriage return
// map to 0, while backspace, space, tab and 0x1B pass unchanged.
TEST(FilterHexKeyTest, AcceptsHexDigitsUpperCasedAndPassesBlanksAndControls) {
    const struct {
        char32_t in;
        char32_t out;
    } cases[] = {
        {U'0', U'0'},   {U'9', U'9'},   {U'a', U'A'}, {U'b', U'B'}, {U'f', U'F'},
        {U'F', U'F'},   {U'g', 0},      {U'G', 0},    {U'z', 0},    {U'-', 0},
        {U'x', 0},      {U'あ', 0},     {U'\r', 0}, // Enter
        {U'\b', U'\b'},                             // Backspace
        {U' ', U' '},   {U'\t', U'\t'}, {0x1B, 0x1B},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilterHexKey(c.in), c.out) << static_cast<unsigned>(c.in);
    }
}

TEST(HexTextToBytesTest, RightAlignsTheTextInTheField) {
    const struct {
        const char* text;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"00FF", {0x00, 0xFF}},
        {"00FF", {0x00, 0x00, 0xFF}},
        {"1A2", {0x01, 0xA2}},
        {"1a2b", {0x1A, 0x2B}},
        {"123456", {0x34, 0x56}}, // only the last 2n digits count
        {"", {0x00}},
        {"41", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41}}, // wider than sixteen digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Prefilling with 0xEE shows that every byte of the field is written, leading zeros
        // included. For example, "00FF" into three bytes gives 00 00 FF, and the odd count of
        // "1A2" leaves a lone leading nibble 01.
        std::vector<std::uint8_t> out(c.bytes.size(), 0xEE);
        EXPECT_TRUE(HexTextToBytes(std::span<std::uint8_t>(out), c.text));
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(HexTextToBytesTest, NonHexDigitsThrowBeforeWriting) {
    // A space inside the text counts as a non-hex character, as does a minus sign.
    for (const char* text : {"0G", "G0", "1 2", "-1"}) {
        SCOPED_TRACE(text);
        std::array<char, 2> out{'x', 'y'};
        EXPECT_THROW(HexTextToBytes(std::span<char>(out), text), std::invalid_argument);
        EXPECT_EQ(out[0], 'x');
        EXPECT_EQ(out[1], 'y');
    }
}

TEST(TextToFixedBytesTest, PadsWithZerosAndRefusesTextsThatDoNotFit) {
    std::array<std::uint8_t, 4> field{9, 9, 9, 9};
    EXPECT_TRUE(TextToFixedBytes(std::span<std::uint8_t>(field), "AB"));
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{0x41, 0x42, 0x00, 0x00}));

    EXPECT_TRUE(TextToFixedBytes(std::span<std::uint8_t>(field), "WXYZ"));
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{'W', 'X', 'Y', 'Z'}));

    // One byte too long: nothing written, next to the field included.
    std::array<char, 6> buffer{'-', '-', '-', '-', '-', '-'};
    EXPECT_FALSE(TextToFixedBytes(std::span<char>(buffer.data() + 1, 4), "12345"));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "------");

    // A text exactly as long as the field is copied with no terminator.
    std::string date = "2024/5/6/1/7/8";
    std::vector<char> transfer(date.size(), '\0');
    EXPECT_TRUE(TextToFixedBytes(std::span<char>(transfer), date));
    EXPECT_EQ(std::string(transfer.begin(), transfer.end()), date);
}

TEST(HexTextToUInt32Test, ReadsUpTo32Bits) {
    EXPECT_EQ(HexTextToUInt32("1a"), 0x1Au);
    EXPECT_EQ(HexTextToUInt32("FFFFFFFF"), 0xFFFFFFFFu);
    // Leading zeros beyond eight digits are accepted, since only the value must fit 32 bits; a 0x
    // prefix is not hex.
    EXPECT_EQ(HexTextToUInt32("00000000000001"), 1u);
    EXPECT_THROW(HexTextToUInt32("100000000"), std::invalid_argument);
    EXPECT_THROW(HexTextToUInt32(""), std::invalid_argument);
    EXPECT_THROW(HexTextToUInt32("0x1"), std::invalid_argument);
}

} // namespace
} // namespace qel
