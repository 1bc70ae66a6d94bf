#pragma once
// Where Config.ini and the machine-type definition files live.
//
// A portable copy (or the build folder) keeps them beside the executable, as
// users of the program expect: that folder is used whenever it holds a
// Config.ini and is writable. Otherwise (an installed package) the program
// works in a per-user folder, $XDG_CONFIG_HOME/qel (~/.config/qel by
// default), filled with the installed defaults on first start and never
// overwritten afterwards; a machine-type file missing there is read from the
// installed folder.
//
// Paths are in the platform's own form.

#include "core/common/FileIo.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qel {

struct ProgramFolders {
    // Config.ini and the machine-type files are read and written here.
    std::filesystem::path programDir;
    // The installed defaults: the source of the first fill and the fallback
    // for machine-type files. Empty when there are none.
    std::filesystem::path installedDir;
    // programDir is the executable's own folder.
    bool portable = false;
};

// What the decision looks at.
struct FolderPlaces {
    std::filesystem::path executableDir;
    // The package's data folder (e.g. /usr/share/qel).
    std::filesystem::path dataDir;
    // $XDG_CONFIG_HOME, or $HOME/.config; empty when neither is known.
    std::filesystem::path userConfigHome;
};

// The places for an executable in `executableDir`; `dataDirFromBin` is the
// data folder relative to the executable's folder ("../share/qel").
// XDG_CONFIG_HOME counts only when it is an absolute path.
FolderPlaces folderPlacesFromEnvironment(const std::filesystem::path& executableDir,
                                         const std::filesystem::path& dataDirFromBin);

// Decides the folders without touching the disk beyond looking.
ProgramFolders decideProgramFolders(
    const FolderPlaces& places,
    const std::function<bool(const std::filesystem::path&)>& writable = isWritableFolder);

// Makes the per-user folder ready: creates it (readable by the user alone,
// 0700) and, when it has no Config.ini yet, copies the installed Config.ini
// (0600) and machine-type files into it (a file already there is kept). Nothing to do for a
// portable folder. On failure returns false with a reason (UTF-8) and points programDir at the
// installed folder, so this run still reads the defaults.
bool prepareProgramFolder(ProgramFolders& folders, std::string* error);

// The definition file of machine type `name` (cp932, as Config.ini names
// it; the file is NAME.cfg): the one in the program folder when it exists,
// else the installed one when that exists, else the program folder's path
// (whose loader then reports it missing).
std::filesystem::path machineTypeFile(const ProgramFolders& folders, std::string_view name);

} // namespace qel
