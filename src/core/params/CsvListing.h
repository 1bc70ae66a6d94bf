#pragma once
// The CSV listing of the parameter list: cp932, CR LF after every line,
// fields joined by single commas with no quoting or escaping.
//
//   バージョン,<firmware version>
//   機種名,<machine type>
//   データID,データサイズ,データ内容,データ値,コメント
//   <ID decimal>,<size>,0x<data hex>,<value>,<explanation>     one per row
//
// The value reads the data by data ID:
//   5                      text up to the first zero byte
//   52-54                  IEEE 754 single (the data as a big-endian bit
//                          pattern, 1 to 4 bytes), general numeric format
//   97-102, 113-130, 250-321, 500-4189, 30509
//                          signed integer of 1, 2, 4 or 8 bytes
//   all others             unsigned integer of up to 8 bytes
// A value that the data cannot give is left empty: another size in the
// signed class, more than 8 bytes in the unsigned class, an empty record
// outside ID 5, and an empty record or one of more than 4 bytes under the
// single-precision IDs. An explanation that holds a comma adds fields to its
// line, as it always has; readers of these files expect exactly that. A CR
// or LF inside a field (a text record may hold them) is written as a space:
// every record is one line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/ParamRows.h"
#include "core/params/QelParamData.h"

namespace qel {

// The value field for a record with this ID and these data texts (two
// hexadecimal digits per byte).
std::string CsvValue(std::uint16_t dataId, std::string_view dataHex);

// General numeric format: at most 15 significant digits, no trailing zeros,
// a decimal point only with a fraction; plain notation for zero and for
// magnitudes from 0.00001 up to 15 digits before the point, otherwise
// scientific as mantissa, "E" and the exponent with a minus sign only when
// negative and no leading zeros ("1.5E20", "1E-6"). Infinities and NaN read
// "INF", "-INF" and "NAN".
std::string FormatGeneral(double value);

// One row line, without its line end.
std::string CsvRowLine(const ParamRowTexts& row);

// The whole listing: header lines, then the rows in the given order.
std::string MakeCsvListing(std::string_view firmVersion, std::string_view machineType,
                           const std::vector<ParamRowTexts>& rows);

// The largest listing read: an image's listing is a few hundred kilobytes.
inline constexpr std::uint64_t kMaxCsvFileBytes = std::uint64_t{64} << 20;

// Where a listing could not be read: its line (1-based) and why (UTF-8).
struct CsvReadError {
    std::size_t line = 0;
    std::string message;
};

// The records of a listing, in its order, appended to `records`: ID from
// field 1 (decimal), data from field 3 ("0x" and two hexadecimal digits per
// byte), checked against the size in field 2. The fields after the third
// (the value and an explanation, which may hold commas) are not read. Lines
// end with LF or CR LF; empty lines and the three header lines are skipped.
// False on the first row that does not read, with its line and the reason.
bool ReadCsvRecords(std::string_view listing, std::string_view language, TParams& records,
                    CsvReadError& error);

} // namespace qel
