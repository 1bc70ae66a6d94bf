#pragma once
// The one place where text changes encoding.
//
// Texts that live in files and images (Config.ini values, parameter image
// strings, definition-file descriptions, CSV listings) are cp932 bytes held in
// std::string. Texts shown to the user (captions, messages, status lines) are
// UTF-8 in the core and QString in the widgets. Nothing else converts.

#include <filesystem>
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

// File-system paths stay in the platform's own form, std::filesystem::path
// (bytes, normally UTF-8, on Linux; UTF-16 on Windows), from the dialog or
// the command line to the system call. Only these functions turn text into a
// path or a path into text.
//
// A name composed from cp932 texts (a machine type, "_新規.bin", a name
// found in an image) as a path. False when the bytes are not cp932.
bool pathFromCp932(std::string_view cp932, std::filesystem::path& out);
// The same, never failing: a byte that is not cp932 becomes U+FFFD.
std::filesystem::path pathFromCp932Lossy(std::string_view cp932);
// A path as cp932 text, for the places that store one as data (the folder
// keys of Config.ini). False when it holds a character cp932 lacks.
bool cp932FromPath(const std::filesystem::path& path, std::string& out);
// A path as typed on the command line: UTF-8 on Windows (qeltool's start
// converts the UTF-16 command line), the system's own bytes elsewhere.
std::filesystem::path pathFromArgument(std::string_view argument);
// A path for messages, titles and reports (UTF-8): exact when it can be,
// otherwise a byte that is not UTF-8 shows as U+FFFD.
std::string displayPath(const std::filesystem::path& path);

#ifdef _WIN32
// The command line and the console on Windows: UTF-16 to UTF-8 and back.
bool wideToUtf8(std::wstring_view in, std::string& out);
bool utf8ToWide(std::string_view in, std::wstring& out);
bool cp932ToWide(std::string_view in, std::wstring& out);
bool wideToCp932(std::wstring_view in, std::string& out);
#endif

} // namespace qel::text
