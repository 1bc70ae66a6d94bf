#pragma once
// How the editor names its files and recognises a machine type in a file
// name. Machine types are cp932 texts, as Config.ini names them; file names
// are paths in the platform's own form, and a machine type is matched in a
// file name in that form.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The file tail of an image made by New or received from the printer.
inline constexpr std::string_view kNewFileTail = "_\x90\x56\x8B\x4B.bin"; // "_新規.bin" in cp932
// The same as a file name.
std::filesystem::path NewFileTail();

// The machine types in the order of the editor's type box: sorted by the
// list's text comparison; equal names keep the settings' order.
std::vector<std::string> ComboOrder(const std::vector<std::string>& typeNames);

// `fileName` (no folder) less the first machine-type name, in `entries`'
// order, with which it begins; the whole name when none begins it.
std::filesystem::path CutTypePrefix(const std::filesystem::path& fileName,
                                    const std::vector<std::string>& entries);

// The editor's file name: the machine type followed by the tail.
std::filesystem::path ComposeFileName(const std::string& machineType,
                                      const std::filesystem::path& tail);

// What switching to a machine type came to.
enum class SwitchOutcome { Switched, NoDefinitionFile, LoadFailed };

// Recognises the machine type of an opened file: every entry (in `entries`'
// order) whose name occurs in `fileName` is tried, from the last to the
// first, with `trySwitch`; the one applied last, the first matching entry in
// list order, stays current. A type without a definition file ends the
// detection: false. Otherwise true (also when nothing matched).
bool DetectMachineType(const std::filesystem::path& fileName,
                       const std::vector<std::string>& entries,
                       const std::function<SwitchOutcome(const std::string&)>& trySwitch);

} // namespace qel
