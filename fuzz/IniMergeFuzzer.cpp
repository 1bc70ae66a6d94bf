// Config.ini's merge and write: the settings are read from one file, the
// file is changed on disk by "someone else", and the run's changes are
// merged into it as it is then. Whatever the two files hold, the write
// succeeds, the run's changed keys read back as they were set and the
// other program's lines it did not touch survive.
//
// Input: the file as the run reads it, a 0xFF byte, the file as the other
// program leaves it; each edit the run makes takes its value from a line
// of the second part.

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
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string pattern = shm ? "/dev/shm/qel-ini-merge-XXXXXX" : "/tmp/qel-ini-merge-XXXXXX";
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

void put(std::string_view bytes) {
    std::FILE* f = std::fopen(iniPath().c_str(), "wb");
    if (f == nullptr) {
        __builtin_trap();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A value the file can hold: one line, no surrounding blanks or quotes.
std::string valueFrom(std::string_view text) {
    std::string v;
    for (const char c : text.substr(0, 16)) {
        if (c != '\r' && c != '\n' && c != '\0' && c != '"' && c != '\'' && c != ' ' && c != '\t') {
            v += c;
        }
    }
    return v.empty() ? "v" : v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\xFF');
    const std::string_view first = input.substr(0, cut);
    const std::string_view second =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    // The settings object: read, changed, and saved over the other
    // program's file.
    put(first);
    {
        qel::TQELIniFile settings(iniPath());
        // A value the run leaves as it read it is the other program's to
        // change: only changed ones are checked.
        const std::string ip = valueFrom(second);
        const bool ipChanged = ip != settings.IpAddress;
        const auto top = static_cast<std::int32_t>(size);
        const bool topChanged = top != settings.Top;
        settings.IpAddress = ip;
        settings.Top = top;
        put(second);
        std::string error;
        if (!settings.Save(&error)) {
            __builtin_trap();
        }
        const qel::ProfileFile written(iniPath());
        if ((ipChanged && written.readString("InitInfo", "IpAddress", "") != ip) ||
            (topChanged && written.readInt("Window", "Top", -2) != top)) {
            __builtin_trap();
        }
    }

    // The profile layer alone: edits of keys named by the input, flushed
    // over the second file.
    put(first);
    qel::ProfileFile profile(iniPath());
    std::string key = "K";
    for (const char c : valueFrom(first.substr(first.size() / 2))) {
        key += c == '=' ? '_' : c; // the first '=' ends a key
    }
    const std::string value = valueFrom(second);
    const bool changed = profile.read("Fuzz", key) != value;
    profile.write("Fuzz", key, value);
    profile.deleteKey("InitInfo", "SetPassword");
    put(second);
    std::string error;
    if (!profile.flush(&error)) {
        __builtin_trap();
    }
    const qel::ProfileFile back(iniPath());
    if (changed && back.readString("Fuzz", key, "") != value) {
        __builtin_trap();
    }
    return 0;
}
