#pragma once
// TCommDlg: the modal progress dialog every transfer runs in. The caller
// sets the title line and TransferMode and shows it modally; one timer tick
// later the dialog starts the transfer thread and waits, serving events,
// until TransferState leaves TransferMode (35 completed, 40 failed, 45
// cancelled). It then disposes of the thread and closes; the caller reads
// TransferState.

#include "core/net/TransferView.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TCommDlg;
}

namespace qel {

class TransferContext;
class TftpCommThread;

class TCommDlg : public QDialog, private TransferView {
    Q_OBJECT
public:
    explicit TCommDlg(TransferContext& context, QWidget* parent = nullptr);
    ~TCommDlg() override;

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

    TransferContext& context_;
    std::unique_ptr<Ui::TCommDlg> ui_;
    QTimer Timer1;
    std::int32_t transferMode_ = 0;
    std::int32_t transferState_ = 0;
    std::unique_ptr<TftpCommThread> thread_;
    bool threadDone_ = true;
    bool busy_ = false;
};

} // namespace qel
