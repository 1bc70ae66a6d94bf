#pragma once
// The PC's serial ports and the configured line settings. The serial link is
// never opened by this program: the list and its settings are only carried
// for the options dialog.

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

class Comm {
public:
    // Builds the port list from the system (see ListSerialPorts).
    Comm();
    // Builds the port list from a given sysfs tty folder (tests).
    explicit Comm(const std::string& sysClassTty);

    std::int32_t SelectedIndex = -1;   // position of the configured port, -1 when none
    std::vector<std::string> PortNames;
    std::int32_t Speed = 0;
    std::int32_t ParityMode = 0;
    std::int32_t TimeoutMs = 0;

    // Position of `name` in PortNames, or -1.
    [[nodiscard]] std::int32_t IndexOf(const std::string& name) const;

    // The port handle is never opened.
    [[nodiscard]] static bool HandleValid() { return false; }
};

// Serial ports with a driver behind them, as device paths ("/dev/ttyS0",
// "/dev/ttyUSB0"), in natural order (ttyS2 before ttyS10). Reads the given
// sysfs tty class folder; a missing folder gives no ports.
std::vector<std::string> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty");

} // namespace qel
