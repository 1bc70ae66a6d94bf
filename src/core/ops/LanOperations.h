#pragma once
// The five LAN maintenance operations: engine firmware install,
// sub-controller install, date and time install, parameter receive and
// parameter send. Each follows one sequence: get the bytes to send, confirm,
// take the printer-side name from the settings, flush the ARP cache, run the
// transfer in the progress dialog and report completion; a receive then saves
// what arrived under a name the user picks.
//
// An operation owns its bytes from start to end: it reads the file (or builds
// the date and time text) into a buffer of its own, hands the buffer to the
// transfer and takes back what the transfer returns. Nothing else is touched,
// the parameter editor's image least of all.
//
// The parameter send goes further (SafeParamSend.h): it receives the
// printer's image first and keeps it as a backup, asks with the changes
// listed, and reads the image back after the send to check it.

#include "core/net/TransferJob.h"
#include "core/ops/DateTimeText.h"
#include "core/params/ModelData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class Dialogs;
class TQELFormatData;
class TQELIniFile;

enum class LanOperation { FirmwareInstall, SubcontrollerInstall, DateTimeInstall, ParameterReceive, ParameterSend };

// What the operations need of the main window.
class LanHost {
public:
    virtual ~LanHost() = default;
    virtual void FlushArpCache() = 0;
    // Runs the job in the progress dialog towards the configured printer and
    // returns how it ended, with the bytes the job gave (or, for a read, the
    // bytes received).
    virtual TransferResult RunTransfer(TransferJob job) = 0;
    // The printer's address or host name as the transfers use it (UTF-8);
    // its backups are kept under this name. Empty when not known.
    [[nodiscard]] virtual std::string PrinterHost() const { return {}; }
};

// Titles of the operations' file dialogs (UTF-8), in the window's language.
struct FileDialogTitles {
    std::string OpenDialog1;   // firmware install
    std::string OpenDialog2;   // parameter send
    std::string OpenDialog3;   // sub-controller install
    std::string SaveDialog1;   // received parameters
};

// The main window lends its settings for the length of one operation: the
// operation reads the printer-side names and folder keys and stores the
// folder of a file chosen.
struct LanContext {
    TQELIniFile& Settings;
    Dialogs& dialogs;
    LanHost& host;
    FileDialogTitles titles;
    std::function<LocalDateTime()> localTime = LocalTimeNow;   // the PC's clock
    // The parameter send: where it keeps the printer's image before it
    // sends (see ParamBackup.h; empty: no backup can be kept), and how it
    // reads images to show the changes and check the read-back (the
    // editor's machine type and definitions; see SafeParamSend.h).
    std::filesystem::path backupFolder = {};
    TModelData paramType = {};
    const TQELFormatData* paramDefinitions = nullptr;
};

void RunLanOperation(LanOperation op, LanContext& ctx);

// The file name proposed for received parameters: the machine name from the
// first valid data-ID-5, size-12 record followed by ".prm", when it is a
// plain file name (no separator or colon, no leading dot, no control
// character); otherwise the language's default name.
std::filesystem::path ProposeReceiveName(const std::vector<std::uint8_t>& data,
                                         std::string_view language);

} // namespace qel
