#include "gui/app/MainForm.h"

#include "gui/widgets/Icons.h"
#include "gui/app/QtDialogs.h"
#include "core/common/Language.h"
#include "core/text/Cp932.h"
#include "gui/ops/CommDlg.h"
#include "gui/settings/ConfigDlg.h"
#include "gui/settings/VersionDlg.h"
#include "gui/text/QtText.h"
#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTableView>
#include <algorithm>
#include <exception>

namespace qel {

namespace {

constexpr int kFontPixels = 12;
constexpr int kButtonFontPixels = 17;
constexpr int kListFontPixels = 13;
constexpr int kStatusPanelWidths[4] = {200, 200, 200, 50};

std::filesystem::path configPath(const ProgramFolders& folders) {
    return folders.programDir / "Config.ini";
}

} // namespace

TMainForm::TMainForm(const QString& programDir, Dialogs* dialogs, QWidget* parent)
    : TMainForm(ProgramFolders{text::toPath(programDir), {}, true}, dialogs, parent) {}

TMainForm::TMainForm(const ProgramFolders& folders, Dialogs* dialogs, QWidget* parent,
                     std::unique_ptr<TQELIniFile> settings)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), folders_(folders),
      programDir_(text::fromPath(folders.programDir)) {
    if (dialogs == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    } else {
        dialogs_ = dialogs;
    }

    ui->setupUi(this);

    // Fixed single border with system menu and minimise box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());

    // Designer stores fonts in points; the form is designed in pixels.
    QFont formFont = font();
    formFont.setPixelSize(kFontPixels);
    setFont(formFont);
    for (QMenu* menu : findChildren<QMenu*>()) {
        menu->setFont(formFont); // pop-ups are windows and do not inherit it
    }
    for (QPushButton* b : {ui->FirmIstlButton, ui->SubconIstlButton, ui->DateTimeEntryButton,
                           ui->PrmRecvButton, ui->PrmSendButton, ui->ExitButton}) {
        QFont f = b->font();
        f.setPixelSize(kButtonFontPixels);
        b->setFont(f);
    }
    QFont listFont = ui->ListView1->font();
    listFont.setPixelSize(kListFontPixels);
    ui->ListView1->setFont(listFont);

    // Editor controls: created with their names and texts, hidden unless the
    // editor is asked for.
    ui->ToolBar1Layout->addStretch(1);
    ui->ToolBar1->addWidget(ui->ToolBar1Panel)->setVisible(true);
    ui->ToolBar1Panel->show();
    ui->ToolBar1->hide();
    ui->ListView1->hide();
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(ui->StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The last panel reaches to the bar's right end, as a status bar's
        // last part does, so the communication type can be read whole.
        if (i == 3) {
            panel->setMinimumWidth(kStatusPanelWidths[i]);
        } else {
            panel->setFixedWidth(kStatusPanelWidths[i]);
        }
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        ui->StatusBar1->addWidget(panel, i == 3 ? 1 : 0);
        statusPanels_[i] = panel;
    }
    // The editor's comparison counts, shown only while it compares.
    auto* comparePanel = new QLabel(ui->StatusBar1);
    comparePanel->setObjectName(QStringLiteral("StatusPanel4"));
    comparePanel->setFrameShape(QFrame::Panel);
    comparePanel->setFrameShadow(QFrame::Sunken);
    comparePanel->hide();
    ui->StatusBar1->addPermanentWidget(comparePanel);
    statusPanels_[4] = comparePanel;
    ui->StatusBar1->hide();
    for (QMenu* menu : {ui->File1, ui->Edit1, ui->Comm1, ui->Tool1, ui->C1}) {
        menu->menuAction()->setVisible(false);
    }

    // The menu entry Fwdl1 follows its action GoFWDwnLd.
    addAction(ui->GoFWDwnLd);
    connect(ui->GoFWDwnLd, &QAction::changed, this, [this] {
        ui->Fwdl1->setVisible(ui->GoFWDwnLd->isVisible());
        ui->Fwdl1->setEnabled(ui->GoFWDwnLd->isEnabled());
    });
    connect(ui->Fwdl1, &QAction::triggered, ui->GoFWDwnLd, &QAction::trigger);

    // The exit action closes the window, which ends the program.
    connect(ui->FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(ui->Exit1, &QAction::triggered, ui->FileExit1, &QAction::trigger);
    connect(ui->ExitButton, &QPushButton::clicked, ui->FileExit1, &QAction::trigger);
    connect(ui->GoFWDwnLd, &QAction::triggered, this, &TMainForm::GoFWDwnLdExecute);
    connect(ui->FirmIstlButton, &QPushButton::clicked, ui->GoFWDwnLd, &QAction::trigger);
    connect(ui->SubconIstlButton, &QPushButton::clicked, this, &TMainForm::SubconIstlButtonClick);
    connect(ui->DateTimeEntryButton, &QPushButton::clicked, this,
            &TMainForm::DateTimeEntryButtonClick);
    connect(ui->PrmRecvButton, &QPushButton::clicked, this, &TMainForm::UdpRecvClick);
    connect(ui->PrmSendButton, &QPushButton::clicked, this, &TMainForm::UdpSendClick);

    connect(ui->Option1, &QAction::triggered, this, &TMainForm::CommOptionClick);
    connect(ui->SetJap, &QAction::triggered, this, &TMainForm::SetJapClick);
    connect(ui->SetEng, &QAction::triggered, this, &TMainForm::SetEngClick);
    connect(ui->Ver1, &QAction::triggered, this, &TMainForm::Ver1Click);
    connect(ui->ParamEditor1, &QAction::triggered, this, &TMainForm::ParamEditor1Click);

    FormCreate(std::move(settings));
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::FormCreate(std::unique_ptr<TQELIniFile> settings) {
    // 1. Settings from Config.ini in the program folder, read once for the
    //    whole run; what the reading found is told now.
    Settings = settings ? std::move(settings) : std::make_unique<TQELIniFile>(configPath(folders_));
    for (const SettingsWarning& w : Settings->Warnings) {
        dialogs_->message(w.Text, w.Caption, Buttons::Ok, Icon::Exclamation);
    }

    // 2. Language, fixed for the whole run.
    language_ = Settings->Language;
    if (isEnglish(language_)) {
        ApplyEnglishCaptions();
    }

    // 3. Menu icons.
    ui->Option1->setIcon(optionsIcon());
    ui->Lang1->setIcon(languageIcon());
    ui->Ver1->setIcon(versionIcon());

    // 4. Window geometry and state.
    RestoreGeometry();

    // 5. The editor's first start-up steps.
    EditorControls controls;
    controls.window = this;
    controls.list = ui->ListView1;
    controls.toolBar = ui->ToolBar1;
    controls.machineTypes = ui->ComboBox1;
    controls.searchEdit = ui->SearchEdit;
    controls.searchButton = ui->IdSearchButton;
    std::copy(std::begin(statusPanels_), std::end(statusPanels_), controls.statusPanels.begin());
    controls.fileNew = ui->New1;
    controls.fileOpen = ui->Open1;
    controls.fileSave = ui->Save1;
    controls.fileSaveAs = ui->SaveAs1;
    controls.paramRecv = ui->ParamRecv;
    controls.paramSend = ui->ParamSend;
    controls.commTypeSerial = ui->CommTypeSerial;
    controls.commTypeUdp = ui->CommTypeUdp;
    controls.recordEdit = ui->RecordEdit1;
    controls.recordAdd = ui->RecordAdd1;
    controls.undo = ui->Undo1;
    controls.redo = ui->Redo1;
    Editor = std::make_unique<TEditorPanel>(controls, EditorSettingsFrom(*Settings), *dialogs_,
                                            static_cast<LanHost&>(*this), folders_);
    Editor->editor().RunLanOperation = [this](LanOperation op) { RunOperation(op); };
    Editor->StartDefinitions();

    // 6. The editor's communication type starts as serial (as every editor
    //    does; see EditorTransfers).

    // 7. Serial ports with the configured port and line settings.
    CommPorts = std::make_unique<Comm>();
    CommPorts->SelectedIndex = CommPorts->IndexOf(Settings->Port);
    CommPorts->Speed = Settings->BaudRate;
    CommPorts->ParityMode = Settings->Parity;
    CommPorts->TimeoutMs = Settings->Timeout;

    // 8. The editor's parameter image is the editor's own.
    // 9. The socket library; a failure is reported and the window still opens.
    if (SocketNotice failure; !CUdpSock::Startup(&failure)) {
        dialogs_->message(failure.Text, failure.Caption, Buttons::Ok, Icon::Information);
    }

    // 10.
    ui->GoFWDwnLd->setVisible(true);

    // 11. The editor's status texts, no current file, image commands off.
    Editor->StartStatus();

    // The editor as the last run left it (View > Parameter editor).
    if (Settings->ShowEditor) {
        ShowEditor();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Unsaved changes to the editor's image: Save, Discard or stay open.
    if (Editor && !Editor->editor().ConfirmDiscardChanges()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    if (!Settings) {
        return;
    }
    // The window's normal rectangle and state.
    StoreGeometry();
    // The editor's sort state, sort column and column widths.
    if (Editor) {
        StoreEditorListState(Editor->StoreState(), *Settings);
    }
}

void TMainForm::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    Editor.reset();
    CommPorts.reset();
    if (Settings) {
        std::string error;
        if (!Settings->Save(&error)) {
            const std::string& lang = Settings->Language;
            const std::string text =
                pickText(lang, std::string("設定を Config.ini に保存できませんでした。\n"),
                         std::string("The settings could not be saved to Config.ini.\n")) +
                text::displayPath(Settings->Path()) + "\n" + error;
            try {
                dialogs_->message(text,
                                  pickText(lang, "設定ファイル保存エラー", "Settings save error"),
                                  Buttons::Ok, Icon::Error);
            } catch (const std::exception&) {
                // Nothing more can be done while the window goes away.
            }
        }
        Settings.reset();
    }
}

void TMainForm::ConfirmLanguage(const char* target, const char* en, const char* ja) {
    // The text of the language not in use comes first. A Language value
    // that is neither counts as Japanese.
    const bool english = isEnglish(Settings->Language);
    const std::string text =
        english ? std::string(ja) + "\n\n" + en : std::string(en) + "\n\n" + ja;
    const char* caption = english ? "言語設定確認" : "Language check";
    if (dialogs_->message(text, caption, Buttons::OkCancel, Icon::Exclamation) != Answer::Cancel) {
        Settings->Language = target;
    }
}

void TMainForm::SetJapClick() {
    ConfirmLanguage(
        "Japanese", "The language will be set as Japanese after restarting the application.",
        "言語を日本語に設定します。\nアプリケーション終了後、再起動すると反映されます。");
}

void TMainForm::SetEngClick() {
    ConfirmLanguage("English",
                    "The language will be set as English after restarting the application.",
                    "言語を英語に設定します。\nアプリケーション終了後、再起動すると反映されます。");
}

void TMainForm::RunOperation(LanOperation op) {
    LanContext ctx{*Settings,
                   *dialogs_,
                   *this,
                   {OpenDialog1Title, OpenDialog2Title, OpenDialog3Title, SaveDialog1Title},
                   LocalTime};
    // The parameter send keeps its backups where the editor's send does and
    // reads images with the editor's machine type.
    if (Editor) {
        const TParamEditor& editor = Editor->editor();
        ctx.backupFolder = editor.BackupFolder();
        ctx.paramType = editor.CurrentTypeData();
        ctx.paramDefinitions = editor.Definitions();
    }
    RunLanOperation(op, ctx);
}

void TMainForm::GoFWDwnLdExecute() { RunOperation(LanOperation::FirmwareInstall); }
void TMainForm::SubconIstlButtonClick() { RunOperation(LanOperation::SubcontrollerInstall); }
void TMainForm::DateTimeEntryButtonClick() { RunOperation(LanOperation::DateTimeInstall); }
void TMainForm::UdpRecvClick() { RunOperation(LanOperation::ParameterReceive); }
void TMainForm::UdpSendClick() { RunOperation(LanOperation::ParameterSend); }

void TMainForm::FlushArpCache() { CUdpSock::FlushArpCache(); }

TransferResult TMainForm::RunTransfer(TransferJob job) {
    if (commDlg_ == nullptr) {
        return {kStateFailed, std::move(job.Bytes)};
    }
    return commDlg_->Run(std::move(job), Printer());
}

std::string TMainForm::PrinterHost() const { return text::displayFromCp932(Printer().Host); }

TransferTarget TMainForm::Printer() const {
    TransferTarget target;
    target.Host = !hostOverride_.empty() ? hostOverride_ : Settings->IpAddress;
    target.Port = portOverride_ != 0 ? portOverride_ : port_;
    target.Mode = mode_;
    target.Resend = ParseResendMode(Settings->Resend).value_or(ResendMode::Fixed);
    return target;
}

void TMainForm::SetPrinterOverride(std::string host, std::uint16_t port) {
    hostOverride_ = std::move(host);
    portOverride_ = port;
}

void TMainForm::CommOptionClick() {
    if (configDlg_ == nullptr || configDlg_->exec() != QDialog::Accepted) {
        return;
    }
    // The dialog hands back what OK took over; the settings take it, and the
    // next transfer goes to the address and port it gave.
    const OptionsResult& result = configDlg_->Result();
    ApplyOptions(result, *Settings);
    CommPorts->SelectedIndex = result.SerialPortIndex;
    port_ = result.PortNumber >= 0 && result.PortNumber <= 0xFFFF
                ? static_cast<std::uint16_t>(result.PortNumber)
                : std::uint16_t{0};
    mode_ = result.ModeText;
}

void TMainForm::ParamEditor1Click(bool checked) {
    Settings->ShowEditor = checked;
    if (checked) {
        ShowEditor();
    } else {
        HideEditor();
    }
}

void TMainForm::Ver1Click() {
    if (versionDlg_ != nullptr) {
        versionDlg_->exec();
    }
}

} // namespace qel
