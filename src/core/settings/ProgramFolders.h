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
// Paths are file-system bytes (what QFile::encodeName gives).

#include <functional>
#include <string>

namespace qel {

struct ProgramFolders {
    // Config.ini and the machine-type files are read and written here.
    std::string programDir;
    // The installed defaults: the source of the first fill and the fallback
    // for machine-type files. Empty when there are none.
    std::string installedDir;
    // programDir is the executable's own folder.
    bool portable = false;
};

// What the decision looks at.
struct FolderPlaces {
    std::string executableDir;
    // The package's data folder (e.g. /usr/share/qel).
    std::string dataDir;
    // $XDG_CONFIG_HOME, or $HOME/.config; empty when neither is known.
    std::string userConfigHome;
};

// The places for an executable in `executableDir`; `dataDirFromBin` is the
// data folder relative to the executable's folder ("../share/qel").
// XDG_CONFIG_HOME counts only when it is an absolute path.
FolderPlaces folderPlacesFromEnvironment(const std::string& executableDir,
                                         const std::string& dataDirFromBin);

// True when files can be created in `dir` by this process.
bool isWritableFolder(const std::string& dir);

// Decides the folders without touching the disk beyond looking.
ProgramFolders
decideProgramFolders(const FolderPlaces& places,
                     const std::function<bool(const std::string&)>& writable = isWritableFolder);

// Makes the per-user folder ready: creates it (readable by the user alone,
// 0700) and, when it has no Config.ini yet, copies the installed Config.ini
// (0600) and machine-type files into it (a file already there is kept). Nothing to do for a portable folder. On failure
// returns false with a reason (UTF-8) and points programDir at the installed
// folder, so this run still reads the defaults.
bool prepareProgramFolder(ProgramFolders& folders, std::string* error);

// The definition file of machine type `name` (file-system bytes, without
// ".cfg"): the one in the program folder when it exists, else the installed
// one when that exists, else the program folder's path (whose loader then
// reports it missing).
std::string machineTypeFile(const ProgramFolders& folders, const std::string& name);

} // namespace qel
