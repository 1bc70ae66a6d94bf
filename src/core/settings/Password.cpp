#include "core/settings/Password.h"

#include <cstdint>

namespace qel {
namespace {

// `delta` is the position term: +(i + 22) to scramble, -(i) + 166 to undo.
std::string transform(std::string_view in, bool scramble) {
    std::string out(in.size(), '\0');
    for (std::size_t k = 0; k < in.size(); ++k) {
        const int i = static_cast<int>(k + 1);
        // The byte minus 33 taken as a signed 8-bit value, as the stored form defines it.
        // NOLINTNEXTLINE(bugprone-signed-char-misuse)
        const int c = static_cast<std::int8_t>(static_cast<std::uint8_t>(in[k]) - 33);
        // C++ '%' truncates like the stored form expects.
        const int e = scramble ? (c + i + 22) % 94 : (c - i + 166) % 94;
        out[k] = static_cast<char>(static_cast<std::uint8_t>(e + 33));
    }
    return out;
}

} // namespace

std::string ScramblePassword(std::string_view plain) { return transform(plain, true); }

std::string UnscramblePassword(std::string_view stored) { return transform(stored, false); }

} // namespace qel
