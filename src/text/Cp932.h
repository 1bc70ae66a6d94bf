#pragma once
// The one place where text changes encoding.
//
// Texts that live in files and images (Config.ini values, parameter image
// strings, definition-file descriptions, CSV listings) are cp932 bytes held in
// std::string. Texts shown to the user (captions, messages, status lines) are
// UTF-8 in the core and QString in the widgets. Nothing else converts.

#include <string>
#include <string_view>

namespace qel::text {

// Strict conversions: false (and `out` unspecified) when the input holds a
// sequence the other side cannot represent.
bool cp932ToUtf8(std::string_view in, std::string& out);
bool utf8ToCp932(std::string_view in, std::string& out);

// Lossy conversions for display and for messages: a byte sequence that is not
// valid cp932 shows as U+FFFD; a character cp932 lacks becomes '?'.
std::string displayFromCp932(std::string_view in);
std::string cp932FromUtf8Lossy(std::string_view in);

} // namespace qel::text
