/*
 * A modal dialog that runs one transfer job. Run stores the job and the target, and exec() shows
 * the dialog. The first Timer1 tick after showing starts a TftpCommThread, with the dialog itself
 * as its TransferView. That tick then serves events in a nested loop until the state leaves the
 * mode value, waits for the worker to end and accepts. Run then returns the final state and the
 * bytes. The Cancel button and the worker both change the state through SetTransferState. Closing
 * is refused from showing until the transfer ends.
 */
#include "gui/ops/CommDlg.h"

#include "gui/widgets/Placement.h"
#include "core/common/CaptionTable.h"
#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "gui/net/TftpCommThread.h"
#include "core/net/TransferCodes.h"
#include "gui/text/QtText.h"
#include "ui_CommDlg.h"

#include <QCloseEvent>
#include <QEventLoop>

namespace qel {

namespace {

// Ids that key the caption table below; kTableEnd ends the table for FindTextEntry.
constexpr std::uint8_t kCaptionId = 49;
constexpr std::uint8_t kButton1Id = 51;

constexpr TextEntry kCommDlgTexts[] = {
    {kCaptionId, "通信ダイアログ", "Transferring"},
    {kButton1Id, "中止", "Cancel"},
    {kTableEnd, "", ""},
};

// Sets a widget's English text through the given QWidget setter; an id missing from the table
// changes nothing.
void applyEnglish(QWidget* widget, std::uint8_t id, void (QWidget::*set)(const QString&)) {
    if (const TextEntry* entry = FindTextEntry(kCommDlgTexts, id)) {
        (widget->*set)(QString::fromUtf8(entry->en));
    }
}

} // namespace

TCommDlg::TCommDlg(Dialogs& dialogs, std::string language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs), language_(std::move(language)), ui_(std::make_unique<Ui::TCommDlg>()) {
    ui_->setupUi(this);
    setFixedSize(353, 114);

    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    QFont title = ui_->StaticText1->font();
    title.setPixelSize(21);
    ui_->StaticText1->setFont(title);

    // FormShow starts the timer, so the transfer begins about 100 ms after the dialog appears,
    // inside exec's event loop.
    Timer1.setInterval(100);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &TCommDlg::Timer1Timer);
    connect(ui_->Button1, &QPushButton::clicked, this, &TCommDlg::Button1Click);
    FormCreate();
}

TCommDlg::~TCommDlg() {
    // The worker may still be blocked in a hand-off, so this waits while serving events rather
    // than just joining.
    if (thread_) {
        waitForThreadEnd();
    }
}

TransferResult TCommDlg::Run(TransferJob job, const TransferTarget& target) {
    job_ = std::move(job);
    target_ = target;
    if (DirectionOfKind(job_.Kind) == TransferDirection::Read) {
        // A read clears the bytes; a write keeps them as the data to send.
        job_.Bytes.clear(); // a read starts from nothing
    }
    ui_->StaticText1->setText(text::fromUtf8(job_.Title));
    SetTransferMode(job_.Kind);
    exec();
    TransferResult result;
    result.State = transferState_;
    result.Bytes = std::move(job_.Bytes);
    // Clears the job so the dialog holds no bytes between runs.
    job_ = TransferJob{};
    return result;
}

QLabel* TCommDlg::StaticText1() const {
    return ui_->StaticText1;
}
QProgressBar* TCommDlg::ProgressBar1() const {
    return ui_->ProgressBar1;
}
QLabel* TCommDlg::Label1() const {
    return ui_->Label1;
}
QPushButton* TCommDlg::Button1() const {
    return ui_->Button1;
}

void TCommDlg::FormCreate() {
    if (isEnglish(language_)) {
        applyEnglish(this, kCaptionId, &QWidget::setWindowTitle);
        // setText belongs to QAbstractButton rather than QWidget, so the button cannot go through
        // applyEnglish.
        if (const TextEntry* entry = FindTextEntry(kCommDlgTexts, kButton1Id)) {
            ui_->Button1->setText(QString::fromUtf8(entry->en));
        }
    }
}

void TCommDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show caused by the program runs FormShow, not one the window system sends.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TCommDlg::FormShow() {
    CentreOnDesktop(*this);
    Timer1.start(100);
    ui_->ProgressBar1->setRange(0, 100);
    ui_->ProgressBar1->setValue(0);
    ui_->Label1->clear();
    ui_->ProgressBar1->setVisible(!job_.DateTimeMode);
}

