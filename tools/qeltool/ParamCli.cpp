/*
 * Gives the command line's answers to message boxes: the caption and text go to stderr and each
 * button set gets its refusing answer.
 */
#include "ParamCli.h"

#include <iostream>

namespace qeltool {

qel::Answer CliDialogs::message(const std::string& text, const std::string& caption,
                                qel::Buttons buttons, qel::Icon /*icon*/) {
    std::cerr << caption << ": " << text << '\n';
    switch (buttons) {
    case qel::Buttons::Ok:
        return qel::Answer::Ok;
    case qel::Buttons::OkCancel:
        return qel::Answer::Cancel;
    case qel::Buttons::YesNo:
        return qel::Answer::No;
    case qel::Buttons::SaveDiscardCancel:
        return qel::Answer::Cancel;
    }
    // Only a Buttons value outside the listed cases reaches this; it too answers Cancel.
    return qel::Answer::Cancel;
}

std::optional<std::filesystem::path> CliDialogs::openFile(const qel::FileDialogRequest& /*request*/) {
    return std::nullopt;
}

std::optional<std::filesystem::path> CliDialogs::saveFile(const qel::FileDialogRequest& /*request*/) {
    return std::nullopt;
}

} // namespace qeltool
