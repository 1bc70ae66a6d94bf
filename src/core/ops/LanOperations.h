#pragma once
// The five LAN maintenance operations: engine firmware install,
// sub-controller install, date and time install, parameter receive and
// parameter send. Each follows one sequence: empty the transfer data, get the
// bytes to send, confirm, take the printer-side name from the settings, flush
// the ARP cache, run the transfer in the progress dialog and report
// completion; a receive then saves what arrived under a name the user picks.

#include "core/net/TransferCodes.h"
#include "core/ops/DateTimeText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class Dialogs;
class TQELIniFile;

enum class LanOperation { FirmwareInstall, SubcontrollerInstall, DateTimeInstall, ParameterReceive, ParameterSend };

// What the operations need of the main window.
class LanHost {
public:
    virtual ~LanHost() = default;
    // Empties the transfer buffer and the editor's image.
    virtual void ClearTransferData() = 0;
    virtual void FlushArpCache() = 0;
    // Shows the progress dialog with this title line and transfer mode and
    // returns its final TransferState when it closes.
    virtual std::int32_t RunTransfer(const std::string& title, std::int32_t mode) = 0;
};

// Titles of the operations' file dialogs (UTF-8), in the window's language.
struct FileDialogTitles {
    std::string OpenDialog1;   // firmware install
    std::string OpenDialog2;   // parameter send
    std::string OpenDialog3;   // sub-controller install
    std::string SaveDialog1;   // received parameters
};

struct LanContext {
    TQELIniFile& Settings;
    std::vector<std::uint8_t>& TransferBuffer;
    std::string& RemoteFileName;     // cp932, as sent to the printer
    std::uint8_t& DateTimeMode;
    Dialogs& dialogs;
    LanHost& host;
    FileDialogTitles titles;
    std::function<LocalDateTime()> localTime = LocalTimeNow;   // the PC's clock
};

void RunLanOperation(LanOperation op, LanContext& ctx);

// The file name proposed for received parameters (UTF-8): the machine name
// from the first valid data-ID-5, size-12 record followed by ".prm", when it
// is a plain file name (no separator or colon, no leading dot, no control
// character); otherwise the language's default name.
std::string ProposeReceiveName(const std::vector<std::uint8_t>& data, std::string_view language);

} // namespace qel
