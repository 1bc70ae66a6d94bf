#pragma once
// What the fuzz targets share: a Dialogs that answers every box with its
// first button and never picks a file.

#include "core/common/Dialogs.h"

namespace qel::fuzz {

class SilentDialogs : public Dialogs {
public:
    Answer message(const std::string& /*text*/, const std::string& /*caption*/, Buttons buttons,
                   Icon /*icon*/) override {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    std::optional<std::filesystem::path> openFile(const FileDialogRequest& /*request*/) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> saveFile(const FileDialogRequest& /*request*/) override {
        return std::nullopt;
    }
};

} // namespace qel::fuzz
