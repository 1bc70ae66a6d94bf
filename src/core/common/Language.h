#pragma once
// The user-interface language, read from Config.ini once at start.
//
// Every message chooses its text by comparing the setting exactly with
// "Japanese" and then with "English". A value that is neither (a hand-edited
// file) would leave messages without any text; such a value is treated as
// Japanese instead, so no box is ever empty and no confirmation is skipped.

#include <string>
#include <string_view>

namespace qel {

inline constexpr std::string_view kJapanese = "Japanese";
inline constexpr std::string_view kEnglish = "English";

// True only for the exact text "English": English captions and messages.
bool isEnglish(std::string_view language);

// The text of the given language: `en` for "English", `ja` for everything else.
const char* pickText(std::string_view language, const char* ja, const char* en);
std::string pickText(std::string_view language, const std::string& ja, const std::string& en);

} // namespace qel
