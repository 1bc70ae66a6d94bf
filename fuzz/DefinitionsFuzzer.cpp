// The definition-file loader on arbitrary bytes: it either loads or gives a
// message, and the loaded definitions answer look-ups.

#include "core/params/QelFormatData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qel::DefinitionsResult loaded = qel::DefinitionsFromBytes(bytes, "fuzz.cfg");
    if (!loaded.Ok()) {
        if (loaded.Message.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const qel::TQELFormatData& formats = *loaded.Definitions;
    for (const qel::TFormat& f : formats.Definitions) {
        const auto it = formats.FindDefinition(f.DataId);
        if (it == formats.Definitions.end() || it->DataId != f.DataId) {
            __builtin_trap();
        }
    }
    if (formats.Definitions.size() > qel::TQELFormatData::kMaxDefinitions) {
        __builtin_trap();
    }
    return 0;
}
