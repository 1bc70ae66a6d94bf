/*
 * Builds a Qt command-line parser and parses the given list. The parser knows the help and version
 * options, --editor, --screenshots <dir>, --printer <address>, --tftp-port <n> and one optional
 * image argument. A returned int is an exit code, given after the text has gone to stdout (help,
 * version) or to stderr (errors); nullopt means the program goes on. A non-strict pass answers
 * only help and version and never touches `out`. A strict pass also checks the arguments and fills
 * `out`, so the caller runs the non-strict pass first and the strict pass later.
 */
#include "gui/app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace qel {

std::optional<int> parseCommandLine(const QStringList& arguments, CommandLine& out, bool strict,
                                    const QString& programFolder) {
    QCommandLineParser parser;
    QString description =
        QStringLiteral("Service tool for the printer: firmware and sub-controller install, "
                       "date and time, parameter receive and send over the network (TFTP), "
                       "and a parameter editor.");
    // The folder paragraph is added only when a folder is given; an empty folder leaves the
    // description as it is.
    if (!programFolder.isEmpty()) {
        description += QStringLiteral("\n\nSettings (Config.ini and the machine-type .cfg "
                                      "files) are kept in:\n  ") +
                       programFolder;
    }
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption editor(
        QStringLiteral("editor"),
        QStringLiteral("Show the parameter editor for this run: its tool bar, list, status bar "
                       "and menus. View > Parameter editor shows or hides it and keeps the "
                       "choice for the next start."));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Write pictures of the windows into <dir> as PNG files and close. "
                       "Config.ini is not written."),
        QStringLiteral("dir"));
    const QCommandLineOption printer(
        QStringLiteral("printer"),
        QStringLiteral("Send this run's transfers to the printer at <address> instead of the "
                       "one in the options. Not stored."),
        QStringLiteral("address"));
    const QCommandLineOption tftpPort(
        QStringLiteral("tftp-port"),
        QStringLiteral("Use UDP port <n> for this run's transfers instead of the options' "
                       "port (69). Not stored."),
        QStringLiteral("n"));
    parser.addOption(editor);
    parser.addOption(screenshots);
    parser.addOption(printer);
    parser.addOption(tftpPort);
    parser.addPositionalArgument(QStringLiteral("image"),
                                 QStringLiteral("A parameter image (.bin, .prm) to open in the "
                                                "editor; implies --editor."),
                                 QStringLiteral("[image]"));

    // parse() rather than process(), so a bad or unknown option never ends the process here; the
    // caller gets the error through errorText().
    const bool parsed = parser.parse(arguments);
    // A failed non-strict parse falls through, so --help or --version is still answered while the
    // toolkit's own options remain in the list.
    if (!parsed && strict) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        // Usage errors exit with 2, apart from the 0 that help and version give.
        return 2;
    }
    // Help is checked first, so it wins when both help and version are given.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // The non-strict pass stops here: no positional or value checks are made, and `out` keeps
    // whatever it held.
    if (!strict) {
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    // Only one image is accepted; for "a.bin b.bin" the message names b.bin.
    if (positional.size() > 1) {
        std::fprintf(stderr, "Unexpected argument: %s\n%s", qPrintable(positional.at(1)),
                     qPrintable(parser.helpText()));
        return 2;
    }
    // An address of only spaces counts as missing.
    if (parser.isSet(printer) && parser.value(printer).trimmed().isEmpty()) {
        std::fprintf(stderr, "--printer needs an address\n");
        return 2;
    }
    // Stays 0 when the option is absent, which tells the window to use the options dialog's port.
    int port = 0;
    if (parser.isSet(tftpPort)) {
        bool ok = false;
        port = parser.value(tftpPort).toInt(&ok);
        // toInt fails on "abc" or "69x". "0" and "70000" parse but are out of range. "--tftp-port
        // 6969" gives 6969.
        if (!ok || port < 1 || port > 65535) {
            std::fprintf(stderr, "--tftp-port needs a port number from 1 to 65535, not \"%s\"\n",
                         qPrintable(parser.value(tftpPort)));
            return 2;
        }
    }
    // `out` is written only once every check has passed, so a rejected command line leaves it
    // unchanged.
    out.imageFile = positional.isEmpty() ? QString() : positional.first();
    // "program file.prm" turns the editor on without --editor.
    out.editor = parser.isSet(editor) || !out.imageFile.isEmpty();
    // An option that is not set gives an empty value, which means a normal run.
    out.screenshotsDir = parser.value(screenshots);
    out.printer = parser.value(printer).trimmed();
    out.tftpPort = port;
    return std::nullopt;
}

} // namespace qel
