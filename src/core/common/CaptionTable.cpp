/*
 * A linear search up to the end marker; it returns null for a null table or for the marker's own
 * id.
 */
#include "core/common/CaptionTable.h"

namespace qel {

const TextEntry* FindTextEntry(const TextEntry* table, std::uint8_t id) {
    if (table == nullptr || id == kTableEnd) {
        return nullptr;
    }
    for (const TextEntry* e = table; e->id != kTableEnd; ++e) {
        if (e->id == id) {
            return e;
        }
    }
    return nullptr;
}

} // namespace qel
