#pragma once
// A record's data as the user edits it: as hexadecimal bytes and as a value
// read the way the CSV listing reads it for the record's data ID (see
// CsvListing.h). The size of a record is fixed: every conversion here
// produces exactly the size asked for, or refuses with a text saying why.
//
// Texts: values of ID 5 are cp932 data texts; the other values and all hex
// texts are ASCII; refusals are UTF-8 display texts in the language given.

#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// How the value of a data ID reads: the one table of the value classes. The
// CSV listing, the edit dialog, qeltool set and the range check all read
// values through it.
enum class ValueClass {
    Text,     // ID 5: text up to the first zero byte, zero-padded
    Single,   // 52-54: IEEE single, a big-endian bit pattern of 1 to 4 bytes
    Signed,   // 97-102, 113-130, 250-321, 500-4189, 30509: 1, 2, 4 or 8 bytes
    Unsigned, // all others: 1 to 8 bytes
};

ValueClass ValueClassOf(std::uint16_t dataId);

// Whether data of this size has a value reading in the ID's class (the CSV
// leaves the value empty otherwise, and only hex can be edited).
bool HasValueReading(std::uint16_t dataId, std::size_t size);

// Two upper-case hexadecimal digits per byte, no separator.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

// The value exactly as the CSV listing writes it: ID 5 text up to the first
// zero byte; 52-54 the data as the bit pattern of an IEEE 754 single, in
// general numeric format; the signed class in two's complement of 1, 2, 4 or
// 8 bytes; others unsigned of up to 8 bytes. Empty where the size has no
// reading (HasValueReading).
std::string RecordValueText(std::uint16_t dataId, std::span<const std::uint8_t> bytes);

// General numeric format: at most 15 significant digits, no trailing zeros,
// a decimal point only with a fraction; plain notation for zero and for
// magnitudes from 0.00001 up to 15 digits before the point, otherwise
// scientific as mantissa, "E" and the exponent with a minus sign only when
// negative and no leading zeros ("1.5E20", "1E-6"). Infinities and NaN read
// "INF", "-INF" and "NAN".
std::string FormatGeneral(double value);

// Hexadecimal text -> `size` bytes. An optional "0x" prefix and blanks
// between the digits are allowed; there must be exactly two digits per byte.
// On a refusal `bytes` is unchanged and `error` says why.
bool ParseHexBytes(std::string_view text, std::size_t size, std::vector<std::uint8_t>& bytes,
                   std::string& error, std::string_view language);

// A value in the ID's class -> `size` bytes (big-endian for numbers; text
// zero-padded). Refused: a size the class cannot read, text not of the
// class, a number that does not fit the width, a text longer than the size
// or holding a zero byte, a line break or another control character. Blanks
// around a number are ignored.
bool ParseValueText(std::uint16_t dataId, std::string_view value, std::size_t size,
                    std::vector<std::uint8_t>& bytes, std::string& error,
                    std::string_view language);

// A data ID as the list shows it: hexadecimal, "001A", "1A" or "0x1A".
bool ParseDataId(std::string_view text, std::uint16_t& dataId);

// The definition's range as "MIN ～ MAX (MINHEX ～ MAXHEX)" for data of this
// size (the limits in decimal, then in the list's digits); empty without a
// range.
std::string RangeText(const TFormat& definition, std::size_t size);

// A record's value against its definition's range: the value read as its
// class reads it (two's complement for the signed class, single precision
// for 52-54, unsigned otherwise) against the limits as the definition gives
// them, both limits inside. NoRange without a definition or range; Unknown
// when the data has no value reading (text, an empty record, a size the
// class cannot read). The one range rule: the list colours rows by it, and
// edits, qeltool set and the listings check against it.
enum class RangeState { NoRange, Inside, Outside, Unknown };
RangeState CheckRange(const TParamRecord& record, const TFormat* definition);
bool IsOutOfRange(const TParamRecord& record, const TFormat* definition);

} // namespace qel
