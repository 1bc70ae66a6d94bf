// The parsers of what users type and files hold: values of a record's class,
// hexadecimal data, data IDs and definition-file integers. A value either
// gives exactly the record's size or a reason, and readings go back to the
// bytes they came from.
//
// Input: an ID (2 bytes) and a size (1 byte), then the text.

#include "core/params/QelFormatData.h"
#include "core/params/RecordValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto id = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    const std::size_t recordSize = data[2] % 24;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    std::vector<std::uint8_t> bytes;
    std::string error;
    if (qel::ParseValueText(id, text, recordSize, bytes, error, "English")) {
        if (bytes.size() != recordSize || !error.empty()) {
            __builtin_trap();
        }
        // The integer classes read their bytes back exactly.
        const qel::ValueClass cls = qel::ValueClassOf(id);
        if (cls == qel::ValueClass::Signed || cls == qel::ValueClass::Unsigned) {
            std::vector<std::uint8_t> again;
            if (!qel::ParseValueText(id, qel::RecordValueText(id, bytes), recordSize, again, error,
                                     "English") ||
                again != bytes) {
                __builtin_trap();
            }
        }
        if (cls == qel::ValueClass::Text) {
            for (const std::uint8_t b : bytes) {
                if ((b < 0x20 && b != 0) || b == 0x7F) {
                    __builtin_trap(); // no control character gets into a text
                }
            }
        }
    } else if (error.empty()) {
        __builtin_trap();
    }

    bytes.clear();
    if (qel::ParseHexBytes(text, recordSize, bytes, error, "Japanese")) {
        std::vector<std::uint8_t> again;
        if (bytes.size() != recordSize ||
            !qel::ParseHexBytes(qel::BytesToHex(bytes), recordSize, again, error, "English") ||
            again != bytes) {
            __builtin_trap();
        }
    }

    std::uint16_t parsedId = 0;
    if (qel::ParseDataId(text, parsedId)) {
        std::uint16_t again = 0;
        const std::vector<std::uint8_t> idBytes{static_cast<std::uint8_t>(parsedId >> 8),
                                                static_cast<std::uint8_t>(parsedId & 0xFF)};
        if (!qel::ParseDataId(qel::BytesToHex(idBytes), again) || again != parsedId) {
            __builtin_trap();
        }
    }

    std::int32_t value = 0;
    if (qel::ParseDefinitionInt(text, value)) {
        std::int32_t again = 0;
        if (!qel::ParseDefinitionInt(std::to_string(value), again) || again != value) {
            __builtin_trap();
        }
    }
    return 0;
}
