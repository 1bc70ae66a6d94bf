#pragma once
// The version dialog: product name, version, date and maker.

#include <QDialog>
#include <memory>
#include <string_view>

namespace Ui {
class TVersionDlg;
}

namespace qel {

class TVersionDlg : public QDialog {
    Q_OBJECT

public:
    // `language` is the settings' Language; English captions are applied
    // for "English".
    explicit TVersionDlg(std::string_view language, QWidget* parent = nullptr);
    ~TVersionDlg() override;

    TVersionDlg(const TVersionDlg&) = delete;
    TVersionDlg& operator=(const TVersionDlg&) = delete;

    // Closes the dialog (the OK button and a click on the picture).
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(std::string_view language);
    void FitLabels();

    std::unique_ptr<Ui::TVersionDlg> ui;
};

} // namespace qel
