#pragma once
// The printer list of a fleet run: a text file with one printer per line,
// an IPv4 address or a host name, optionally followed by the printer's name
// (the rest of the line). Blank lines and lines starting with '#' are
// ignored. Everything is checked before anything goes out, so a typing
// error never leaves half a room of printers updated.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct FleetHost {
    std::string host; // as written: a dotted address or a host name
    std::string name; // may be empty
    int line = 0;     // 1-based line in the file
};

// How the file's names are written: UTF-8, or cp932 (a Windows file).
enum class HostsEncoding { Utf8, Cp932 };

// The largest HOSTS file read: a room of printers is a few kilobytes.
inline constexpr std::uint64_t kMaxHostsFileBytes = std::uint64_t{4} << 20;

// The printers of `text` in file order. False with a message naming the
// line (UTF-8, in `language`) on the first bad line (a name that is not
// text in `encoding` included, so that every report names the files that
// exist), on a printer listed twice and on a list with no printer at all.
bool ParseFleetHosts(std::string_view text, const std::string& language,
                     std::vector<FleetHost>& hosts, std::string& error,
                     HostsEncoding encoding = HostsEncoding::Utf8);

// True for a dotted IPv4 address a.b.c.d (each part 0-255, no leading zeros).
bool IsDottedAddress(std::string_view text);

// Whether this system's file names ignore case (and take '/' for '\\').
#ifdef _WIN32
inline constexpr bool kWindowsFileNames = true;
#else
inline constexpr bool kWindowsFileNames = false;
#endif

// The local file of each printer for a fleet get: `pattern` with every
// "{host}" replaced by the host and every "{name}" by the name (the host
// when the line has none). False with a message when a value would leave
// the pattern's folder (a path separator, "." or "..") or start a hidden
// file (a leading dot), or when two printers would write the same file; with
// `windowsNames` (cp932 names) two paths that differ only in the case of
// their letters, or in '/' against '\\', are the same file.
bool FleetLocalPaths(std::string_view pattern, const std::vector<FleetHost>& hosts,
                     const std::string& language, std::vector<std::string>& paths,
                     std::string& error, bool windowsNames = kWindowsFileNames);

} // namespace qel
