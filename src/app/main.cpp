// Program start: the application, its forms in their creation order, the
// message loop, and the forms' release in reverse order at the end.

#include "app/Fonts.h"
#include "app/MainForm.h"
#include "app/QtDialogs.h"
#include "app/ScreenshotHook.h"
#include "settings/ConfigDlg.h"
#include "settings/VersionDlg.h"

#include <QApplication>
#include <QFont>
#include <exception>
#include <memory>
#include <string>

namespace {

constexpr const char* kTitle = "KELMO Servanta";
constexpr const char* kUnknownError = "不明なエラーが発生しました。\nAn unknown error occurred.";

// Shows an error that escaped an event handler and lets the program go on.
class QelApplication : public QApplication {
public:
    QelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    qel::Dialogs* dialogs = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(e.what());
        } catch (...) {
            report(kUnknownError);
        }
        return false;
    }

    void report(const std::string& text) {
        if (dialogs != nullptr) {
            dialogs->message(text.empty() ? kUnknownError : text, kTitle, qel::Buttons::Ok,
                             qel::Icon::Error);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kTitle));
    qel::installFontSubstitutions();
    // Message boxes and file dialogs use the forms' design font too.
    QFont appFont(QStringLiteral("ＭＳ Ｐゴシック"));
    appFont.setPixelSize(12);
    QApplication::setFont(appFont);

    qel::QtDialogs startupDialogs;
    app.dialogs = &startupDialogs;

    int result = 0;
    std::unique_ptr<qel::TMainForm> mainForm;
    std::unique_ptr<qel::TVersionDlg> versionDlg;
    std::unique_ptr<qel::TConfigDlg> configDlg;
    try {
        mainForm = std::make_unique<qel::TMainForm>();
        app.dialogs = &mainForm->dialogs();
        // The progress dialog is created here, between the main window and
        // the version dialog.
        versionDlg = std::make_unique<qel::TVersionDlg>(mainForm->Settings->Language,
                                                        mainForm.get());
        configDlg = std::make_unique<qel::TConfigDlg>(*mainForm->Settings, *mainForm->CommPorts,
                                                      mainForm->dialogs(),
                                                      mainForm->programDir(), mainForm.get());
        mainForm->setVersionDlg(versionDlg.get());
        mainForm->setConfigDlg(configDlg.get());
        qel::armScreenshotHook(*mainForm, *configDlg, *versionDlg);

        mainForm->show();
        result = QApplication::exec();
    } catch (const std::exception& e) {
        app.report(e.what());
        result = 1;
    } catch (...) {
        app.report(kUnknownError);
        result = 1;
    }

    // Reverse order of creation: the options dialog's settings are written
    // before the main window's, so the main window's values remain.
    configDlg.reset();
    versionDlg.reset();
    // (the progress dialog is released here)
    app.dialogs = &startupDialogs;
    if (mainForm) {
        mainForm->setConfigDlg(nullptr);
        mainForm->setVersionDlg(nullptr);
    }
    mainForm.reset();
    return result;
}
