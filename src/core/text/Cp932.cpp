#include "core/text/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace qel::text {
namespace {

// glibc's "CP932" is Microsoft's table: it round-trips the characters that
// Windows users type (～ ① － ∥ ...), which "SHIFT_JIS" rejects.
constexpr const char* kCp932 = "CP932";
constexpr const char* kUtf8 = "UTF-8";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open reports failure as (iconv_t)-1
    [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` into `out`. On an invalid or unconvertible sequence calls
    // `onBad(out)` and skips `badLength` bytes when a replacement is wanted,
    // or fails when `onBad` is null.
    template <typename OnBad>
    bool run(std::string_view in, std::string& out, OnBad onBad, std::size_t badLength) {
        out.clear();
        if (!ok()) {
            return false;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): iconv's API takes char**
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, sizeof buf - dstLeft);
            if (rc == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    continue;
                }
                // EILSEQ or EINVAL (truncated sequence at the end)
                if (!onBad(out)) {
                    return false;
                }
                const std::size_t skip = std::min(badLength, srcLeft);
                src += skip;
                srcLeft -= skip;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, sizeof buf - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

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
    Converter c(kUtf8, kCp932);
    return c.run(in, out, [](std::string&) { return false; }, 1);
}

bool utf8ToCp932(std::string_view in, std::string& out) {
    Converter c(kCp932, kUtf8);
    return c.run(in, out, [](std::string&) { return false; }, 1);
}

std::string displayFromCp932(std::string_view in) {
    std::string out;
    Converter c(kUtf8, kCp932);
    c.run(in, out, [](std::string& o) { o += "\xEF\xBF\xBD"; return true; }, 1);
    return out;
}

std::string cp932FromUtf8Lossy(std::string_view in) {
    // Convert character by character so that a skipped character is skipped
    // whole, whatever its UTF-8 length.
    std::string out;
    std::string piece;
    Converter c(kCp932, kUtf8);
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t n = utf8SequenceLength(static_cast<unsigned char>(in[i]));
        n = std::min(n, in.size() - i);
        if (c.run(in.substr(i, n), piece, [](std::string&) { return false; }, n)) {
            out += piece;
        } else {
            out += '?';
        }
        i += n;
    }
    return out;
}

// Paths on this system are byte strings; text the user sees is UTF-8.

bool pathFromCp932(std::string_view cp932, std::filesystem::path& out) {
    std::string utf8;
    if (!cp932ToUtf8(cp932, utf8)) {
        return false;
    }
    out = std::filesystem::path(std::move(utf8));
    return true;
}

std::filesystem::path pathFromCp932Lossy(std::string_view cp932) {
    return std::filesystem::path(displayFromCp932(cp932));
}

bool cp932FromPath(const std::filesystem::path& path, std::string& out) {
    return utf8ToCp932(path.native(), out);
}

std::filesystem::path pathFromArgument(std::string_view argument) {
    return std::filesystem::path(std::string(argument));
}

std::string displayPath(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = utf8SequenceLength(lead);
        bool valid = i + n <= bytes.size() && (n > 1 || lead < 0x80);
        for (std::size_t k = 1; valid && k < n; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (valid) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace qel::text
