/*
 * Decides where the settings live and gets that folder ready. folderPlacesFromEnvironment()
 * gathers candidate folders from the executable's location and the environment.
 * decideProgramFolders() chooses programDir and installedDir from them by looking only, and
 * prepareProgramFolder() then creates the per-user folder and fills it from installedDir, pointing
 * programDir back at installedDir when that fails. machineTypeFile() finds NAME.cfg against the
 * result, preferring the program folder's copy.
 */
#include "core/settings/ProgramFolders.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigName = "Config.ini";
constexpr const char* kUserFolderName = "qel";

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// `newFileMode`: the copy's mode (less the umask).
bool copyIfMissing(const fs::path& from, const fs::path& to, std::string* error,
                   unsigned newFileMode = 0666) {
    // An existing destination is left untouched and counts as success, so a fill never overwrites
    // the user's files.
    if (isFile(to)) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(from, bytes, error)) {
        return false;
    }
    AtomicFileWriter writer;
    return writer.Open(to, error, newFileMode) &&
           writer.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        error) &&
           writer.Commit(error);
}

} // namespace

FolderPlaces folderPlacesFromEnvironment(const fs::path& executableDir,
                                         const fs::path& dataDirFromBin) {
    FolderPlaces places;
    places.executableDir = executableDir;
    // Resolves "bin/../share/qel" style paths textually, without touching the disk.
    places.dataDir = (executableDir / dataDirFromBin).lexically_normal();
    // The environment holds the system's own bytes.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead; an empty HOME gives no user
    // folder at all.
    if (xdg != nullptr && text::pathFromArgument(xdg).is_absolute()) {
        places.userConfigHome = text::pathFromArgument(xdg);
    } else if (home != nullptr && *home != '\0') {
        places.userConfigHome = text::pathFromArgument(home) / ".config";
    }
    return places;
}

ProgramFolders decideProgramFolders(const FolderPlaces& places,
                                    const std::function<bool(const fs::path&)>& writable) {
    ProgramFolders folders;
    const fs::path exe(places.executableDir);
    const bool exeHasConfig = isFile(exe / kConfigName);
    // Both conditions are needed: a read-only folder holding Config.ini only serves as the
    // installed defaults below.
    if (exeHasConfig && writable(places.executableDir)) {
        folders.programDir = places.executableDir;
        folders.portable = true;
        return folders;
    }
    // The defaults: the package's data folder, or a read-only copy's own.
    if (!places.dataDir.empty() && isFile(fs::path(places.dataDir) / kConfigName)) {
        folders.installedDir = places.dataDir;
    } else if (exeHasConfig) {
        folders.installedDir = places.executableDir;
    }
    if (places.userConfigHome.empty()) {
        // Nowhere to keep settings of one's own: the executable's folder,
        // as before.
        folders.programDir = places.executableDir;
        folders.portable = true;
        return folders;
    }
    folders.programDir = places.userConfigHome / kUserFolderName;
    return folders;
}

bool prepareProgramFolder(ProgramFolders& folders, std::string* error) {
    if (folders.portable) {
        return true;
    }
    const fs::path dir(folders.programDir);
    const auto fallBack = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        if (!folders.installedDir.empty()) {
            folders.programDir = folders.installedDir;
        }
        return false;
    };
    std::error_code ec;
    // Checked before creating, so the owner-only mode is applied only to a folder made now, never
    // to one the user already had.
    const bool existed = fs::exists(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        return fallBack("cannot create " + text::displayPath(dir) + ": " + ec.message());
    }
    if (!existed) {
        // The user's settings (the password among them) are the user's own.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // A Config.ini already present marks a finished fill; missing .cfg files are then found
    // through machineTypeFile() instead.
    if (isFile(dir / kConfigName) || folders.installedDir.empty()) {
        return true;
    }
    // The machine-type files first, Config.ini last: a fill cut short is
    // completed on the next start.
    const fs::path from(folders.installedDir);
    std::string reason;
    // Only regular files whose extension is exactly ".cfg" are copied; a listing error ends the
    // loop and is reported below.
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".cfg" && isFile(it->path()) &&
            !copyIfMissing(it->path(), dir / it->path().filename(), &reason)) {
            return fallBack(reason);
        }
    }
    if (ec) {
        return fallBack("cannot list " + text::displayPath(from) + ": " + ec.message());
    }
    if (!copyIfMissing(from / kConfigName, dir / kConfigName, &reason, 0600)) {
        return fallBack(reason);
    }
    return true;
}

fs::path machineTypeFile(const ProgramFolders& folders, std::string_view name) {
    // Name "ABC" gives "ABC.cfg". With no installedDir (a portable folder), the program folder's
    // path is always returned.
    fs::path file = text::pathFromCp932Lossy(name);
    file += ".cfg";
    const fs::path own = folders.programDir / file;
    if (!folders.installedDir.empty() && !isFile(own)) {
        fs::path installed = folders.installedDir / file;
        if (isFile(installed)) {
            return installed;
        }
    }
    return own;
}

} // namespace qel
