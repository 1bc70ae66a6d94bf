/*
 * Chooses message text by language: only the exact setting "English" picks the English text, and
 * every other value picks Japanese.
 */
#include "core/common/Language.h"

namespace qel {

bool isEnglish(std::string_view language) { return language == kEnglish; }

const char* pickText(std::string_view language, const char* ja, const char* en) {
    return isEnglish(language) ? en : ja;
}

std::string pickText(std::string_view language, const std::string& ja, const std::string& en) {
    return isEnglish(language) ? en : ja;
}

} // namespace qel
