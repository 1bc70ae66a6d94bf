#pragma once
// The editor's file: the name the image is known by (a folder, the machine
// type and the file tail), whether it has a file of its own, the one file
// Save may write without asking, and the window title that names it.
//
// The tail and the folders are paths in the platform's own form; machine
// types are cp932; the title is UTF-8.

#include <filesystem>
#include <string>
#include <vector>

namespace qel {

class EditorFile {
public:
    // An image exists (made, opened or received).
    [[nodiscard]] bool HasImage() const { return !tail_.empty(); }
    // The file name less its machine-type prefix; empty without an image.
    [[nodiscard]] const std::filesystem::path& Tail() const { return tail_; }
    // The image has a file of its own: Save writes it without a dialog.
    [[nodiscard]] bool HasFileName() const { return hasFileName_; }
    // The folder of the file last opened or saved; empty before the first.
    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
    // "QEL - " and the name; empty while no image exists.
    [[nodiscard]] const std::string& Title() const { return title_; }

    // New and Receive: "_新規.bin", no file; the title names `shownType`.
    void MadeNew(const std::string& shownType);
    // Open, and a binary Save or Save As: the file at `path`, its machine-type
    // prefix (the first of `types` it begins with) cut off; the title names
    // the folder and `machineType`.
    void Opened(const std::filesystem::path& path, const std::vector<std::string>& types,
                const std::string& machineType);

    // The name Save composes: the folder, the machine type and the tail.
    [[nodiscard]] std::filesystem::path ComposedName(const std::string& machineType) const;
    // Save may write `path` without a question: it is the file last opened or
    // saved (the same file on disk, or the same name when that file is gone),
    // or nothing is there yet.
    [[nodiscard]] bool MayWriteWithoutAsking(const std::filesystem::path& path) const;

private:
    std::filesystem::path tail_;
    std::filesystem::path folder_;
    std::filesystem::path lastFile_;
    bool hasFileName_ = false;
    std::string title_;
};

} // namespace qel
