#pragma once
// What the progress dialog's tests and tools hand it: one job's data, where
// it goes, and the boxes that answer its failure messages.

#include "core/net/TransferJob.h"
#include "gui/ops/CommDlg.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test {

struct TestContext {
    std::vector<std::uint8_t> buffer; // sent by a write; the bytes back after any run
    std::string remote = "file.bin";
    std::string language = "Japanese";
    bool dateTimeMode = false;
    std::string ip = "127.0.0.1";
    std::uint16_t port = 69;
    std::string mode = "Octet";
    ScriptedDialogs boxes;

    // Runs one job of kind `kind` in `dialog` as the main window does, and
    // keeps the bytes the result gives back in `buffer`. The final state.
    std::int32_t run(TCommDlg& dialog, std::int32_t kind, const std::string& title = "title") {
        TransferJob job;
        job.Title = title;
        job.Kind = kind;
        job.RemoteFileName = remote;
        job.Bytes = buffer;
        job.DateTimeMode = dateTimeMode;
        TransferResult result = dialog.Run(std::move(job), TransferTarget{ip, port, mode});
        buffer = std::move(result.Bytes);
        return result.State;
    }
};

} // namespace qel::test
