#pragma once
// The printer's parameters as they were before a send changed them: every
// parameter send (the window's, the editor's, qeltool's) first receives the
// printer's image and keeps it as FOLDER/HOST/YYYYMMDD-HHMMSS.prm, so the
// engineer always has the previous parameters to go back to. A backup is
// never overwritten: a second one within the same second is named
// YYYYMMDD-HHMMSS-2.prm, and so on.
//
// The folder: the per-user data folder, $XDG_DATA_HOME/qel/backups
// (~/.local/share/qel/backups), or "backups" beside the program for a
// portable copy, which keeps everything in its own folder.

#include "core/ops/DateTimeText.h"
#include "core/settings/ProgramFolders.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// empty when neither is known.
std::filesystem::path UserDataHome();

// The backup folder of a program that keeps its settings in `folders`.
std::filesystem::path BackupFolderFor(const ProgramFolders& folders,
                                      const std::filesystem::path& userDataHome);
inline std::filesystem::path DefaultBackupFolder(const ProgramFolders& folders) {
    return BackupFolderFor(folders, UserDataHome());
}

// The folder name of a printer: its address or host name (UTF-8) with every
// character but letters, digits, '.', '-' and '_' replaced by '_' and no
// leading dot; "printer" for an empty name.
std::string BackupHostName(std::string_view host);

// The printer's folder inside `folder`.
std::filesystem::path BackupHostFolder(const std::filesystem::path& folder, std::string_view host);

// "YYYYMMDD-HHMMSS.prm", or "YYYYMMDD-HHMMSS-N.prm" for N > 1.
std::string BackupFileName(const LocalDateTime& time, int number = 1);

// Writes `image` as a new backup of `host` at `time` (creating the folders),
// never replacing a file. The file written, or nothing with a reason (UTF-8).
std::optional<std::filesystem::path> KeepBackup(const std::filesystem::path& folder,
                                                std::string_view host,
                                                const std::vector<std::uint8_t>& image,
                                                const LocalDateTime& time, std::string& error);

// The newest backup of `host` by the time in its name (and then its number);
// nothing when there is none.
std::optional<std::filesystem::path> NewestBackup(const std::filesystem::path& folder,
                                                  std::string_view host);

} // namespace qel
