#pragma once
// A Dialogs double: records every request and answers from a script.
// Without a scripted answer a message box answers its first button (OK, Yes
// or Save) and a file dialog is cancelled.

#include "core/common/Dialogs.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {

class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        std::string text;
        std::string caption;
        Buttons buttons;
        Icon icon;
        std::string details = {}; // messageWithDetails: the list beside the text
    };
    struct FileRequest {
        bool save;
        FileDialogRequest request;
    };

    Answer message(const std::string& text, const std::string& caption, Buttons buttons,
                   Icon icon) override;
    // Recorded as a message with its details.
    Answer messageWithDetails(const std::string& text, const std::string& details,
                              const std::string& caption, Buttons buttons, Icon icon) override;
    std::optional<std::filesystem::path> openFile(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> saveFile(const FileDialogRequest& request) override;
    // Takes the path from `files` and the file type from `filterIndexes`
    // (0 when none is scripted).
    std::optional<FileChoice> saveFileWithType(const FileDialogRequest& request) override;

    // Scripted answers, taken in order.
    std::deque<Answer> answers;
    std::deque<std::optional<std::filesystem::path>> files;
    std::deque<int> filterIndexes;

    std::vector<Message> messages;
    std::vector<FileRequest> fileRequests;
};

} // namespace qel::test
