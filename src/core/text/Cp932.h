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

#ifdef _WIN32
// File paths at the Windows API: the core holds them as cp932 bytes and
// hands the wide-character functions UTF-16, so a folder name outside the
// system's ANSI code page still opens. Strict, as above.
bool cp932ToWide(std::string_view in, std::wstring& out);
bool wideToCp932(std::wstring_view in, std::string& out);
#endif

} // namespace qel::text
