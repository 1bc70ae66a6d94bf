#pragma once
// What the progress dialog and its transfer thread need of the main window
// and the options dialog. The main window implements it; tests give their
// own. Called on the user-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

class Dialogs;

class TransferContext {
public:
    virtual ~TransferContext() = default;

    // The whole file being sent or received. The transfer thread uses it
    // alone while the progress dialog is up.
    virtual std::vector<std::uint8_t>& TransferBuffer() = 0;
    // The file name on the printer's side (cp932 bytes as configured).
    [[nodiscard]] virtual std::string RemoteFileName() const = 0;
    // The Language setting ("Japanese", "English", ...).
    [[nodiscard]] virtual std::string Language() const = 0;
    // 1 while the date and time is installed: the dialog hides its bar.
    [[nodiscard]] virtual std::uint8_t DateTimeMode() const = 0;
    // The options dialog's printer address, port and TFTP mode text.
    [[nodiscard]] virtual std::string IpText() const = 0;
    [[nodiscard]] virtual std::int32_t PortNumber() const = 0;
    [[nodiscard]] virtual std::string ModeText() const = 0;
    // Message boxes (transfer failures).
    virtual Dialogs& dialogs() = 0;
};

} // namespace qel
