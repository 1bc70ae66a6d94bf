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
    // Builds the port list from a given source (tests).
    explicit Comm(const std::string& source);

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

// Where the system lists its serial ports: on Windows a registry key under
// HKEY_LOCAL_MACHINE whose values name the ports ("COM1"); elsewhere the
// sysfs tty class folder.
#ifdef _WIN32
inline constexpr const char* kSerialPortSource = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
#else
inline constexpr const char* kSerialPortSource = "/sys/class/tty";
#endif

// Serial ports with a driver behind them in natural order: "COM2" before
// "COM10" on Windows; device paths such as "/dev/ttyS2" before "/dev/ttyS10"
// and "/dev/ttyUSB0" elsewhere. A missing source gives no ports. One
// implementation file per platform (CommPosix.cpp, CommWin.cpp).
std::vector<std::string> ListSerialPorts(const std::string& source = kSerialPortSource);

// Natural order: digit runs compare by value, so "COM2" comes before "COM10".
bool NaturalLess(const std::string& a, const std::string& b);

} // namespace qel
