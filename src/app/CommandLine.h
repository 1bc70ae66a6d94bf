#pragma once
// The program's command-line options. None of them is ever stored in
// Config.ini: they change one run only.

#include <QString>
#include <QStringList>
#include <optional>


namespace qel {

struct CommandLine {
    // Show the parameter editor (tool bar, list, status bar and its menus).
    bool editor = false;
    // A parameter image to open in the editor (implies `editor`).
    QString imageFile;
    // Photograph the windows into this folder, then close; Config.ini is
    // left untouched. Empty: a normal run.
    QString screenshotsDir;
};

// Parses the program's arguments (the program name first). Returns an exit
// code when the program should end at once (--help, --version, a bad option,
// with the text already printed), otherwise nothing and fills `out`. A
// non-strict pass only answers --help and --version: it runs before the
// display is opened, when the toolkit's own options are still in the list.
std::optional<int> parseCommandLine(const QStringList& arguments, CommandLine& out, bool strict);

} // namespace qel
