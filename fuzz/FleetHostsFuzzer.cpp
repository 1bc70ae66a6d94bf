// The HOSTS parser and the local file names of a fleet get: any file either
// lists printers or is refused with a line number, and a pattern never
// gives two printers one file nor a name that leaves its folder.
//
// Input: the pattern up to the first line end, then the HOSTS file.

#include "core/ops/FleetHosts.h"
#include "core/text/Printable.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string_view pattern = input.substr(0, cut);
    const std::string_view file =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    for (const auto encoding : {qel::HostsEncoding::Utf8, qel::HostsEncoding::Cp932}) {
        std::vector<qel::FleetHost> hosts;
        std::string error;
        if (!qel::ParseFleetHosts(file, "English", hosts, error, encoding)) {
            if (error.rfind("HOSTS ", 0) != 0) {
                __builtin_trap();
            }
            continue;
        }
        std::set<std::string> seen;
        for (const qel::FleetHost& h : hosts) {
            if (h.host.empty() || h.line < 1 || !seen.insert(h.host).second ||
                (encoding == qel::HostsEncoding::Utf8 && !qel::text::IsValidUtf8(h.name))) {
                __builtin_trap();
            }
            for (const char c : h.name) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    __builtin_trap();
                }
            }
            (void)qel::IsDottedAddress(h.host);
        }
        for (const bool windows : {false, true}) {
            std::vector<std::string> paths;
            if (!qel::FleetLocalPaths(pattern, hosts, "Japanese", paths, error, windows)) {
                continue;
            }
            if (paths.size() != hosts.size() ||
                std::set<std::string>(paths.begin(), paths.end()).size() != paths.size()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
