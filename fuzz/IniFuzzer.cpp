// The INI reader on arbitrary bytes: the in-memory profile with reads of
// every section and a few keys, and the settings object built from the same
// bytes as a file.

#include "core/settings/ProfileFile.h"
#include "core/settings/QelIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

const std::string& iniPath() {
    static const std::string path = [] {
        // Memory-backed when the system has it: the settings may flush the
        // file (with fsync) on every run.
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string pattern = shm ? "/dev/shm/qel-ini-fuzz-XXXXXX" : "/tmp/qel-ini-fuzz-XXXXXX";
        char* dir = ::mkdtemp(pattern.data());
        if (dir == nullptr) {
            __builtin_trap();
        }
        static const std::string folder = dir;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/Config.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const qel::ProfileFile profile = qel::ProfileFile::fromBytes(bytes);
    for (const std::string& section : profile.sectionNames()) {
        (void)profile.read(section, "OSLanguageMagic");
        (void)profile.readString(section, "InitialMark", "x");
        (void)profile.readInt(section, "SortState", 2);
    }
    (void)profile.readString("InitInfo", "FileName", "");
    (void)profile.readInt("Window", "Top", -1);
    (void)profile.bytes();
    (void)qel::parseInt32(bytes);

    std::FILE* f = std::fopen(iniPath().c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const qel::TQELIniFile settings(iniPath());
    for (const std::string& name : settings.TypeNames) {
        if (settings.TypeTable.count(name) == 0) {
            __builtin_trap();
        }
    }
    return 0;
}
