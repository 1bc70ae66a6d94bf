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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Language.h"

namespace qel {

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

// The caption of every message about a definition file that does not load.
inline constexpr const char* kDefinitionErrorCaption = "ファイルオープンエラー";

class TQELFormatData;

// What loading a definition file came to: the definitions, or the message to
// show (UTF-8; caption kDefinitionErrorCaption, error icon).
struct DefinitionsResult {
    std::unique_ptr<TQELFormatData> Definitions;
    std::string Message;
    [[nodiscard]] bool Ok() const { return Definitions != nullptr; }
};

// Loads the definition file at `path`; a file that cannot be read or does
// not follow the layout gives its message and no definitions.
DefinitionsResult LoadDefinitions(const std::filesystem::path& path,
                                  std::string_view language = kJapanese);
// The same from bytes already read; `shownPath` names the file in messages.
DefinitionsResult DefinitionsFromBytes(std::string_view bytes, const std::string& shownPath,
                                       std::string_view language = kJapanese);

class TQELFormatData {
    // The definitions in load order; written only by loading, so the lookup
    // index made from them can never fall out of step.
    TFormatArray definitions_;
    // Position of the first definition of each data ID; kNotDefined for none.
    std::vector<std::uint32_t> firstById_;

public:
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

    // Limits that keep a hostile file from expanding without end: sections
    // nested at most this deep, at most this many definitions, and at most
    // this many description bytes in all (each expanded entry carries the
    // descriptions of the entries that lead to it).
    static constexpr std::size_t kMaxNesting = 64;
    static constexpr std::size_t kMaxDefinitions = std::size_t{1} << 20;
    static constexpr std::size_t kMaxDescriptionBytes = std::size_t{16} << 20;
    // The largest definition file read.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{16} << 20;

private:
    static constexpr std::uint32_t kNotDefined = 0xFFFFFFFFu;

    friend DefinitionsResult DefinitionsFromBytes(std::string_view bytes,
                                                  const std::string& shownPath,
                                                  std::string_view language);
    TQELFormatData() = default;
    void indexDefinitions();
};

// The first definition with this ID in `formats`, or null when there is none
// or no definition set is loaded.
const TFormat* DefinitionOf(const TQELFormatData* formats, std::uint16_t dataId);

// A definition-file integer: decimal or "0x" hexadecimal, optional leading
// minus; hexadecimal values are 32-bit patterns (0xFFFFFFFF is -1).
bool ParseDefinitionInt(std::string_view text, std::int32_t& value);

} // namespace qel