void TCommDlg::Timer1Timer() {
    // Stopping first makes the tick run once per show; busy_ turns away a second tick while the
    // nested loops below serve events.
    Timer1.stop();
    if (busy_) {
        return;
    }
    busy_ = true;
    // Sets the state to the job's kind, which LoadRequest hands to the worker; the worker takes
    // its direction from it.
    SetTransferState(transferMode_);

    threadDone_ = false;
    TransferView& view = *this;
    thread_ = std::make_unique<TftpCommThread>(this, view);
    // finished is delivered in this thread; threadDone_ lets waitForThreadEnd skip its loop once
    // the worker has already ended.
    connect(thread_.get(), &QThread::finished, this, [this] {
        threadDone_ = true;
        emit threadEnded();
    });
    thread_->start();

    // Serve events until the thread or the user changes the state. The loop
    // sleeps until something happens; nothing spins.
    if (transferState_ == transferMode_) {
        QEventLoop wait;
        connect(this, &TCommDlg::transferStateChanged, &wait, [this, &wait] {
            // Any change away from the mode value ends the wait, whether completion, failure or
            // cancel.
            if (transferState_ != transferMode_) {
                wait.quit();
            }
        });
        wait.exec();
    }

    // After a cancel the worker still has to notice it and end, and it may need hand-offs served
    // meanwhile.
    waitForThreadEnd();
    busy_ = false;
    done(QDialog::Accepted);
}

// Waits for the thread's end while serving its hand-offs, then disposes of it.
void TCommDlg::waitForThreadEnd() {
    // Skips the loop when the worker has already ended; otherwise it would wait for a signal that
    // was already emitted.
    if (!threadDone_) {
        QEventLoop wait;
        connect(this, &TCommDlg::threadEnded, &wait, &QEventLoop::quit);
        wait.exec();
    }
    thread_.reset();
}

void TCommDlg::Button1Click() {
    // Cancel only writes the state; the worker stops at its next CheckCancel, which the hint
    // brings forward.
    SetTransferState(kStateCancelled);
}

void TCommDlg::SetTransferState(std::int32_t state) {
    transferState_ = state;
    if (thread_) {
        thread_->NoteStateChanged();
    }
    emit transferStateChanged(state);
}

void TCommDlg::hideEvent(QHideEvent* event) {
    // Stopping the timer here means a hidden dialog never starts a transfer.
    FormClose();
    QDialog::hideEvent(event);
}

void TCommDlg::FormClose() {
    Timer1.stop();
}

// Between showing and the end of the transfer the dialog cannot be closed:
// the close box (or Escape) does not stop a transfer, and closing before the
// first tick would leave TransferState at the previous transfer's value, so
// the caller would report an earlier completion for a transfer never made.
bool TCommDlg::holdsOpen() const { return busy_ || Timer1.isActive(); }

// Ignoring the event while a transfer is pending keeps the window open.
void TCommDlg::closeEvent(QCloseEvent* event) {
    if (holdsOpen()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCommDlg::reject() {
    // Escape goes through reject, so it is refused under the same rule as the close box.
    if (holdsOpen()) {
        return;
    }
    QDialog::reject();
}

TransferRequest TCommDlg::LoadRequest() {
    TransferRequest request;
    request.remoteFileName = job_.RemoteFileName;
    request.language = language_;
    // This is the mode value that Timer1Timer set just before starting the worker.
    request.state = transferState_;
    request.hostText = target_.Host;
    request.port = target_.Port;
    request.modeText = target_.Mode;
    // The worker writes straight into job_.Bytes, so job_ must not change until the thread has
    // ended.
    request.buffer = &job_.Bytes;
    return request;
}

void TCommDlg::SetStatusText(const std::string& utf8) {
    ui_->Label1->setText(text::fromUtf8(utf8));
}

void TCommDlg::ShowFailure(const std::string& text, const std::string& caption) {
    dialogs_.message(text, caption, Buttons::Ok, Icon::Error);
}

// Japanese in every language, as the socket layer words them.
void TCommDlg::ShowNotice(const std::string& text, const std::string& caption) {
    dialogs_.message(text, caption, Buttons::Ok, Icon::Information);
}

void TCommDlg::SetProgressPosition(int percent) {
    // The percent fits the 0 to 100 range that FormShow sets.
    ui_->ProgressBar1->setValue(percent);
}

} // namespace qel
