/*
 * Parses the arguments with Qt's parser in one of two passes. A non-strict pass only answers help
 * and version. A strict pass also rejects bad options and extra arguments, and fills the
 * CommandLine. It returns 0 after printing help or version text and 2 after printing an error with
 * the help text; nothing means the run goes on.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace qel {

std::optional<int> parseCommandLine(const QStringList& arguments, CommandLine& out,
                                    bool strict) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for the printer: firmware and sub-controller install, "
                       "date and time, parameter receive and send over the network (TFTP), "
                       "and a parameter editor."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption editor(
        QStringLiteral("editor"),
        QStringLiteral("Show the parameter editor: its tool bar, list, status bar and menus."));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Write pictures of the windows into <dir> as PNG files and close. "
                       "Config.ini is not written."),
        QStringLiteral("dir"));
    parser.addOption(editor);
    parser.addOption(screenshots);
    parser.addPositionalArgument(QStringLiteral("image"),
                                 QStringLiteral("A parameter image (.bin, .prm) to open in the "
                                                "editor; implies --editor."),
                                 QStringLiteral("[image]"));

    const bool parsed = parser.parse(arguments);
    // The non-strict pass ignores parse errors, since the toolkit's own options may still be in
    // the list; help and version are checked in both passes.
    if (!parsed && strict) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // Only the strict pass writes `out`; a non-strict pass leaves it as it was.
    if (!strict) {
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    // At most one image: "a.bin b.bin" prints "Unexpected argument: b.bin" and returns 2.
    if (positional.size() > 1) {
        std::fprintf(stderr, "Unexpected argument: %s\n%s", qPrintable(positional.at(1)),
                     qPrintable(parser.helpText()));
        return 2;
    }
    out.imageFile = positional.isEmpty() ? QString() : positional.first();
    // An image named without --editor still turns the editor on.
    out.editor = parser.isSet(editor) || !out.imageFile.isEmpty();
    // Empty when --screenshots is absent, which means a normal run.
    out.screenshotsDir = parser.value(screenshots);
    return std::nullopt;
}

} // namespace qel
