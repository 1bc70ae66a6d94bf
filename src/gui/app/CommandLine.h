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
    // The printer's address for this run, in place of the options dialog's.
    // Empty: the dialog's.
    QString printer;
    // The TFTP port for this run, in place of the one the options dialog
    // holds (69). 0: the dialog's.
    int tftpPort = 0;
};

// Parses the program's arguments (the program name first). Returns an exit
// code when the program should end at once (--help, --version, a bad option,
// with the text already printed), otherwise nothing and fills `out`. A
// non-strict pass only answers --help and --version: it runs before the
// display is opened, when the toolkit's own options are still in the list.
// `programFolder`, when given, is named in the help text as the folder of
// Config.ini and the machine-type files.
std::optional<int> parseCommandLine(const QStringList& arguments, CommandLine& out, bool strict,
                                    const QString& programFolder = {});

} // namespace qel
