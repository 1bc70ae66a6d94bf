// The CSV listing's reader: any bytes either give records or a refusal with
// its line, and the records it reads, listed again, read back the same.

#include "core/params/CsvListing.h"
#include "core/params/ParamRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    qel::TParams records;
    qel::CsvReadError error;
    if (!qel::ReadCsvRecords(listing, "English", records, error)) {
        if (error.line == 0 || error.message.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    std::vector<qel::ParamRowTexts> rows;
    for (const qel::TParamRecord& r : records) {
        if (r.Size() > qel::TQELParamData::kMaxRecordSize) {
            __builtin_trap();
        }
        rows.push_back(qel::MakeRowTexts(r, nullptr));
    }
    const std::string again = qel::MakeCsvListing("V", "T", rows);
    // One line per record and three header lines, whatever the data hold.
    std::size_t lines = 0;
    for (const char c : again) {
        lines += c == '\n' ? 1 : 0;
    }
    if (lines != records.size() + 3) {
        __builtin_trap();
    }
    qel::TParams back;
    if (!qel::ReadCsvRecords(again, "English", back, error) || back != records) {
        __builtin_trap();
    }
    return 0;
}
