#pragma once
// A parameter send from the window, the same for the main window's button
// and the editor's send: first the printer's current image is received and
// kept as a backup (ParamBackup.h); then a confirmation lists what the send
// will change (ImageCompare.h), or says there are no changes; then the image
// is sent, read back and compared with what was sent, and the completion
// message tells the result. A backup receive that fails asks whether to send
// without a backup.
//
// The steps themselves (SendParamsSafely) ask their two questions through
// ParamSendChoices and report what they found, so qeltool's send-params and
// fleet run the same sequence with answers of their own.
//
// The printer's texts and paths in the messages are UTF-8 display texts;
// printer-side names are cp932.

#include "core/net/TransferJob.h"
#include "core/ops/DateTimeText.h"
#include "core/params/ImageCompare.h"
#include "core/params/ModelData.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class Dialogs;
class LanHost;

// How one of the two send paths speaks and transfers.
struct ParamSendSetup {
    std::string Language;
    // The printer-side names of the receive and the send (cp932); the send
    // name is checked by the caller ("0" is not sent to).
    std::string ReceiveName;
    std::string SendName;
    std::int32_t ReadKind = kKindReadParams;
    std::int32_t WriteKind = kKindWriteParams;
    // Progress titles (UTF-8): the backup receive, the send, the read-back.
    std::string BackupTitle;
    std::string SendTitle;
    std::string VerifyTitle;
    // The confirmation's caption and its closing question, the completion
    // message's text and caption (UTF-8).
    std::string ConfirmCaption;
    std::string Question;
    std::string DoneText;
    std::string DoneCaption;
    // Where backups are kept, and the printer's name there (UTF-8).
    std::filesystem::path BackupFolder;
    std::string PrinterHost;
    std::function<LocalDateTime()> Clock = LocalTimeNow;
    // How images are read: the machine type's header values and its
    // definitions (the explanations; may be null).
    TModelData Type;
    const TQELFormatData* Definitions = nullptr;
    // Whether the image is read back and compared after the send.
    bool Verify = true;
};

enum class ParamSendOutcome {
    Stopped,      // cancelled, or no backup and the user chose not to send
    SendFailed,   // the send did not complete (the transfer has told why)
    Verified,     // sent, and the printer gives back what was sent
    VerifyFailed, // sent, but the printer gives back something else
    NotVerified,  // sent; the read-back did not complete
    Sent,         // sent; no read-back was asked for (ParamSendSetup::Verify)
};

struct ParamSendResult {
    ParamSendOutcome Outcome = ParamSendOutcome::Stopped;
    std::optional<std::filesystem::path> Backup;
    // The printer's image before the send against the image sent; when it
    // is not known, ChangesUnknown says why (UTF-8, a sentence to show).
    std::optional<ImageComparison> Changes;
    std::string ChangesUnknown;
    // VerifyFailed: what the read-back differs in, or (no comparison) why
    // it does not match; NotVerified: why there was no read-back.
    std::optional<ImageComparison> ReadBackDifferences;
    std::string ReadBackProblem;
};

// The two questions of a send. The window asks the user; qeltool answers
// from its options.
class ParamSendChoices {
public:
    virtual ~ParamSendChoices() = default;
    // No backup could be kept, for the reason `why` (UTF-8): send anyway?
    virtual bool SendWithoutBackup(const std::string& why) = 0;
    // The backup is kept (result.Backup) and the changes are known
    // (result.Changes) or not (result.ChangesUnknown): send now?
    virtual bool ConfirmSend(const ParamSendResult& result) = 0;
};

// The steps without a word to the user: the backup receive and file, the
// changes, the send and the read-back check. `decoded` as for RunParamSend.
// Transfers that do not complete end the steps (a cancelled backup receive
// asks nothing).
ParamSendResult SendParamsSafely(const ParamSendSetup& setup, LanHost& host,
                                 const std::vector<std::uint8_t>& image,
                                 const TQELParamData* decoded, ParamSendChoices& choices);

// The changes the confirmation shows in its text; the full list goes to
// the box's details.
inline constexpr std::size_t kConfirmLines = 20;

// Runs the whole send of `image` with the window's questions and completion
// message. `decoded`, when given, is that image
// already decoded with setup.Type (the editor's own); otherwise the bytes
// are decoded here, and an image that does not decode is still sent,
// compared byte for byte.
ParamSendResult RunParamSend(const ParamSendSetup& setup, Dialogs& dialogs, LanHost& host,
                             const std::vector<std::uint8_t>& image,
                             const TQELParamData* decoded = nullptr);

} // namespace qel
