#pragma once
// Small conversion helpers of the parameter editor: the key filter of the ID
// search field and two converters from text to fixed-size byte fields.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qel {

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// One typed character -> the character to accept, or 0 to reject it.
// Hexadecimal digits pass (a-f upper-cased), every other printable character
// and Enter are rejected, blanks and the other control keys pass unchanged.
char32_t FilterHexKey(char32_t c);

// Writes dest.size() bytes read from the hexadecimal text, right-aligned in
// the field: the text is padded on the left with '0' (or cut on the left) to
// two digits per byte, so "1A2" into two bytes gives 01 A2. Returns true.
// Throws std::invalid_argument, before writing anything, when one of the
// digits used is not hexadecimal.
bool HexTextToBytes(std::span<std::uint8_t> dest, std::string_view text);
bool HexTextToBytes(std::span<char> dest, std::string_view text);

// Lays the text's bytes into the start of a field of dest.size() bytes and
// fills the rest with zero bytes. A text longer than the field does not fit:
// false, and nothing is written.
bool TextToFixedBytes(std::span<std::uint8_t> dest, std::string_view text);
bool TextToFixedBytes(std::span<char> dest, std::string_view text);

// Parses hexadecimal text (no prefix, at most 32 bits) as the integer
// conversion of "0x" + text does. Throws std::invalid_argument for an empty
// or non-hexadecimal text or one above 0xFFFFFFFF.
std::uint32_t HexTextToUInt32(std::string_view text);

} // namespace qel
