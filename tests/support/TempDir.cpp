/*
 * Gives each test a private folder under the temporary folder that is removed with the object,
 * plus helpers that read and write files as raw bytes and turn UTF-8 text into cp932 bytes or
 * platform paths.
 */
#include "support/TempDir.h"

#include "core/text/Cp932.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qel::test {

TempDir::TempDir() {
    // A new folder with a random name, made by this call alone.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Each name carries 48 random bits as 12 hex digits. create_directory returns false when
        // the name already exists, so an existing folder is never reused, and 100 clashes end in
        // an exception.
        std::snprintf(name, sizeof name, "qeltest-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::error_code ec;
        if (std::filesystem::create_directory(base / name, ec)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // Binary mode keeps CR LF and cp932 bytes exactly as given, and trunc replaces any earlier
    // content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + text::displayPath(path));
    }
}

std::filesystem::path u8(std::string_view utf8) { return text::pathFromArgument(utf8); }

std::string cp932(std::string_view utf8) {
    std::string out;
    if (!text::utf8ToCp932(utf8, out)) {
        throw std::runtime_error("text has no cp932 form: " + std::string(utf8));
    }
    return out;
}

} // namespace qel::test
