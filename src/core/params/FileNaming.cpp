/*
 * Converts cp932 machine-type names into the platform's native path strings and matches them
 * against file names. CutTypePrefix strips the first entry that begins a name, DetectMachineType
 * hands every entry found anywhere in the name to the caller's switch callback, and
 * ComposeFileName joins a type to a tail. Both matchers skip entries that are empty or do not
 * convert.
 */
#include "core/params/FileNaming.h"

#include "core/params/ListRows.h"
#include "core/text/Cp932.h"

#include <algorithm>

namespace qel {

namespace fs = std::filesystem;

namespace {

// A machine type's name as it would stand in a file name; nothing for a
// name that is not cp932 (it cannot stand in one).
std::optional<fs::path::string_type> nameInPath(const std::string& cp932) {
    fs::path path;
    // An empty name would match every file name, both as a prefix and as a substring, so it yields
    // nothing.
    if (cp932.empty() || !text::pathFromCp932(cp932, path)) {
        return std::nullopt;
    }
    return path.native();
}

} // namespace

fs::path NewFileTail() { return text::pathFromCp932Lossy(kNewFileTail); }

std::vector<std::string> ComboOrder(const std::vector<std::string>& typeNames) {
    std::vector<std::string> sorted = typeNames;
    // A stable sort keeps names that CompareListText rates equal, such as names differing only in
    // ASCII letter case, in the settings' order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return CompareListText(a, b) < 0;
    });
    return sorted;
}

fs::path CutTypePrefix(const fs::path& fileName, const std::vector<std::string>& entries) {
    const fs::path::string_type& name = fileName.native();
    for (const std::string& entry : entries) {
        const auto prefix = nameInPath(entry);
        if (prefix && name.compare(0, prefix->size(), *prefix) == 0) {
            return fs::path(name.substr(prefix->size()));
        }
    }
    return fileName;
}

bool DetectMachineType(const fs::path& fileName, const std::vector<std::string>& entries,
                       const std::function<SwitchOutcome(const std::string&)>& trySwitch) {
    const fs::path::string_type& name = fileName.native();
    // Walking backwards means the first matching entry in list order is switched to last and stays
    // current; a LoadFailed outcome does not stop the walk, only NoDefinitionFile does.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto inPath = nameInPath(*it);
        if (!inPath || name.find(*inPath) == fs::path::string_type::npos) {
            continue;
        }
        if (trySwitch(*it) == SwitchOutcome::NoDefinitionFile) {
            return false;
        }
    }
    return true;
}

fs::path ComposeFileName(const std::string& machineType, const fs::path& tail) {
    fs::path name = text::pathFromCp932Lossy(machineType);
    name += tail.native();
    return name;
}

} // namespace qel
