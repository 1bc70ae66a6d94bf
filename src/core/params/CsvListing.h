#pragma once
// The CSV listing of the parameter list: cp932, CR LF after every line,
// fields joined by single commas with no quoting or escaping.
//
//   バージョン,<firmware version>
//   機種名,<machine type>
//   データID,データサイズ,データ内容,データ値,コメント
//   <ID decimal>,<size>,0x<data hex>,<value>,<explanation>     one per row
//
// The value reads the data by the data ID's class (see RecordValue.h); a
// value that the data cannot give is left empty. An explanation that holds a comma adds fields to its
// line, as it always has; readers of these files expect exactly that. A CR
// or LF inside a field (a text record may hold them) is written as a space:
// every record is one line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/ParamRows.h"
#include "core/params/QelParamData.h"
#include "core/params/RecordValue.h"

namespace qel {

// The value field for a record with this ID and these data texts (two
// hexadecimal digits per byte): the record's value as RecordValueText reads
// it (core/params/RecordValue.h, one reading per value class).
std::string CsvValue(std::uint16_t dataId, std::string_view dataHex);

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
