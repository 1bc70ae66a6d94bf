#pragma once
// The program's only top-level window: six operation buttons, the setup and
// help menus, and the controls of the parameter editor. It owns the objects
// that live as long as the program: the settings (read once at start and
// merged into Config.ini once at exit), the serial-port list and the
// editor. Each LAN operation owns its own transfer data while it runs; the
// editor owns its image.

#include "core/common/CaptionTable.h"
#include "core/common/Dialogs.h"
#include "gui/editor/EditorPanel.h"
#include "core/net/UdpSock.h"
#include "core/ops/LanOperations.h"
#include "core/settings/Comm.h"
#include "core/settings/ProgramFolders.h"
#include "core/settings/QelIniFile.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace Ui {
class TMainForm;
}

namespace qel {

class QtDialogs;
class TCommDlg;
class TConfigDlg;
class TVersionDlg;

class TMainForm : public QMainWindow, private LanHost {
    Q_OBJECT

public:
    // `programDir` is the folder that holds Config.ini and the machine-type
    // files. `dialogs` answers every message box and file dialog; without it
    // the window uses its own Qt implementation. The window is fully set up
    // (FormCreate) when the constructor returns.
    explicit TMainForm(const QString& programDir = QCoreApplication::applicationDirPath(),
                       Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    // The same with the installed folder as the fallback for machine-type
    // files (see settings/ProgramFolders.h). `settings`, when given, are the
    // program folder's Config.ini as the program read it at start; otherwise
    // the window reads it.
    explicit TMainForm(const ProgramFolders& folders, Dialogs* dialogs = nullptr,
                       QWidget* parent = nullptr, std::unique_ptr<TQELIniFile> settings = nullptr);
    // Releases the owned objects; the settings are written to Config.ini
    // here and a failed write is reported.
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    [[nodiscard]] Dialogs& dialogs() { return *dialogs_; }
    [[nodiscard]] const QString& programDir() const { return programDir_; }
    // The language of this run, fixed at start.
    [[nodiscard]] const std::string& language() const { return language_; }
    // The program folder and the installed one; machine-type files are
    // found with machineTypeFile(programFolders(), name).
    [[nodiscard]] const ProgramFolders& programFolders() const { return folders_; }

    // The dialogs opened from the menu and the progress dialog every
    // transfer runs in; created after the window.
    void setConfigDlg(TConfigDlg* dlg) { configDlg_ = dlg; }
    void setVersionDlg(TVersionDlg* dlg) { versionDlg_ = dlg; }
    void setCommDlg(TCommDlg* dlg) { commDlg_ = dlg; }
    [[nodiscard]] TConfigDlg* configDlg() const { return configDlg_; }

    // The PC's clock as the date and time install reads it.
    std::function<LocalDateTime()> LocalTime = LocalTimeNow;

    // Owned objects (created in FormCreate, released in FormDestroy).
    std::unique_ptr<TQELIniFile> Settings;
    std::unique_ptr<Comm> CommPorts;
    // Starts the socket library and flushes the ARP cache.
    CUdpSock UdpSock;
    // The parameter editor: its image, state, commands and widgets.
    std::unique_ptr<TEditorPanel> Editor;

    // Where this run's transfers go: the configured address, the options
    // dialog's port and mode, or the command line's printer and port.
    [[nodiscard]] TransferTarget Printer() const;
    // This run's printer address and port from the command line: used
    // whatever the settings hold, never stored. Empty / 0: the settings'.
    void SetPrinterOverride(std::string host, std::uint16_t port);

    // Titles of the operations' file dialogs (UTF-8), in the window's language.
    std::string OpenDialog1Title = "インストールファイルの選択";
    std::string OpenDialog2Title = "送信パラメータファイルの選択";
    std::string OpenDialog3Title = "インストールファイルの選択";
    std::string SaveDialog1Title = "受信パラメータファイルの保存";

    // LAN operations.
    void GoFWDwnLdExecute();
    void SubconIstlButtonClick();
    void DateTimeEntryButtonClick();
    void UdpRecvClick();
    void UdpSendClick();

    // Shows the parameter editor: tool bar, list, status bar, the File,
    // Edit, Comm and Tool menus and the communication-type sub-menu. The
    // window then becomes resizable, no smaller than shows every control;
    // the list grows with it. A window without a stored size (or one already
    // open) grows to show the list's columns.
    void ShowEditor();
    // The inverse: the editor's controls hidden, the plain window's fixed
    // size and layout back. The editor keeps its image, its changes and its
    // history; closing the window still asks about unsaved changes.
    void HideEditor();
    [[nodiscard]] bool EditorShown() const { return editorShown_; }

    // Menu handlers.
    void SetJapClick();
    void SetEngClick();
    void CommOptionClick();
    void Ver1Click();
    // View > Parameter editor: shows or hides the editor; the choice is kept
    // for the next start.
    void ParamEditor1Click(bool checked);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(std::unique_ptr<TQELIniFile> settings);
    void FormClose();
    void FormDestroy();
    void ApplyEnglishCaptions();
    void RestoreGeometry();
    // FormClose's first step: the normal rectangle and the state into the
    // settings.
    void StoreGeometry();
    // Once shown, when the window system tells the frame (at the show event
    // or, under a window manager, later): the stored frame size (each part
    // not stored as -1) less the frame becomes the window's, and the frame
    // goes to the stored position.
    void FitStoredFrameSize();
    void ConfirmLanguage(const char* target, const char* en, const char* ja);
    void RunOperation(LanOperation op);
    void FlushArpCache() override;
    TransferResult RunTransfer(TransferJob job) override;
    [[nodiscard]] std::string PrinterHost() const override;

    [[nodiscard]] QSize designSize() const;
    // The editor's window: the smallest size that shows every control, and
    // the size that shows the list's columns beside the buttons.
    [[nodiscard]] QSize editorMinimumSize() const;
    [[nodiscard]] QSize editorFullSize() const;
    void FitListToClientArea();
    QSize plainSize_;               // the plain window's fixed size before the editor was shown
    QSize storedFrameSize_{-1, -1}; // Width and Height as stored, -1 where not
    QPoint storedFramePos_;         // where the frame goes: as stored, or centred
    bool frameFitted_ = false;
    bool frameWatched_ = false;     // a FrameWatch waits for the frame

    std::unique_ptr<Ui::TMainForm> ui;
    ProgramFolders folders_;
    std::string language_;
    // The options dialog's port and mode as its last OK took them over.
    std::uint16_t port_ = 69;
    std::string mode_ = "Octet";
    std::string hostOverride_;
    std::uint16_t portOverride_ = 0;
    QString programDir_;
    std::unique_ptr<QtDialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    TConfigDlg* configDlg_ = nullptr;
    TVersionDlg* versionDlg_ = nullptr;
    TCommDlg* commDlg_ = nullptr;
    QLabel* statusPanels_[5] = {};
    bool destroyed_ = false;
    bool editorShown_ = false;
};

} // namespace qel
