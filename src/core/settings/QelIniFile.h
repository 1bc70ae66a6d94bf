#pragma once
// All settings of Config.ini as plain members: read once when constructed,
// written back by Save() when the owner releases the object. Save() merges
// into the file as it is then, so edits made to it meanwhile by others
// survive (see ProfileFile).
//
// Every text member holds cp932 bytes as they stand in the file.

#include "core/params/ModelData.h"
#include "core/settings/ProfileFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qel {

// Something the load found that the user should be told: the text and
// caption of an exclamation box (UTF-8, Japanese in every language).
struct SettingsWarning {
    std::string Text;
    std::string Caption;
};

class TQELIniFile {
public:
    // Loads every key with its default; never fails (a missing or unreadable
    // file gives all defaults). What the user should be told (an invalid
    // machine-type section, a password that could not be taken over) is
    // left in Warnings, in the order found; the owner shows it.
    explicit TQELIniFile(const std::filesystem::path& path);

    // Writes back the general keys (InitInfo, then Window) whose value
    // changed since they were read or last saved, and those the file lacks;
    // every other line of the file as it is now (machine-type sections,
    // comments, unknown keys, keys changed by others) stays as it is. False with a
    // reason in `error` (UTF-8) when the file could not be written.
    bool Save(std::string* error = nullptr);

    [[nodiscard]] const std::filesystem::path& Path() const { return ini_.path(); }

    std::vector<SettingsWarning> Warnings;

    // Set for a run that must leave Config.ini alone (pictures for the
    // documentation): Save() then writes nothing and succeeds.
    bool ReadOnly = false;

    // [InitInfo]
    std::string FileName;
    std::string Port;
    std::int32_t BaudRate = 57600;
    std::int32_t Parity = 0;
    std::int32_t Timeout = 1000;
    std::string Secret;
    std::string Language;
    std::string BlockNum;
    std::string IpAddress;
    std::string FIFileName;
    std::string FIPass;
    std::string SIFileName;
    std::string SIPass;
    std::string PRFileName;
    std::string PRPass;
    std::string PSFileName;
    std::string PSPass;

    // [Window]
    std::int32_t Top = -1;
    std::int32_t Left = -1;
    std::int32_t Height = -1;
    std::int32_t Width = -1;
    std::uint8_t State = 0;
    std::string ColSize;
    std::int32_t SortState = 2;
    std::int32_t ColumnToSort = 0;
    // The parameter editor is shown at start (View > Parameter editor). A
    // file without the key shows the plain window; the key is written only
    // once a run has changed it.
    bool ShowEditor = false;

    // Machine types
    std::string CurrentType;
    TModelData CurrentTypeData;
    std::vector<std::string> TypeNames;              // valid sections, file order
    std::map<std::string, TModelData> TypeTable;     // exact byte order of the name

private:
    struct Entry {
        const char* section;
        const char* key;
        std::string value;
        bool writtenWhenMissing = true; // false: only a change writes it
    };
    // The general keys with their values as written to the file, in order.
    [[nodiscard]] std::vector<Entry> generalEntries() const;

    ProfileFile ini_;
    std::vector<Entry> loaded_; // as read, or as last saved
};

} // namespace qel
