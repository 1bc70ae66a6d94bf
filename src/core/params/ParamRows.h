#pragma once
// How a data record becomes the texts of one row of the parameter list. The
// list view and the CSV listing both start from these texts. All texts are
// cp932.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

namespace qel {

struct ParamRowTexts {
    std::string DataId;      // "%04X"
    std::string Description; // the definition's; empty without one
    std::string Size;        // "%d"
    std::string Data;        // "%02X" per byte, no separator
    std::string Minimum;     // see MakeRowTexts; often empty
    std::string Maximum;
};

// The row of one record; `definition` is null when the record has none.
// Minimum and maximum are shown when the definition has a range and the
// record is at most 16 bytes long: the 64-bit value in 16 hexadecimal digits
// of which the last 2 x size are kept (all 16 above 8 bytes).
ParamRowTexts MakeRowTexts(const TParamRecord& record, const TFormat* definition);
// The same written into `row`, whose texts are replaced.
void MakeRowTexts(const TParamRecord& record, const TFormat* definition, ParamRowTexts& row);

// Single texts of a row, as MakeRowTexts makes them: the data ID, the data
// bytes, and the minimum or maximum (empty where the row shows none).
std::string RowIdText(std::uint16_t dataId);
std::string RowDataText(const TParamRecord& record);
std::string RowLimitText(const TParamRecord& record, const TFormat* definition, bool maximum);

// The rows of every record in image order; `formats` may be null (no
// definition set loaded).
std::vector<ParamRowTexts> MakeRows(const TParams& records, const TQELFormatData* formats);

// 512 plus, for each record, its encoded size: what the status line shows as
// the data size in use.
std::size_t UsedImageBytes(const TParams& records);

} // namespace qel
