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
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QTableView>
#include <algorithm>
#include <exception>

namespace qel {

namespace {

// Caption table of the main window. Ids: File menu 0-5, Comm menu 6-8, Tool
// menu 17 and 20, Setup menu 22-26, Help menu 28-29, tool-bar labels and
// search button 30-32, operation buttons 33-38, list columns 41-46.
const TextEntry kMainCaptions[] = {
    {0, "ファイル(&F)", "File(&F)"},
    {1, "新規作成(&N)", "New(&N)"},
    {2, "開く(&O)...", "Open(&O)"},
    {3, "上書き保存(&O)", "Save(&S)"},
    {4, "名前を付けて保存(&A)...", "SaveAs(&A)"},
    {5, "終了(&X)", "Exit(&X)"},
    {6, "通信(&C)", "Comm(&C)"},
    {7, "パラメータ受信(&R)", "Parameter Receive(&R)"},
    {8, "パラメータ送信(&T)", "Parameter Send(&T)"},
    {17, "ツール(&T)", "Tool(&T)"},
    {20, "ファームウェアダウンロード(&D)...", "Firmware Download(&D)"},
    {22, "設定(&S)", "Setup(&S)"},
    {23, "オプション(&O)...", "Option(&O)"},
    {24, "Language(&L)", "Language(&L)"},
    {25, "Japanese(&J)", "Japanese(&J)"},
    {26, "English(&E)", "English(&E)"},
    {28, "ヘルプ(&H)", "Help(&H)"},
    {29, "バージョン情報(&A)", "Version(&A)"},
    {30, "機種：", "Machine Type："},
    {31, "ID検索：", "ID Search："},
    {32, "検索", "Search"},
    {33, "ファームインストール", "Firmware Install"},
    {34, "サブコントローラーインストール", "Sub Controller Install"},
    {35, "年月日・時刻インストール", "Date && Time Install"},
    {36, "パラメータ受信", "Parameter Receive"},
    {37, "パラメータ送信", "Parameter Send"},
    {38, "終了", "Exit"},
    {41, "データID", "Data Id"},
    {42, "説明", "Explanation"},
    {43, "サイズ", "Size"},
    {44, "データ", "Data"},
    {45, "最小値", "Min Value"},
    {46, "最大値", "Max Value"},
    {kTableEnd, "", ""},
};

constexpr int kClientWidth = 840;
constexpr int kClientHeight = 522;
constexpr int kFontPixels = 12;
constexpr int kButtonFontPixels = 17;
constexpr int kListFontPixels = 13;
constexpr int kStatusPanelWidths[4] = {200, 200, 200, 50};

// Window states as Config.ini stores them.
constexpr std::uint8_t kStateNormal = 0;
constexpr std::uint8_t kStateMinimized = 1;
constexpr std::uint8_t kStateMaximized = 2;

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
    CUdpSock::Startup(*dialogs_);

    // 10.
    ui->GoFWDwnLd->setVisible(true);

