/*
 * Orders machine-type names for the combo box and matches them against file names to cut a type
 * prefix or pick a machine type.
 */
#include "core/editor/FileNaming.h"

#include "core/editor/EditorRows.h"

#include <algorithm>

namespace qel {

std::vector<std::string> ComboOrder(const std::vector<std::string>& typeNames) {
    std::vector<std::string> sorted = typeNames;
    // stable_sort keeps the given order among names that CompareListText counts as equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return CompareListText(a, b) < 0;
    });
    return sorted;
}

std::string CutTypePrefix(std::string_view fileName, const std::vector<std::string>& entries) {
    for (const std::string& name : entries) {
        // The first entry that starts the name wins, so with "A" listed before "AB", the name
        // "AB_x.bin" leaves "B_x.bin".
        if (!name.empty() && fileName.substr(0, name.size()) == name) {
            return std::string(fileName.substr(name.size()));
        }
    }
    return std::string(fileName);
}

bool DetectMachineType(std::string_view fileName, const std::vector<std::string>& entries,
                       const std::function<SwitchOutcome(const std::string&)>& trySwitch) {
    // Each entry found anywhere in the name is tried, from last to first, and the loop carries on
    // even after a switch. Only a missing definition file stops it with false.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->empty() || fileName.find(*it) == std::string_view::npos) {
            continue;
        }
        if (trySwitch(*it) == SwitchOutcome::NoDefinitionFile) {
            return false;
        }
    }
    return true;
}

} // namespace qel
