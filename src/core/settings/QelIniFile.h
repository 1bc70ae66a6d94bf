#pragma once
// All settings of Config.ini as plain members: read once when constructed,
// written back by Save() when the owner releases the object. Save() merges
// into the file as it is then, so edits made to it meanwhile by others
// survive (see ProfileFile).
//
// Every text member holds cp932 bytes as they stand in the file.

#include "core/settings/ProfileFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qel {

class Dialogs;

// The three values that tell one machine type's parameter images apart.
struct TModelData {
    std::string OSLanguageMagic;
    std::string InitialMark;
    std::string SystemName;
};

class TQELIniFile {
public:
    // Loads every key with its default; never fails (a missing or unreadable
    // file gives all defaults). Invalid machine-type sections are reported
    // through `dialogs` when given.
    explicit TQELIniFile(const std::string& path, Dialogs* dialogs = nullptr);

    // Writes back the general keys (InitInfo, then Window) whose value
    // changed since they were read or last saved, and those the file lacks;
    // every other line of the file as it is now (machine-type sections,
    // comments, unknown keys, keys changed by others) stays as it is. False with a
    // reason in `error` (UTF-8) when the file could not be written.
    bool Save(std::string* error = nullptr);

    [[nodiscard]] const std::string& Path() const { return ini_.path(); }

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
    };
    // The general keys with their values as written to the file, in order.
    [[nodiscard]] std::vector<Entry> generalEntries() const;

    ProfileFile ini_;
    std::vector<Entry> loaded_; // as read, or as last saved
};

} // namespace qel