    // 11. The editor's status texts, no current file, image commands off.
    Editor->StartStatus();
}

void TMainForm::ApplyEnglishCaptions() {
    const auto english = [](std::uint8_t id) -> std::optional<QString> {
        const TextEntry* e = FindTextEntry(kMainCaptions, id);
        if (e == nullptr) {
            return std::nullopt;
        }
        return QString::fromUtf8(e->en);
    };
    const auto setMenu = [&](QMenu* menu, std::uint8_t id) {
        if (auto t = english(id)) {
            menu->setTitle(*t);
        }
    };
    const auto setAction = [&](QAction* action, std::uint8_t id) {
        if (auto t = english(id)) {
            action->setText(*t);
        }
    };

    setMenu(ui->File1, 0);
    ui->Edit1->setTitle(QStringLiteral("Edit(&E)"));
    setAction(ui->New1, 1);
    setAction(ui->Open1, 2);
    setAction(ui->Save1, 3);
    setAction(ui->SaveAs1, 4);
    setAction(ui->Exit1, 5);
    setMenu(ui->Comm1, 6);
    setAction(ui->ParamRecv, 7);
    setAction(ui->ParamSend, 8);
    setMenu(ui->Tool1, 17);
    setAction(ui->Fwdl1, 20);
    setMenu(ui->Setup1, 22);
    setAction(ui->Option1, 23);
    setMenu(ui->Lang1, 24);
    setAction(ui->SetJap, 25);
    setAction(ui->SetEng, 26);
    setMenu(ui->Help1, 28);
    setAction(ui->Ver1, 29);
    if (auto t = english(30)) {
        ui->Label1->setText(*t);
    }
    if (auto t = english(31)) {
        ui->Label2->setText(*t);
    }
    if (auto t = english(32)) {
        ui->IdSearchButton->setText(*t);
    }

    const std::pair<QPushButton*, std::uint8_t> buttons[] = {
        {ui->FirmIstlButton, 33}, {ui->SubconIstlButton, 34}, {ui->DateTimeEntryButton, 35},
        {ui->PrmRecvButton, 36},  {ui->PrmSendButton, 37},    {ui->ExitButton, 38},
    };
    for (const auto& [button, id] : buttons) {
        QFont f = button->font();
        f.setFamily(QStringLiteral("Tahoma"));
        button->setFont(f);
        if (auto t = english(id)) {
            button->setText(*t);
        }
    }
    // The list's column captions come from its model, in the same language.

    OpenDialog1Title = "Select of installation file";
    OpenDialog2Title = "Select of send parameter file";
    OpenDialog3Title = "Select of installation file";
    SaveDialog1Title = "Save of receive parameter file";
}

QSize TMainForm::designSize() const {
    // The design's client area lies below the menu bar.
    return {kClientWidth, kClientHeight + ui->MainMenu1->sizeHint().height()};
}

namespace {

// Watches a window until it is ready for `fit`: on each move, resize,
// paint, activation or change of state `ready` is asked, and once it
// answers true `fit` runs after the event (never inside the window's own
// handlers) and the watch ends. A window manager frames a window only after
// it is shown, some time after the show event.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, std::function<bool()> ready, std::function<void()> fit)
        : QObject(&window), ready_(std::move(ready)), fit_(std::move(fit)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
            if (ready_()) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this, [this] {
                        fit_();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<bool()> ready_;
    std::function<void()> fit_;
};

} // namespace

void TMainForm::RestoreGeometry() {
    // Config.ini holds the window's normal rectangle with the window
    // manager's frame. The position is set as the frame's (move() places a
    // window's frame); the frame's size is known only once the window is
    // shown and framed, so the stored size is first taken as the window's
    // own and corrected in FitStoredFrameSize(). Where the platform never
    // tells the frame, the stored size stays the window's own size.
    // -1 keeps the design value; a non-positive size would leave no usable
    // window and keeps it too.
    const QSize design = designSize();
    const int width = Settings->Width > 0 ? Settings->Width : design.width();
    const int height = Settings->Height > 0 ? Settings->Height : design.height();
    storedFrameSize_ = QSize(Settings->Width > 0 ? width : -1, Settings->Height > 0 ? height : -1);
    frameFitted_ = false;
    setFixedSize(width, height);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, width, height);
    const QRect all = screen != nullptr ? screen->availableVirtualGeometry() : desk;
    const int centredLeft = desk.left() + std::max(0, (desk.width() - width) / 2);
    const int centredTop = desk.top() + std::max(0, (desk.height() - height) / 2);
    int left = Settings->Left != -1 ? Settings->Left : centredLeft;
    int top = Settings->Top != -1 ? Settings->Top : centredTop;
    // A rectangle wholly off the desktop is centred again, and a title bar
    // above the desktop's top edge comes back down, so that the window can
    // always be reached and moved.
    if (!QRect(left, top, width, height).intersects(all)) {
        left = centredLeft;
        top = centredTop;
    }
    top = std::max(top, all.top());
    storedFramePos_ = QPoint(left, top);
    move(storedFramePos_);

