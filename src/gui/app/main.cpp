// Program start: the application, its forms in their creation order, the
// message loop, and the forms' release in reverse order at the end.

#include "gui/app/CommandLine.h"
#include "gui/app/ErrorReport.h"
#include "gui/app/Fonts.h"
#include "gui/app/MainForm.h"
#include "gui/app/QtDialogs.h"
#include "gui/text/QtText.h"
#include "core/text/Cp932.h"
#include "gui/app/ScreenshotHook.h"
#include "core/common/Language.h"
#include "gui/ops/CommDlg.h"
#include "core/settings/QelIniFile.h"
#include "gui/settings/ConfigDlg.h"
#include "core/settings/ProgramFolders.h"
#include "gui/settings/VersionDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QFont>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

// Shows an error that escaped an event handler and lets the program go on.
class QelApplication : public QApplication {
public:
    QelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    qel::Dialogs* dialogs = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            report(std::current_exception());
        }
        return false;
    }

    void report(const std::exception_ptr& error) const {
        if (dialogs != nullptr) {
            qel::reportException(*dialogs, error);
        }
    }
};

// Config.ini and the machine-type files: beside the executable for a
// portable copy, else the per-user folder with the installed defaults.
qel::ProgramFolders programFolders() {
    const std::filesystem::path exeDir = qel::text::toPath(QCoreApplication::applicationDirPath());
    return qel::decideProgramFolders(qel::folderPlacesFromEnvironment(exeDir, QEL_DATA_FROM_BIN));
}

} // namespace

int main(int argc, char** argv) {
    // Options first, without a display: --help and --version work anywhere.
    qel::CommandLine options;
    qel::ProgramFolders folders;
    {
        const QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("QEL"));
        QCoreApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));
        folders = programFolders();
        if (const auto exitCode = qel::parseCommandLine(
                QCoreApplication::arguments(), options, false,
                qel::text::fromPath(folders.programDir))) {
            return *exitCode;
        }
    }

    QelApplication app(argc, argv);
    // The application's title. It is deliberately not set as Qt's display
    // name: Qt would append that to every window caption ("KELMO TRQ — ..."),
    // while the captions must read exactly as designed.
    QApplication::setApplicationName(QStringLiteral("KELMO Servanta"));
    QApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));
    if (const auto exitCode = qel::parseCommandLine(QApplication::arguments(), options, true)) {
        return *exitCode;
    }
    if (std::string reason; !qel::prepareProgramFolder(folders, &reason)) {
        std::fprintf(stderr, "QEL: %s; using %s\n", reason.c_str(),
                     qel::text::displayPath(folders.programDir).c_str());
    }
    qel::installFontSubstitutions();
    // Message boxes and file dialogs use the forms' design font too.
    QFont appFont(QStringLiteral("ＭＳ Ｐゴシック"));
    appFont.setPixelSize(12);
    QApplication::setFont(appFont);

    // Config.ini, read once for the whole run; the main window owns it from
    // here on and merges it back into the file at exit.
    auto settings = std::make_unique<qel::TQELIniFile>(folders.programDir / "Config.ini");
    // A run that takes pictures for the documentation leaves Config.ini alone.
    settings->ReadOnly = !options.screenshotsDir.isEmpty();

    // The standard buttons and dialogs (OK, Cancel, the file dialogs) speak
    // the configured language, as they would on a Japanese desktop.
    QTranslator qtTexts;
    if (!qel::isEnglish(settings->Language) &&
        qtTexts.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    qel::QtDialogs startupDialogs;
    app.dialogs = &startupDialogs;

    int result = 0;
    std::unique_ptr<qel::TMainForm> mainForm;
    std::unique_ptr<qel::TCommDlg> commDlg;
    std::unique_ptr<qel::TVersionDlg> versionDlg;
    std::unique_ptr<qel::TConfigDlg> configDlg;
    try {
        mainForm = std::make_unique<qel::TMainForm>(folders, nullptr, nullptr, std::move(settings));
        app.dialogs = &mainForm->dialogs();
        mainForm->SetPrinterOverride(options.printer.toStdString(),
                                     static_cast<std::uint16_t>(options.tftpPort));
        commDlg = std::make_unique<qel::TCommDlg>(mainForm->dialogs(), mainForm->language(),
                                                  mainForm.get());
        mainForm->setCommDlg(commDlg.get());
        versionDlg = std::make_unique<qel::TVersionDlg>(mainForm->language(), mainForm.get());
        configDlg = std::make_unique<qel::TConfigDlg>(*mainForm->Settings, *mainForm->CommPorts,
                                                      mainForm->dialogs(), mainForm.get());
        mainForm->setVersionDlg(versionDlg.get());
        mainForm->setConfigDlg(configDlg.get());
        // The editor for this run; without the option, as View > Parameter
        // editor was left.
        if (options.editor) {
            mainForm->ShowEditor();
        }
        if (!options.imageFile.isEmpty()) {
            // Once the window stands, so that any message shows over it.
            QTimer::singleShot(0, mainForm.get(), [form = mainForm.get(), file = options.imageFile] {
                form->Editor->editor().OpenFile(qel::text::toPath(file));
            });
        }
        if (!options.screenshotsDir.isEmpty()) {
            qel::armScreenshotHook(options.screenshotsDir, mainForm->EditorShown(), *mainForm,
                                   *configDlg, *versionDlg);
        }

        mainForm->show();
        result = QApplication::exec();
    } catch (...) {
        // An error during start-up or from the loop itself ends the program.
        app.report(std::current_exception());
        result = 1;
    }

    // Reverse order of creation; the main window's release merges the
    // settings into Config.ini.
    configDlg.reset();
    versionDlg.reset();
    if (mainForm) {
        mainForm->setCommDlg(nullptr);
    }
    commDlg.reset();
    app.dialogs = &startupDialogs;
    if (mainForm) {
        mainForm->setConfigDlg(nullptr);
        mainForm->setVersionDlg(nullptr);
    }
    mainForm.reset();
    return result;
}
