#pragma once
// What the progress dialog and its transfer thread take from the main window
// (buffer, printer-side name, language, date-time flag, dialogs) and from the
// options dialog (printer address, port, TFTP mode).

#include "core/ops/TransferContext.h"

#include <cstdint>
#include <string>

namespace qel {

class TMainForm;

class MainTransferContext final : public TransferContext {
public:
    explicit MainTransferContext(TMainForm& form) : form_(form) {}

    std::vector<std::uint8_t>& TransferBuffer() override;
    [[nodiscard]] std::string RemoteFileName() const override;
    [[nodiscard]] std::string Language() const override;
    [[nodiscard]] std::uint8_t DateTimeMode() const override;
    [[nodiscard]] std::string IpText() const override;
    [[nodiscard]] std::int32_t PortNumber() const override;
    [[nodiscard]] std::string ModeText() const override;
    Dialogs& dialogs() override;

    // This run's printer address and port from the command line: the
    // transfers use them whatever the options dialog holds, and they are
    // never stored. Empty / 0: the dialog's.
    std::string AddressOverride;
    std::int32_t PortOverride = 0;

private:
    TMainForm& form_;
};

} // namespace qel
