/*
 * Names, places and finds the backups of a printer's parameter image on disk. UserDataHome and
 * BackupFolderFor choose the root folder, and BackupHostName turns the printer's name into the
 * folder below it. KeepBackup tries the names BackupFileName builds with numbers 1, 2, 3 and so on
 * until writeNewFile takes one. NewestBackup reads the names back through parseName and keeps the
 * greatest stamp and number. parseName accepts the names BackupFileName writes for numbers up to
 * kMaxNumber, so the writer and the reader share one name format.
 */
#include "core/ops/ParamBackup.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <tuple>

namespace qel {
namespace {

namespace fs = std::filesystem;

// A relative folder name, used both beside the program and under the user data home.
constexpr const char* kBackupFolder = "backups";
// The highest "-N" suffix KeepBackup tries; it has four digits, which is the most parseName
// accepts after the dash.
constexpr int kMaxNumber = 9999;

bool isDigits(std::string_view s) {
    // An empty text is refused, so a missing part of the stamp does not pass as digits.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYYMMDD-HHMMSS[-N].prm" as its stamp and number; nothing for other names.
std::optional<std::pair<std::string, int>> parseName(std::string_view name) {
    constexpr std::string_view ext = ".prm";
    // The name must hold at least the 15-character stamp and ".prm": "YYYYMMDD-HHMMSS.prm" is 19
    // characters.
    if (name.size() < 15 + ext.size() || name.substr(name.size() - ext.size()) != ext) {
        return std::nullopt;
    }
    name.remove_suffix(ext.size());
    const std::string_view stamp = name.substr(0, 15);
    // Only the shape is checked, not calendar ranges, so a month field of 13 still parses.
    if (!isDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !isDigits(stamp.substr(9, 6))) {
        return std::nullopt;
    }
    int number = 1;
    if (name.size() > 15) {
        const std::string_view rest = name.substr(15);
        // A suffix is 2 to 5 characters, so N has 1 to 4 digits; "-1" also parses, as number 1,
        // like a name with no suffix.
        if (rest.size() < 2 || rest.size() > 5 || rest[0] != '-' || !isDigits(rest.substr(1))) {
            return std::nullopt;
        }
        // There are at most four digits, so the value is at most 9999.
        number = std::atoi(std::string(rest.substr(1)).c_str());
    }
    // Pairs compare by stamp first and then by number. The stamp is fixed-width digits, so its
    // text order is its time order.
    return std::make_pair(std::string(stamp), number);
}

} // namespace

fs::path UserDataHome() {
    // The environment holds the system's own bytes.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty XDG_DATA_HOME is passed over and HOME is used instead.
    if (xdg != nullptr && text::pathFromArgument(xdg).is_absolute()) {
        return text::pathFromArgument(xdg);
    }
    // An empty HOME gives the empty path, which BackupFolderFor treats as unknown.
    if (home != nullptr && *home != '\0') {
        return text::pathFromArgument(home) / ".local" / "share";
    }
    return {};
}

fs::path BackupFolderFor(const ProgramFolders& folders, const fs::path& userDataHome) {
    // With no user data home, a non-portable program also keeps its backups beside itself.
    if (folders.portable || userDataHome.empty()) {
        return folders.programDir / kBackupFolder;
    }
    return userDataHome / "qel" / kBackupFolder;
}

std::string BackupHostName(std::string_view host) {
    std::string name;
    for (const char c : host) {
        // The test is byte by byte, so each byte of a multi-byte UTF-8 character becomes its own
        // '_'; "é" becomes "__".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name.push_back(plain ? c : '_');
    }
    if (name.empty()) {
        return "printer";
    }
    // A leading dot would make the folder hidden, and "." or ".." would name an existing folder;
    // ".." becomes "_.".
    if (name.front() == '.') {
        name.front() = '_';
    }
    return name;
}

fs::path BackupHostFolder(const fs::path& folder, std::string_view host) {
    return folder / BackupHostName(host);
}

std::string BackupFileName(const LocalDateTime& t, int number) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string name = buf;
    // Number 1 gets no suffix, so the first backup in a second has the plain name.
    if (number > 1) {
        name += "-" + std::to_string(number);
    }
    return name + ".prm";
}

std::optional<fs::path> KeepBackup(const fs::path& folder, std::string_view host,
                                   const std::vector<std::uint8_t>& image,
                                   const LocalDateTime& time, std::string& error) {
    const fs::path dir = BackupHostFolder(folder, host);
    std::error_code ec;
    // create_directories reports no error when the folder already exists.
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + text::displayPath(dir) + ": " + ec.message();
        return std::nullopt;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    // NameTaken moves on to the next number. Failed stops at once and leaves error as writeNewFile
    // set it.
    for (int number = 1; number <= kMaxNumber; ++number) {
        const fs::path file = dir / BackupFileName(time, number);
        switch (writeNewFile(file, bytes, &error)) {
        case NewFileResult::Written:
            return file;
        case NewFileResult::Failed:
            return std::nullopt;
        case NewFileResult::NameTaken:
            break;
        }
    }
    // Reached only when all 9999 names for this second are taken.
    error = "cannot name a new backup in " + text::displayPath(dir);
    return std::nullopt;
}

std::optional<fs::path> NewestBackup(const fs::path& folder, std::string_view host) {
    const fs::path dir = BackupHostFolder(folder, host);
    std::optional<fs::path> newest;
    std::pair<std::string, int> newestKey;
    std::error_code ec;
    // An error opening or stepping the folder ends the loop and returns what was found so far. A
    // missing folder gives nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        const auto key = parseName(text::displayPath(it->path().filename()));
        // The strict comparison keeps the first of two equal keys, for example a name with no
        // suffix and a name ending in "-1".
        if (key && (!newest || *key > newestKey)) {
            newest = it->path();
            newestKey = *key;
        }
    }
    return newest;
}

} // namespace qel
