// The serial-port list on Linux: the tty class folder of sysfs.

#include "core/settings/Comm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qel {
namespace {

namespace fs = std::filesystem;

// The 8250 driver registers a fixed number of ttyS devices whether or not a
// UART answers; those without one report the port type 0 ("unknown").
bool hasUart(const fs::path& ttyDir) {
    std::ifstream type(ttyDir / "type");
    if (!type) {
        return true;
    }
    int value = 0;
    type >> value;
    return !type || value != 0;
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::string& sysClassTty) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        std::error_code e2;
        // Virtual consoles and pseudo terminals have no device driver.
        if (!fs::exists(dir / "device" / "driver", e2) || !hasUart(dir)) {
            continue;
        }
        names.push_back(dir.filename().string());
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    for (std::string& n : names) {
        n.insert(0, "/dev/");
    }
    return names;
}

} // namespace qel
