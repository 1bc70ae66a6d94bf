/*
 * Plays the Dialogs interface for tests. Each call is appended to messages or fileRequests before
 * any answer is chosen. Answers come off the front of the deques, with a default for each kind of
 * dialog once its deque runs dry.
 */
#include "support/ScriptedDialogs.h"

namespace qel::test {

Answer ScriptedDialogs::message(const std::string& text, const std::string& caption,
                                Buttons buttons, Icon icon) {
    messages.push_back({text, caption, buttons, icon});
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // The defaults follow the button set: YesNo gives Yes, SaveDiscardCancel gives Save, and Ok or
    // OkCancel give Ok.
    switch (buttons) {
    case Buttons::YesNo:
        return Answer::Yes;
    case Buttons::SaveDiscardCancel:
        return Answer::Save;
    case Buttons::Ok:
    case Buttons::OkCancel:
        break;
    }
    return Answer::Ok;
}

Answer ScriptedDialogs::messageWithDetails(const std::string& text, const std::string& details,
                                           const std::string& caption, Buttons buttons,
                                           Icon icon) {
    // Going through message() applies the same queue and defaults, then the details are added to
    // the record it just pushed.
    const Answer answer = message(text, caption, buttons, icon);
    messages.back().details = details;
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::openFile(const FileDialogRequest& request) {
    fileRequests.push_back({false, request});
    if (files.empty()) {
        return std::nullopt;
    }
    auto f = files.front();
    files.pop_front();
    return f;
}

std::optional<std::filesystem::path> ScriptedDialogs::saveFile(const FileDialogRequest& request) {
    fileRequests.push_back({true, request});
    if (files.empty()) {
        return std::nullopt;
    }
    auto f = files.front();
    files.pop_front();
    return f;
}

std::optional<FileChoice> ScriptedDialogs::saveFileWithType(const FileDialogRequest& request) {
    auto path = saveFile(request);
    if (!path) {
        return std::nullopt;
    }
    // A filter index is taken only when a path was, so a cancelled dialog leaves filterIndexes
    // untouched; 0 is used when none is scripted.
    int index = 0;
    if (!filterIndexes.empty()) {
        index = filterIndexes.front();
        filterIndexes.pop_front();
    }
    return FileChoice{*path, index};
}

} // namespace qel::test
