#pragma once
// A private-profile (Windows INI) file held in memory line by line.
//
// Reads follow the private-profile rules: section and key names match without
// regard to ASCII case, the first matching section and key win, surrounding
// blanks are trimmed and a value enclosed in one pair of matching quotes
// loses them. Writes change the one line they concern and keep every other
// byte of the file (comments, unknown keys, order, line ends): a missing key
// is added after the last entry of its section, a missing section at the end
// of the file.
//
// Other programs (an editor, a second copy of this one) may change the file
// while it is held here. Each write is therefore remembered as an edit of one
// key, and flush() reads the file as it is on disk at that moment, applies
// only these edits to it and writes the result to a temporary file in the
// same folder that replaces the original: sections, keys and comments added
// or changed by others survive, and the file is never left half written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class ProfileFile {
public:
    // Reads the file; a missing or unreadable file is an empty one.
    explicit ProfileFile(std::filesystem::path path);
    // An in-memory profile (no file behind it; Flush() fails).
    static ProfileFile fromBytes(std::string_view bytes);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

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
    // Reads the file as it is on disk now and applies the edits not yet
    // flushed to it; a missing file is an empty one. False with a reason
    // (UTF-8) when the file exists but cannot be read (the held copy is then
    // left as it was).
    bool reload(std::string* error = nullptr);
    // Merges the edits into the file as it is on disk now (see reload()) and
    // writes it, if anything changed; a file made new is its owner's alone
    // (0600). False with a reason (UTF-8).
    bool flush(std::string* error = nullptr);

private:
    ProfileFile() = default;
    void parse(std::string_view bytes);
    // The edits themselves; true when the held lines changed.
    bool applyWrite(std::string_view section, std::string_view key, std::string_view value);
    bool applyDelete(std::string_view section, std::string_view key);

    struct Line {
        std::string text;   // without its line end
        bool hasEnd = true; // false only for a last line without a line end
    };
    // Index of the header line of the first section named `section`, or npos.
    [[nodiscard]] std::size_t findSection(std::string_view section) const;
    // End (exclusive) of the section whose header is at `header`.
    [[nodiscard]] std::size_t sectionEnd(std::size_t header) const;
    [[nodiscard]] std::size_t findKey(std::size_t header, std::string_view key) const;

    std::filesystem::path path_;
    std::vector<Line> lines_;
    struct Edit {
        bool erase = false;
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Edit> edits_; // since the last flush, in the order made

    std::string eol_ = "\r\n";
    bool dirty_ = false;
};

// Decimal 32-bit integer with optional sign and surrounding blanks.
std::optional<std::int32_t> parseInt32(std::string_view text);

} // namespace qel
