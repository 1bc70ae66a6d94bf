/*
 * Keeps the machine types in type-box order with their header values, and turns a type name into a
 * loaded definition set. Load finds the type's definition file through the program folders, then
 * reports NoDefinitionFile or LoadFailed, or hands over the definitions. Detect passes each
 * candidate name from DetectMachineType to Load and gives the result to the caller's `take`.
 */
#include "core/params/MachineTypes.h"

#include <system_error>

namespace qel {

namespace fs = std::filesystem;

MachineTypes::MachineTypes(std::vector<std::string> typeNames,
                           std::map<std::string, TModelData> table, ProgramFolders folders)
    : entries_(ComboOrder(typeNames)), table_(std::move(table)), folders_(std::move(folders)) {}

TModelData MachineTypes::DataOf(const std::string& name) const {
    const auto it = table_.find(name);
    // A name missing from the table yields a TModelData with empty texts, not an error.
    return it != table_.end() ? it->second : TModelData{};
}

MachineTypeLoad MachineTypes::Load(const std::string& name, std::string_view language) const {
    MachineTypeLoad load;
    load.Name = name;
    load.Data = DataOf(name);
    load.File = machineTypeFile(folders_, name);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be checked counts as no file.
    if (!fs::exists(load.File, ec)) {
        load.Outcome = SwitchOutcome::NoDefinitionFile;
        return load;
    }
    DefinitionsResult loaded = LoadDefinitions(load.File, language);
    if (!loaded.Ok()) {
        load.Outcome = SwitchOutcome::LoadFailed;
        load.Message = std::move(loaded.Message);
        return load;
    }
    load.Outcome = SwitchOutcome::Switched;
    load.Definitions = std::move(loaded.Definitions);
    return load;
}

bool MachineTypes::Detect(const fs::path& fileName, std::string_view language,
                          const std::function<void(MachineTypeLoad&)>& take) const {
    return DetectMachineType(fileName, entries_, [&](const std::string& name) {
        MachineTypeLoad load = Load(name, language);
        // The outcome is copied before `take` runs, so the value returned to DetectMachineType
        // does not depend on what `take` does with the load.
        const SwitchOutcome outcome = load.Outcome;
        take(load);
        return outcome;
    });
}

} // namespace qel
