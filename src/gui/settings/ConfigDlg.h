#pragma once
// The options dialog: the printer's IP address, plus the serial-link,
// erase-block, default machine type, UDP port and TFTP mode controls that
// lie outside the dialog's visible area. Created once at start and shown
// modally any number of times. The dialog keeps no reference into the
// settings: it is filled from them once, and OK hands back what it took over
// (Result()), which the main window merges into its settings and uses for
// the next transfer.

#include "core/settings/QelIniFile.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TConfigDlg;
}

namespace qel {

class Comm;
class Dialogs;

// What OK takes over from the controls. The user reaches only the address;
// the other lists normally hand back what creation put in, and a list left
// without a selection (a stored value missing from it) hands back nothing,
// so the stored setting stays.
struct OptionsResult {
    std::string IpAddress;          // the four boxes joined with dots (cp932)
    std::int32_t PortNumber = 0;    // the UDP port box
    std::string ModeText;           // the TFTP mode box (cp932)
    std::int32_t SerialPortIndex = -1; // the port's place in the serial-port list
    std::optional<std::string> Port;   // the serial port's name (cp932)
    std::optional<std::int32_t> BaudRate;
    std::optional<std::int32_t> Parity;
    std::optional<std::int32_t> Timeout;
    std::optional<std::string> FileName; // the default machine type (cp932)
    std::optional<std::string> BlockNum;
};

// Merges what OK took over into the settings (the IP address, the serial
// settings, the default machine type and the block count).
void ApplyOptions(const OptionsResult& result, TQELIniFile& settings);

class TConfigDlg : public QDialog {
    Q_OBJECT

public:
    // Filled (FormCreate) from `settings` and the serial ports `commPorts`
    // when the constructor returns; neither is kept. The dialog's language
    // is that of `settings` now, for the whole run.
    TConfigDlg(const TQELIniFile& settings, const Comm& commPorts, Dialogs& dialogs,
               QWidget* parent = nullptr);
    ~TConfigDlg() override;

    TConfigDlg(const TConfigDlg&) = delete;
    TConfigDlg& operator=(const TConfigDlg&) = delete;

    // What the last OK took over.
    [[nodiscard]] const OptionsResult& Result() const { return result_; }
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
    void FormCreate(const TQELIniFile& settings, const Comm& commPorts);
    void ApplyEnglishCaptions();
    void SplitAddress(const QString& address);
    void TakeOverPortAndMode();
    // Checks the four address boxes; shows the message and returns false when
    // they do not hold an address.
    bool CheckAddress();

    std::unique_ptr<Ui::TConfigDlg> ui;
    Dialogs& dialogs_;
    std::string language_;
    std::vector<std::string> portNames_;  // the serial ports, as listed at creation
    std::vector<std::string> typeNames_;  // the machine types, cp932
    OptionsResult result_;
};

} // namespace qel
