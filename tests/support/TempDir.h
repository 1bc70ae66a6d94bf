#pragma once
// A fresh folder under the system's temporary folder, removed with the object.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// UTF-8 text as cp932 bytes; throws when a character has no cp932 form.
std::string cp932(std::string_view utf8);

// A path a test writes in UTF-8 (a Japanese folder, a name with an umlaut),
// in the platform's own form.
std::filesystem::path u8(std::string_view utf8);

} // namespace qel::test
