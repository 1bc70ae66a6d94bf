/*
 * Keeps the name the editor's image goes by and builds the window title from it. MadeNew and
 * Opened each replace the tail and the title. Opened also records the folder and the last file,
 * and ComposedName and MayWriteWithoutAsking then read those.
 */
#include "core/editor/EditorFile.h"

#include "core/params/FileNaming.h"
#include "core/text/Cp932.h"

#include <system_error>

namespace qel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitlePrefix = "QEL - ";

// A folder as the title shows it: with its trailing separator.
std::string folderText(const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::string text = text::displayPath(folder);
    const auto separator = static_cast<char>(fs::path::preferred_separator);
    // A folder that already ends in a separator, such as the root "/", gets none added, so the
    // title never shows two separators.
    if (text.back() != separator && text.back() != '/') {
        text += separator;
    }
    return text;
}

} // namespace

void EditorFile::MadeNew(const std::string& shownType) {
    tail_ = NewFileTail();
    hasFileName_ = false;
    lastFile_.clear();
    title_ = kTitlePrefix + text::displayFromCp932(shownType) + text::displayPath(tail_);
}

void EditorFile::Opened(const fs::path& path, const std::vector<std::string>& types,
                        const std::string& machineType) {
    tail_ = CutTypePrefix(path.filename(), types);
    folder_ = path.parent_path();
    lastFile_ = path;
    hasFileName_ = true;
    title_ = kTitlePrefix + folderText(folder_) + text::displayFromCp932(machineType) +
             text::displayPath(tail_);
}

fs::path EditorFile::ComposedName(const std::string& machineType) const {
    const fs::path name = ComposeFileName(machineType, tail_);
    return folder_.empty() ? name : folder_ / name;
}

bool EditorFile::MayWriteWithoutAsking(const fs::path& path) const {
    std::error_code ec;
    // symlink_status reports a dangling link as present, so that case is asked about. An error
    // from it returns a status that exists() rejects, so an error also counts as nothing being
    // there.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        return true;
    }
    if (lastFile_.empty()) {
        return false;
    }
    // equivalent returns false and sets ec when either file is gone. The names are then compared
    // after normalising, so "a/./b.bin" still matches "a/b.bin".
    if (fs::equivalent(path, lastFile_, ec)) {
        return true;
    }
    return path.lexically_normal() == lastFile_.lexically_normal();
}

} // namespace qel
