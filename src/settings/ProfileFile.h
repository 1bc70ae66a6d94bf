#pragma once
// A private-profile (Windows INI) file held in memory line by line.
//
// Reads follow the private-profile rules: section and key names match without
// regard to ASCII case, the first matching section and key win, surrounding
// blanks are trimmed and a value enclosed in one pair of matching quotes
// loses them. Writes change the one line they concern and keep every other
// byte of the file (comments, unknown keys, order, line ends): a missing key
// is added after the last entry of its section, a missing section at the end
// of the file. Flush() writes the whole file to a temporary file in the same
// folder and renames it over the original, so the file is never left half
// written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class ProfileFile {
public:
    // Reads the file; a missing or unreadable file is an empty one.
    explicit ProfileFile(std::string path);
    // An in-memory profile (no file behind it; Flush() fails).
    static ProfileFile fromBytes(std::string_view bytes);

    [[nodiscard]] const std::string& path() const { return path_; }

    // Section names in file order; a repeated name is listed once.
    [[nodiscard]] std::vector<std::string> sectionNames() const;

    [[nodiscard]] std::optional<std::string> read(std::string_view section, std::string_view key) const;
    [[nodiscard]] std::string readString(std::string_view section, std::string_view key,
                                         std::string_view def) const;
    // The default when the key is missing or its value is not a decimal
    // 32-bit integer.
    [[nodiscard]] std::int32_t readInt(std::string_view section, std::string_view key,
                                       std::int32_t def) const;

    void write(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, std::int32_t value);
    void deleteKey(std::string_view section, std::string_view key);

    // The file's bytes as they would be written.
    [[nodiscard]] std::string bytes() const;
    [[nodiscard]] bool dirty() const { return dirty_; }
    // Writes the file if anything changed. False with a reason (UTF-8).
    bool flush(std::string* error = nullptr);

private:
    ProfileFile() = default;
    void parse(std::string_view bytes);

    struct Line {
        std::string text;   // without its line end
        bool hasEnd = true; // false only for a last line without a line end
    };
    // Index of the header line of the first section named `section`, or npos.
    [[nodiscard]] std::size_t findSection(std::string_view section) const;
    // End (exclusive) of the section whose header is at `header`.
    [[nodiscard]] std::size_t sectionEnd(std::size_t header) const;
    [[nodiscard]] std::size_t findKey(std::size_t header, std::string_view key) const;

    std::string path_;
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool dirty_ = false;
    bool unreadable_ = false;
};

// Decimal 32-bit integer with optional sign and surrounding blanks.
std::optional<std::int32_t> parseInt32(std::string_view text);

} // namespace qel
