#pragma once
// A TransferContext for the progress dialog's tests and tools: plain
// members in place of the main window and the options dialog.

#include "core/ops/TransferContext.h"
#include "support/ScriptedDialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test {

class TestContext final : public TransferContext {
public:
    std::vector<std::uint8_t>& TransferBuffer() override { return buffer; }
    [[nodiscard]] std::string RemoteFileName() const override { return remote; }
    [[nodiscard]] std::string Language() const override { return language; }
    [[nodiscard]] std::uint8_t DateTimeMode() const override { return dateTimeMode; }
    [[nodiscard]] std::string IpText() const override { return ip; }
    [[nodiscard]] std::int32_t PortNumber() const override { return port; }
    [[nodiscard]] std::string ModeText() const override { return mode; }
    Dialogs& dialogs() override { return boxes; }

    std::vector<std::uint8_t> buffer;
    std::string remote = "file.bin";
    std::string language = "Japanese";
    std::uint8_t dateTimeMode = 0;
    std::string ip = "127.0.0.1";
    std::int32_t port = 69;
    std::string mode = "Octet";
    ScriptedDialogs boxes;
};

} // namespace qel::test
