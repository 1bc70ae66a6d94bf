#pragma once
// The options dialog: the printer's IP address, plus the serial-link,
// erase-block, default machine type, UDP port and TFTP mode controls that
// lie outside the dialog's visible area. Created once at start and shown
// modally any number of times; the transfers take the address, port and mode
// from it.

#include "core/settings/QelIniFile.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TConfigDlg;
}

namespace qel {

class Comm;
class Dialogs;

class TConfigDlg : public QDialog {
    Q_OBJECT

public:
    // `settings` and `commPorts` are the main window's; OK writes into them.
    // `programDir` holds Config.ini, from which the dialog loads settings of
    // its own. The dialog is filled (FormCreate) when the constructor returns.
    TConfigDlg(TQELIniFile& settings, Comm& commPorts, Dialogs& dialogs, const QString& programDir,
               QWidget* parent = nullptr);
    // Writes the dialog's own settings back to Config.ini.
    ~TConfigDlg() override;

    TConfigDlg(const TConfigDlg&) = delete;
    TConfigDlg& operator=(const TConfigDlg&) = delete;

    std::unique_ptr<TQELIniFile> OwnSettings;
    // The address the four boxes gave when last taken over, joined with dots.
    std::string IpText;
    // The UDP port (69).
    std::int32_t PortNumber = 0;
    // The TFTP mode text when last taken over ("Octet").
    std::string ModeText;

    // The mode box's current text, as the transfer reads it.
    [[nodiscard]] std::string ModeComboText() const;

    void Button1Click(); // OK
    void Button2Click(); // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QString& programDir);
    void FormDestroy();
    void ApplyEnglishCaptions();
    void SplitAddress(const QString& address);
    void TakeOverPortAndMode();
    // Checks the four address boxes; shows the message and returns false when
    // they do not hold an address.
    bool CheckAddress();

    std::unique_ptr<Ui::TConfigDlg> ui;
    TQELIniFile& settings_;
    Comm& commPorts_;
    Dialogs& dialogs_;
};

} // namespace qel
