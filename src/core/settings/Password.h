#pragma once
// The firmware-download password is stored scrambled in Config.ini: each
// byte is shifted within the printable range by an amount that grows with
// its position. Keyless and stateless; the length never changes.

#include <string>
#include <string_view>

namespace qel {

std::string ScramblePassword(std::string_view plain);
std::string UnscramblePassword(std::string_view stored);

} // namespace qel
