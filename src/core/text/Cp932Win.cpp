// Windows side of the text module: the system's own code page 932 table
// (MultiByteToWideChar / WideCharToMultiByte) in place of iconv. Behaves as
// the iconv side does: strict conversions fail on a byte sequence or a
// character the other side lacks; the lossy ones replace a bad byte with
// U+FFFD and a missing character with '?'.

#include "core/text/Cp932.h"

#include <windows.h>

namespace qel::text {
namespace {

constexpr UINT kCp932 = 932;

bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes Windows maps to control or private-use characters although no
// cp932 character uses them; iconv's table rejects them, and so do we.
bool isUnusedSingleByte(unsigned char b) {
    return b == 0x80 || b == 0xA0 || b >= 0xFD;
}

bool hasUnusedSingleByte(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (isLeadByte(b)) {
            ++i; // the trail byte may take any value
        } else if (isUnusedSingleByte(b)) {
            return true;
        }
    }
    return false;
}

bool toWide(UINT codePage, std::string_view in, std::wstring& out) {
    out.clear();
    if (in.empty()) {
        return true;
    }
    if (codePage == kCp932 && hasUnusedSingleByte(in)) {
        return false;
    }
    const int length = static_cast<int>(in.size());
    const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length,
                                        nullptr, 0);
    if (n <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length, out.data(),
                                 n) == n;
}

bool fromWide(UINT codePage, std::wstring_view in, std::string& out) {
    out.clear();
    if (in.empty()) {
        return true;
    }
    const int length = static_cast<int>(in.size());
    // UTF-8 takes no default character; cp932 must not silently substitute
    // one, nor a best-fit look-alike.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int n =
        ::WideCharToMultiByte(codePage, flags, in.data(), length, nullptr, 0, nullptr,
                              usedDefaultOut);
    if (n <= 0 || usedDefault) {
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(codePage, flags, in.data(), length, out.data(), n, nullptr,
                                 usedDefaultOut) == n &&
           !usedDefault;
}

bool convert(UINT from, UINT to, std::string_view in, std::string& out) {
    std::wstring wide;
    return toWide(from, in, wide) && fromWide(to, wide, out);
}

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

} // namespace

bool cp932ToUtf8(std::string_view in, std::string& out) {
    return convert(kCp932, CP_UTF8, in, out);
}

bool utf8ToCp932(std::string_view in, std::string& out) {
    return convert(CP_UTF8, kCp932, in, out);
}

std::string displayFromCp932(std::string_view in) {
    std::string out;
    if (cp932ToUtf8(in, out)) {
        return out;
    }
    // Character by character: a bad byte shows as U+FFFD and the next byte
    // starts afresh.
    out.clear();
    std::string piece;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        const std::size_t n = isLeadByte(b) && i + 1 < in.size() ? 2 : 1;
        if (cp932ToUtf8(in.substr(i, n), piece)) {
            out += piece;
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string cp932FromUtf8Lossy(std::string_view in) {
    std::string out;
    if (utf8ToCp932(in, out)) {
        return out;
    }
    out.clear();
    std::string piece;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t n = utf8SequenceLength(static_cast<unsigned char>(in[i]));
        n = std::min(n, in.size() - i);
        if (utf8ToCp932(in.substr(i, n), piece)) {
            out += piece;
        } else {
            out += '?';
        }
        i += n;
    }
    return out;
}

bool cp932ToWide(std::string_view in, std::wstring& out) {
    return toWide(kCp932, in, out);
}

bool wideToCp932(std::wstring_view in, std::string& out) {
    return fromWide(kCp932, in, out);
}

bool wideToUtf8(std::wstring_view in, std::string& out) {
    return fromWide(CP_UTF8, in, out);
}

bool utf8ToWide(std::string_view in, std::wstring& out) {
    return toWide(CP_UTF8, in, out);
}

// Paths on Windows are UTF-16, as the wide-character functions take them.

bool pathFromCp932(std::string_view cp932, std::filesystem::path& out) {
    std::wstring wide;
    if (!cp932ToWide(cp932, wide)) {
        return false;
    }
    out = std::filesystem::path(std::move(wide));
    return true;
}

std::filesystem::path pathFromCp932Lossy(std::string_view cp932) {
    std::wstring wide;
    utf8ToWide(displayFromCp932(cp932), wide);
    return std::filesystem::path(std::move(wide));
}

bool cp932FromPath(const std::filesystem::path& path, std::string& out) {
    return wideToCp932(path.native(), out);
}

std::filesystem::path pathFromArgument(std::string_view argument) {
    std::wstring wide;
    if (!utf8ToWide(argument, wide)) {
        // Not UTF-8: each byte as the character of the same number, so the
        // name still reaches the system (which then reports it missing).
        wide.assign(argument.begin(), argument.end());
    }
    return std::filesystem::path(std::move(wide));
}

std::string displayPath(const std::filesystem::path& path) {
    std::string out;
    if (wideToUtf8(path.native(), out)) {
        return out;
    }
    // An unpaired surrogate: character by character.
    out.clear();
    std::string piece;
    for (const wchar_t c : path.native()) {
        if (wideToUtf8(std::wstring_view(&c, 1), piece)) {
            out += piece;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

} // namespace qel::text