    switch (Settings->State) {
    case kStateMinimized:
        setWindowState(Qt::WindowMinimized);
        break;
    case kStateMaximized:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        break;
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitStoredFrameSize();
}

void TMainForm::FitStoredFrameSize() {
    if (frameFitted_) {
        return;
    }
    const auto frameOf = [this] { return frameGeometry().size() - geometry().size(); };
    const auto ready = [this, frameOf] {
        const QSize frame = frameOf();
        return (frame.width() > 0 || frame.height() > 0) &&
               !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    };
    if (!ready()) {
        // Not framed yet, or minimised or maximised (a resize would undo
        // that): fit once the window manager has framed it and it is shown
        // in its normal state. Where no frame ever comes, the stored size
        // stays the window's.
        if (isVisible() && !frameWatched_) {
            frameWatched_ = true;
            new FrameWatch(*this, ready, [this] {
                frameWatched_ = false;
                FitStoredFrameSize();
            });
        }
        return;
    }
    frameFitted_ = true;
    const QSize frame = frameOf();
    const int width = storedFrameSize_.width() > 0 ? storedFrameSize_.width() - frame.width()
                                                   : this->width();
    const int height = storedFrameSize_.height() > 0 ? storedFrameSize_.height() - frame.height()
                                                     : this->height();
    if (editorShown_) {
        resize(std::max(1, width), std::max(1, height)); // the editor's window is resizable
    } else {
        setFixedSize(std::max(1, width), std::max(1, height));
    }
    // The frame where it was stored: showing the editor placed the window
    // by its client area meanwhile.
    move(storedFramePos_);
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
    // Framed but not fitted yet (closed at once): fit now, so that what is
    // stored is the rectangle the window was given.
    FitStoredFrameSize();
    // The normal (restored) rectangle with the frame, also while minimised
    // or maximised. The frame is what the window system tells now; where it
    // tells none, the window's own rectangle is stored.
    const Qt::WindowStates state = windowState();
    QRect normal =
        (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
    if (!normal.isValid()) {
        normal = geometry();
    }
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    normal = normal.marginsAdded(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                          frame.right() - client.right(),
                                          frame.bottom() - client.bottom()));
    if (!frameFitted_ && frame != client) {
        // Framed, but never in its normal state since the start (minimised
        // or maximised throughout): its normal rectangle is the one it was
        // given, the stored size taken as the frame's.
        normal = QRect(storedFramePos_,
                       QSize(storedFrameSize_.width() > 0 ? storedFrameSize_.width() : normal.width(),
                             storedFrameSize_.height() > 0 ? storedFrameSize_.height()
                                                           : normal.height()));
    }
    Settings->Top = normal.top();
    Settings->Left = normal.left();
    Settings->Width = normal.width();
    Settings->Height = normal.height();
    if (state & Qt::WindowMinimized) {
        Settings->State = kStateMinimized;
    } else if (state & Qt::WindowMaximized) {
        Settings->State = kStateMaximized;
    } else {
        Settings->State = kStateNormal;
    }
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

TransferTarget TMainForm::Printer() const {
    TransferTarget target;
    target.Host = !hostOverride_.empty() ? hostOverride_ : Settings->IpAddress;
    target.Port = portOverride_ != 0 ? portOverride_ : port_;
    target.Mode = mode_;
    return target;
}

void TMainForm::SetPrinterOverride(std::string host, std::uint16_t port) {
    hostOverride_ = std::move(host);
    portOverride_ = port;
}

void TMainForm::ShowEditor() {
    editorShown_ = true;
    ui->ToolBar1->show();
    ui->ListView1->show();
    ui->StatusBar1->show();
    for (QMenu* menu : {ui->File1, ui->Edit1, ui->Comm1, ui->Tool1, ui->C1}) {
        menu->menuAction()->setVisible(true);
    }
    // The list beside the buttons wants room: the window can now be resized
    // and maximised.
    const QRect keep = geometry();
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(kClientWidth / 2, kClientHeight / 2);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(keep);
    ui->centralwidget->installEventFilter(this);
    FitListToClientArea();
}

void TMainForm::FitListToClientArea() {
    // The list fills the client area right of the button column.
    constexpr int kListLeft = 264;
    constexpr int kMargin = 8;
    const QSize area = ui->centralwidget->size();
    ui->ListView1->setGeometry(kListLeft, kMargin, std::max(0, area.width() - kListLeft - kMargin),
                               std::max(0, area.height() - 2 * kMargin));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (editorShown_ && watched == ui->centralwidget && event->type() == QEvent::Resize) {
        FitListToClientArea();
    }
    return QMainWindow::eventFilter(watched, event);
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

void TMainForm::Ver1Click() {
    if (versionDlg_ != nullptr) {
        versionDlg_->exec();
    }
}

} // namespace qel
