#pragma once
// The machine types of Config.ini and how one is made current: its
// definition file found (the program folder's, else the installed one),
// loaded, and its header values taken. The editor's type box and Open and
// qeltool's --type use the same.

#include "core/params/FileNaming.h"
#include "core/params/ModelData.h"
#include "core/params/QelFormatData.h"
#include "core/settings/ProgramFolders.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The message when a machine type has no definition file (Japanese in every
// language; error icon).
inline constexpr const char* kNoDefinitionFileText =
    "指定された機種の機種データファイルが開けません。";
inline constexpr const char* kNoDefinitionFileCaption = "機種データファイル読み込みエラー";

// A machine type loaded, or why not.
struct MachineTypeLoad {
    SwitchOutcome Outcome = SwitchOutcome::NoDefinitionFile;
    std::string Name;                            // cp932
    TModelData Data;                             // empty texts for a name Config.ini lacks
    std::unique_ptr<TQELFormatData> Definitions; // when Switched
    std::filesystem::path File;                  // the definition file tried
    std::string Message;                         // the loader's message when LoadFailed
};

class MachineTypes {
public:
    // `typeNames` and `table` as the settings read them; `folders` hold the
    // definition files.
    MachineTypes(std::vector<std::string> typeNames, std::map<std::string, TModelData> table,
                 ProgramFolders folders);

    // The types in the order of the editor's type box.
    [[nodiscard]] const std::vector<std::string>& Entries() const { return entries_; }
    // The header values of a type; empty texts when Config.ini lacks it.
    [[nodiscard]] TModelData DataOf(const std::string& name) const;
    [[nodiscard]] bool Knows(const std::string& name) const { return table_.count(name) != 0; }

    // Loads the type's definitions: NoDefinitionFile when no file is there,
    // LoadFailed with the loader's message when it does not load.
    [[nodiscard]] MachineTypeLoad Load(const std::string& name, std::string_view language) const;

    // Recognises the machine type in a file name as the editor's Open does:
    // every type whose name occurs in it is loaded, from the last box entry
    // to the first, and `take` is told each outcome (it makes a loaded type
    // current); a type without a definition file ends the detection with
    // false.
    bool Detect(const std::filesystem::path& fileName, std::string_view language,
                const std::function<void(MachineTypeLoad&)>& take) const;

private:
    std::vector<std::string> entries_;
    std::map<std::string, TModelData> table_;
    ProgramFolders folders_;
};

} // namespace qel
