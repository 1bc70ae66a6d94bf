#pragma once
// The definition file of one machine type: for each data ID of its parameter
// image a size, a description and optionally a permitted range.
//
// File layout (cp932 text, CR LF, CR or LF line ends):
//   config:MODEL                  first line, the machine-type name
//   # comment, // comment         skipped, as are blank lines
//   ID, SECTION, SIZE, TEXT[, MIN, MAX]
//   [SECTION]                     a sub-section: its entries are expanded
//   ID, SECTION, SIZE, TEXT[, MIN, MAX]   wherever an entry names it
// Fields are separated by commas or tabs; integers are decimal or "0x" hex,
// with an optional minus sign, 32 bits.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Language.h"

namespace qel {

class Dialogs;

// One definition of a data record.
struct TFormat {
    std::uint16_t DataId = 0;
    std::int32_t Size = 0;
    std::string Description; // cp932; "Head / Tail" for sub-section entries
    bool HasRange = false;
    std::int64_t Minimum = 0; // sign-extended from 32 bits; valid with HasRange
    std::int64_t Maximum = 0;
};

using TFormatArray = std::vector<TFormat>;

// Every failed load ends with this exception after its message box; its
// text is "FileReadError".
class FileReadError : public std::runtime_error {
public:
    FileReadError() : std::runtime_error("FileReadError") {}
};

class TQELFormatData {
    // The definitions in load order; written only by loading, so the lookup
    // index made from them can never fall out of step.
    TFormatArray definitions_;
    // Position of the first definition of each data ID; kNotDefined for none.
    std::vector<std::uint32_t> firstById_;

public:
    // Loads the definition file at `path`. On any failure shows its message
    // through `dialogs` (caption "ファイルオープンエラー") and throws
    // FileReadError.
    TQELFormatData(const std::filesystem::path& path, Dialogs& dialogs,
                   std::string_view language = kJapanese);

    // The same from bytes already read; `path` only names the file in
    // messages.
    static TQELFormatData FromBytes(std::string_view bytes, const std::string& path,
                                    Dialogs& dialogs, std::string_view language = kJapanese);

    TQELFormatData(const TQELFormatData& other);
    TQELFormatData(TQELFormatData&& other) noexcept;
    TQELFormatData& operator=(const TQELFormatData& other);
    TQELFormatData& operator=(TQELFormatData&& other) noexcept;
    ~TQELFormatData() = default;

    // The first definition with this ID, or Definitions.end(); one table
    // look-up.
    [[nodiscard]] TFormatArray::const_iterator FindDefinition(std::uint16_t dataId) const;

    std::string ModelName;                          // cp932, from the first line
    const TFormatArray& Definitions = definitions_; // load order, read-only

    // Limits that keep a hostile file from expanding without end.
    static constexpr std::size_t kMaxNesting = 64;
    static constexpr std::size_t kMaxDefinitions = std::size_t{1} << 20;

private:
    static constexpr std::uint32_t kNotDefined = 0xFFFFFFFFu;

    TQELFormatData() = default;
    void load(std::string_view bytes, const std::string& path, Dialogs& dialogs,
              std::string_view language);
    void indexDefinitions();
};

// The first definition with this ID in `formats`, or null when there is none
// or no definition set is loaded.
const TFormat* DefinitionOf(const TQELFormatData* formats, std::uint16_t dataId);

// A definition-file integer: decimal or "0x" hexadecimal, optional leading
// minus; hexadecimal values are 32-bit patterns (0xFFFFFFFF is -1).
bool ParseDefinitionInt(std::string_view text, std::int32_t& value);

} // namespace qel
