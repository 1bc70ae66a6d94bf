#pragma once
// The program's only top-level window: six operation buttons, the setup and
// help menus, and the hidden controls of the parameter editor. It owns the
// objects that live as long as the program: the settings, the serial-port
// list and the transfer buffer shared with the LAN operations.

#include "core/common/CaptionTable.h"
#include "core/common/Dialogs.h"
#include "gui/editor/EditorPanel.h"
#include "core/net/UdpSock.h"
#include "core/ops/LanOperations.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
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
    // files (see settings/ProgramFolders.h).
    explicit TMainForm(const ProgramFolders& folders, Dialogs* dialogs = nullptr,
                       QWidget* parent = nullptr);
    // Releases the owned objects; the settings are written to Config.ini
    // here and a failed write is reported.
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    [[nodiscard]] Dialogs& dialogs() { return *dialogs_; }
    [[nodiscard]] const QString& programDir() const { return programDir_; }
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

    // Shared objects (created in FormCreate, released in FormDestroy).
    std::unique_ptr<TQELIniFile> Settings;
    std::unique_ptr<Comm> CommPorts;
    // The default machine type's definitions; absent when none could be loaded.
    std::unique_ptr<TQELFormatData> FormatData;
    // The parameter editor's image.
    std::unique_ptr<TQELParamData> ParamData;
    // Starts the socket library and flushes the ARP cache.
    CUdpSock UdpSock;

    // The whole file a LAN operation sends or receives.
    std::vector<std::uint8_t> TransferBuffer;
    // The file name on the printer's side of the transfer (cp932).
    std::string RemoteFileName;
    // 1 while a date and time install runs: the progress dialog then hides
    // its progress bar.
    std::uint8_t DateTimeMode = 0;
    // The parameter editor: its state, commands and widgets.
    std::unique_ptr<TEditorPanel> Editor;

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
    void ClearTransferData() override;

    // Shows the parameter editor: tool bar, list, status bar, the File,
    // Comm and Tool menus and the communication-type sub-menu. The window
    // then becomes resizable; the list grows with it.
    void ShowEditor();

    // Menu handlers.
    void SetJapClick();
    void SetEngClick();
    void CommOptionClick();
    void Ver1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void ApplyEnglishCaptions();
    void RestoreGeometry();
    // Once shown, when the window system tells the frame (at the show event
    // or, under a window manager, later): the stored frame size (each part
    // not stored as -1) less the frame becomes the window's, and the frame
    // goes to the stored position.
    void FitStoredFrameSize();
    void ConfirmLanguage(const char* target, const char* en, const char* ja);
    void RunOperation(LanOperation op);
    void FlushArpCache() override;
    std::int32_t RunTransfer(const std::string& title, std::int32_t mode) override;

    [[nodiscard]] QSize designSize() const;
    void FitListToClientArea();
    QSize storedFrameSize_{-1, -1}; // Width and Height as stored, -1 where not
    QPoint storedFramePos_;         // where the frame goes: as stored, or centred
    bool frameFitted_ = false;
    bool frameWatched_ = false;     // a FrameWatch waits for the frame

    std::unique_ptr<Ui::TMainForm> ui;
    ProgramFolders folders_;
    QString programDir_;
    std::unique_ptr<QtDialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    TConfigDlg* configDlg_ = nullptr;
    TVersionDlg* versionDlg_ = nullptr;
    TCommDlg* commDlg_ = nullptr;
    QLabel* statusPanels_[4] = {};
    bool destroyed_ = false;
    bool editorShown_ = false;
};

} // namespace qel
