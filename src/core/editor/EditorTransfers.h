#pragma once
// The editor's own receive and send with the printer: the questions, the
// printer-side names, the jobs the progress dialog runs (the send runs as
// every parameter send does: backup, changes, read-back); and the
// communication type that decides whether the editor's receive and send
// entries run these or the LAN operations.

#include "core/net/TransferJob.h"
#include "core/ops/SafeParamSend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class Dialogs;
class LanHost;

class EditorTransfers {
public:
    static constexpr std::int32_t kSerial = 0;
    static constexpr std::int32_t kUdp = 1;

    // `receiveName` and `sendName` are the printer-side names (cp932).
    EditorTransfers(Dialogs& dialogs, LanHost& host, std::string language, std::string receiveName,
                    std::string sendName);

    // Asks before a receive; true on OK.
    bool ConfirmReceive();
    // Fetches the printer's image: the bytes when the transfer completed,
    // nothing when it failed, was cancelled or the name is not set ("0").
    std::optional<std::vector<std::uint8_t>> Receive();
    // The send's printer-side name is set (not "0"); otherwise says so.
    bool CheckSendName();
    // How the editor's send speaks and transfers (names, kinds, titles,
    // question and completion message); the editor adds the backup folder,
    // the printer and how images read (see SafeParamSend.h).
    [[nodiscard]] ParamSendSetup SendSetup() const;

    [[nodiscard]] std::int32_t CommType() const { return commType_; }
    void SetCommType(std::int32_t type) { commType_ = type; }

private:
    bool checkRemoteName(const std::string& name);

    Dialogs& dialogs_;
    LanHost& host_;
    std::string language_;
    std::string receiveName_;
    std::string sendName_;
    std::int32_t commType_ = kSerial;
};

} // namespace qel
