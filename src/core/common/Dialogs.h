#pragma once
// Message boxes and file dialogs, as the rest of the program asks for them.
// The main window owns the one real implementation (Qt); tests script the
// answers with a double. All texts here are UTF-8 display texts; paths are
// in the platform's own form.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace qel {

// SaveDiscardCancel: the question before unsaved changes would be lost;
// its answers are Save, Discard and Cancel (closing the box cancels).
enum class Buttons { Ok, OkCancel, YesNo, SaveDiscardCancel };
enum class Icon { None, Information, Question, Exclamation, Error };
enum class Answer { Ok, Cancel, Yes, No, Save, Discard };

struct FileDialogRequest {
    std::string title;
    // Windows-style filter pairs: "Description|*.ext|Description|*.a;*.b".
    std::string filter;
    std::filesystem::path initialDir;
    std::filesystem::path fileName; // proposed name (save dialogs)
    std::string defaultExt;   // without the dot; appended when the user types none
    bool confirmOverwrite = false; // the dialog asks before an existing file is chosen
};

// A saved file's path and the file type picked in the dialog (0-based index
// of the filter pair).
struct FileChoice {
    std::filesystem::path path;
    int filterIndex = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer message(const std::string& text, const std::string& caption, Buttons buttons,
                           Icon icon) = 0;
    // A message with a long list beside its text (every change a parameter
    // send makes): the list shows in a part of the box of its own, which
    // scrolls. Empty `details`: the plain message. Without such a part, an
    // implementation shows the list after the text.
    virtual Answer messageWithDetails(const std::string& text, const std::string& details,
                                      const std::string& caption, Buttons buttons, Icon icon) {
        return message(details.empty() ? text : text + "\n\n" + details, caption, buttons, icon);
    }
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::filesystem::path> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> saveFile(const FileDialogRequest& request) = 0;
    // A save dialog in which the chosen file type selects the format. Without
    // a dialog of its own an implementation answers with the first type.
    virtual std::optional<FileChoice> saveFileWithType(const FileDialogRequest& request) {
        auto path = saveFile(request);
        if (!path) {
            return std::nullopt;
        }
        return FileChoice{std::move(*path), 0};
    }
};

} // namespace qel
