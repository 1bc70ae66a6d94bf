#include "support/ProgramDir.h"

#include "core/text/Cp932.h"

#include <filesystem>
#include <stdexcept>

namespace qel::test {

void ProgramDir::writeConfig(std::string_view configUtf8) const {
    std::string crlf;
    for (char c : configUtf8) {
        if (c == '\n') {
            crlf += "\r\n";
        } else {
            crlf += c;
        }
    }
    writeFile(configPath(), cp932(crlf));

    // A real program folder holds the default machine type's definition file
    // beside Config.ini: write a minimal one unless the test wrote its own.
    const ProfileFile ini(configPath());
    const std::string type = ini.readString("InitInfo", "FileName", "");
    const std::string cfg = (dir_.path() / (text::displayFromCp932(type) + ".cfg")).string();
    if (!type.empty() && !std::filesystem::exists(cfg)) {
        writeFile(cfg, "config:" + type + "\r\n");
    }
}

} // namespace qel::test
