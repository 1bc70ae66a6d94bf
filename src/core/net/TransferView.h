#pragma once
// What the transfer thread needs of the user-interface side (the progress
// dialog). The thread calls these only through a blocking hand-off to the
// user-interface thread, so an implementation runs on that thread alone and
// needs no locks.

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Everything one transfer starts from, read in one go on the UI thread.
struct TransferRequest {
    std::string remoteFileName; // bytes as they go on the wire
    std::string language;
    std::int32_t state = 0; // TransferState at the start: the kind of transfer
    std::string hostText;   // the printer's address
    std::int32_t port = 69;
    std::string modeText = "Octet";
    std::vector<std::uint8_t>* buffer = nullptr; // used by the worker alone while it runs
};

class TransferView {
public:
    virtual ~TransferView() = default;
    virtual TransferRequest LoadRequest() = 0;
    virtual void SetStatusText(const std::string& utf8) = 0;
    virtual void SetProgressPosition(int percent) = 0;
    // The boxes the transfer shows: a failure (error icon, the caption of a
    // communication error) and a socket set-up notice (information icon).
    virtual void ShowFailure(const std::string& text, const std::string& caption) = 0;
    virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
    [[nodiscard]] virtual std::int32_t TransferState() const = 0;
    virtual void SetTransferState(std::int32_t state) = 0;
};

} // namespace qel
