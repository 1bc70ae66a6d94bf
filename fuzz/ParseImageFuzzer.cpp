// ParseImage on arbitrary bytes. The first input byte picks one of a few
// machine types (header texts of different lengths), the rest is the image.
// An image that parses must build, and the built image must parse back to
// the same fields and records.

#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>

namespace {

const qel::TModelData kTypes[] = {
    {"QEL1", "AB", "SYSNAME"},             // the usual header
    {"Q", "M", "S"},                       // short texts
    {"QEL", "INITMARK9", "SYSTEM789"},     // L1 + L2 = 18, the most that fits
    {"QEL1", "INITIALMARK", "SYSTEMNAME"}, // L1 + L2 = 21: counter table at 64
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qel::TModelData& type = kTypes[data[0] % std::size(kTypes)];

    qel::TQELParamData image;
    image.Image.assign(data + 1, data + size);
    image.ImageSize = static_cast<std::int32_t>(image.Image.size());
    if (!image.ParseImage(type).Ok()) {
        return 0;
    }
    const qel::TParams records = image.Records;
    const std::vector<qel::TOptCount> counters = image.OptionCounters;
    if (!image.BuildImage().Ok()) {
        // Only header texts that do not fit the 32-byte header may refuse.
        if (image.InitialMark.size() + image.SystemName.size() <= 18) {
            __builtin_trap();
        }
        return 0;
    }
    if (image.Image.size() != size - 1 || !image.ParseImage(type).Ok() || image.Records != records ||
        image.OptionCounters != counters) {
        __builtin_trap();
    }
    return 0;
}
