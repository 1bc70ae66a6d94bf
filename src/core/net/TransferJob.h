#pragma once
// One transfer as an operation hands it to the progress dialog and gets it
// back. The operation owns the bytes: it gives them to the transfer with the
// job and takes what came back from the result; nothing else holds them.

#include "core/net/ResendTimer.h"
#include "core/net/TransferCodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Where transfers go: the printer's address (a dotted address or a host
// name, cp932 as configured), its TFTP port and the mode text sent in every
// request.
struct TransferTarget {
    std::string Host;
    std::uint16_t Port = 69;
    std::string Mode = "Octet";
    ResendMode Resend = ResendMode::Fixed; // how long a transfer waits before resending
};

struct TransferJob {
    std::string Title;            // the progress dialog's title line (UTF-8)
    std::int32_t Kind = 0;        // the dialog's TransferMode
    std::string RemoteFileName;   // the name on the printer's side (cp932)
    std::vector<std::uint8_t> Bytes; // what a write sends; a read starts empty
    bool DateTimeMode = false;    // the date and time install: no progress bar
};

struct TransferResult {
    std::int32_t State = kStateFailed; // 35 completed, 40 failed, 45 cancelled
    std::vector<std::uint8_t> Bytes;   // what a read received (complete only on 35)
};

} // namespace qel
