#pragma once
// TCommDlg: the modal progress dialog every transfer runs in. The caller
// sets the title line and TransferMode and shows it modally (Run does all
// three for a job); one timer tick later the dialog starts the transfer
// thread and waits, serving events, until TransferState leaves TransferMode
// (35 completed, 40 failed, 45 cancelled). It then disposes of the thread
// and closes; the caller reads TransferState.
//
// The job's bytes belong to the dialog only while it is open: Run takes them
// with the job and gives them back (or the bytes received) with the result.

#include "core/net/TransferJob.h"
#include "core/net/TransferView.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TCommDlg;
}

namespace qel {

class Dialogs;
class TftpCommThread;

class TCommDlg : public QDialog, private TransferView {
    Q_OBJECT
public:
    // `dialogs` shows the transfer's failure boxes; `language` is the
    // program's language for this run.
    TCommDlg(Dialogs& dialogs, std::string language, QWidget* parent = nullptr);
    ~TCommDlg() override;

    // Runs `job` towards `target`: the job's title line and mode, the modal
    // showing, and the final state with the bytes.
    TransferResult Run(TransferJob job, const TransferTarget& target);

    // The title line; the caller sets its text.
    [[nodiscard]] QLabel* StaticText1() const;
    [[nodiscard]] QProgressBar* ProgressBar1() const;
    [[nodiscard]] QLabel* Label1() const;
    [[nodiscard]] QPushButton* Button1() const;

    void SetTransferMode(std::int32_t mode) { transferMode_ = mode; }
    [[nodiscard]] std::int32_t TransferMode() const { return transferMode_; }
    [[nodiscard]] std::int32_t TransferState() const override { return transferState_; }
    void SetTransferState(std::int32_t state) override;

signals:
    void transferStateChanged(int state);
    void threadEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void Button1Click();
    void FormClose();
    void waitForThreadEnd();
    [[nodiscard]] bool holdsOpen() const;

    TransferRequest LoadRequest() override;
    void SetStatusText(const std::string& utf8) override;
    void SetProgressPosition(int percent) override;
    void ShowFailure(const std::string& text, const std::string& caption) override;
    void ShowNotice(const std::string& text, const std::string& caption) override;

    Dialogs& dialogs_;
    std::string language_;
    TransferJob job_;
    TransferTarget target_;
    std::unique_ptr<Ui::TCommDlg> ui_;
    QTimer Timer1;
    std::int32_t transferMode_ = 0;
    std::int32_t transferState_ = 0;
    std::unique_ptr<TftpCommThread> thread_;
    bool threadDone_ = true;
    bool busy_ = false;
};

} // namespace qel
