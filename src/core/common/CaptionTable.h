#pragma once
// Caption tables: every form keeps its texts as a table of entries (id,
// Japanese text, English text). Forms are designed with the Japanese texts;
// in English mode a form looks up each control's id and sets the English
// text. An entry with id 227 ends a table; a control whose id is not in the
// table keeps its design caption.

#include <cstdint>

namespace qel {

struct TextEntry {
    std::uint8_t id;
    const char* ja;   // UTF-8
    const char* en;   // UTF-8
};

inline constexpr std::uint8_t kTableEnd = 227;

// The first entry with `id` before the end marker, or null.
const TextEntry* FindTextEntry(const TextEntry* table, std::uint8_t id);

} // namespace qel
