#pragma once
// For the widget tests: a program folder with a Config.ini, and reading the
// file back.

#include "core/settings/ProfileFile.h"
#include "support/TempDir.h"

#include <QString>
#include <string>
#include <string_view>

namespace qel::test {

// A temporary program folder; Config.ini is written from UTF-8 text with
// LF line ends turned into CR LF and the text converted to cp932, together
// with a minimal definition file for the default machine type it names.
class ProgramDir {
public:
    ProgramDir() = default;
    explicit ProgramDir(std::string_view configUtf8) { writeConfig(configUtf8); }

    void writeConfig(std::string_view configUtf8) const;
    [[nodiscard]] QString path() const { return QString::fromStdString(dir_.path().string()); }
    [[nodiscard]] std::string configPath() const { return dir_.file("Config.ini"); }
    [[nodiscard]] std::string configBytes() const { return readFile(configPath()); }
    [[nodiscard]] ProfileFile config() const { return ProfileFile(configPath()); }
    [[nodiscard]] const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

} // namespace qel::test
