#pragma once
// The command line's answer to the program's message boxes: the text goes
// to stderr, every question is answered "no" / "cancel", and no file is
// chosen in a file dialog (so a damaged image is never saved on the side).

#include "core/common/Dialogs.h"

namespace qeltool {

class CliDialogs : public qel::Dialogs {
public:
    qel::Answer message(const std::string& text, const std::string& caption, qel::Buttons buttons,
                        qel::Icon icon) override;
    std::optional<std::filesystem::path> openFile(const qel::FileDialogRequest& request) override;
    std::optional<std::filesystem::path> saveFile(const qel::FileDialogRequest& request) override;
};

} // namespace qeltool
