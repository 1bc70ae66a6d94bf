#pragma once
// Texts that come from a printer or a file, made safe to print on a terminal
// or in a table: no control character (C0, DEL, C1) reaches the output, so
// such a text can neither move the cursor, retitle the window nor start a
// line of its own.

#include <string>
#include <string_view>

namespace qel::text {

// `utf8` with every control character replaced by '?': the C0 controls
// (below U+0020, line breaks and tabs included unless `keepLineBreaks`
// keeps LF), DEL and the C1 controls U+0080 to U+009F. A byte that starts no
// valid UTF-8 sequence is replaced too.
std::string ReplaceControls(std::string_view utf8, bool keepLineBreaks = false);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

} // namespace qel::text
