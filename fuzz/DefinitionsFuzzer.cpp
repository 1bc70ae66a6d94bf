// The definition-file loader on arbitrary bytes: it either loads or fails
// with FileReadError, and the loaded definitions answer look-ups.

#include "FuzzSupport.h"
#include "core/params/QelFormatData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qel::fuzz::SilentDialogs dialogs;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const qel::TQELFormatData formats =
            qel::TQELFormatData::FromBytes(bytes, "fuzz.cfg", dialogs);
        for (const qel::TFormat& f : formats.Definitions) {
            const auto it = formats.FindDefinition(f.DataId);
            if (it == formats.Definitions.end() || it->DataId != f.DataId) {
                __builtin_trap();
            }
        }
        if (formats.Definitions.size() > qel::TQELFormatData::kMaxDefinitions) {
            __builtin_trap();
        }
    } catch (const qel::FileReadError&) {
    }
    return 0;
}
