/*
 * Answers the transfer's questions from the main form's fields and settings and, for the printer
 * address, port and mode, from the options dialog once the form has one. Command-line overrides
 * come first. Without the dialog, the address falls back to the stored setting, the port to 69 and
 * the mode to "Octet".
 */
#include "gui/app/MainTransferContext.h"

#include "gui/app/MainForm.h"
#include "gui/settings/ConfigDlg.h"

namespace qel {

// Returns a reference, so the transfer reads and fills the form's own vector.
std::vector<std::uint8_t>& MainTransferContext::TransferBuffer() { return form_.TransferBuffer; }

std::string MainTransferContext::RemoteFileName() const { return form_.RemoteFileName; }

std::string MainTransferContext::Language() const { return form_.Settings->Language; }

std::uint8_t MainTransferContext::DateTimeMode() const { return form_.DateTimeMode; }

// Without the options dialog (it is created after the progress dialog) the
// values it would start with.
std::string MainTransferContext::IpText() const {
    if (!AddressOverride.empty()) {
        return AddressOverride;
    }
    const TConfigDlg* dlg = form_.configDlg();
    return dlg != nullptr ? dlg->IpText : form_.Settings->IpAddress;
}

std::int32_t MainTransferContext::PortNumber() const {
    if (PortOverride != 0) {
        return PortOverride;
    }
    const TConfigDlg* dlg = form_.configDlg();
    return dlg != nullptr ? dlg->PortNumber : 69;
}

std::string MainTransferContext::ModeText() const {
    const TConfigDlg* dlg = form_.configDlg();
    return dlg != nullptr ? dlg->ModeComboText() : std::string("Octet");
}

Dialogs& MainTransferContext::dialogs() { return form_.dialogs(); }

} // namespace qel
