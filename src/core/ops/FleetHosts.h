#pragma once
// The printer list of a fleet run: a text file with one printer per line,
// an IPv4 address or a host name, optionally followed by the printer's name
// (the rest of the line). Blank lines and lines starting with '#' are
// ignored. Everything is checked before anything goes out, so a typing
// error never leaves half a room of printers updated.

#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct FleetHost {
    std::string host; // as written: a dotted address or a host name
    std::string name; // may be empty
    int line = 0;     // 1-based line in the file
};

// The printers of `text` in file order. False with a message naming the
// line (UTF-8, in `language`) on the first bad line, on a printer listed
// twice and on a list with no printer at all.
bool ParseFleetHosts(std::string_view text, const std::string& language,
                     std::vector<FleetHost>& hosts, std::string& error);

// True for a dotted IPv4 address a.b.c.d (each part 0-255, no leading zeros).
bool IsDottedAddress(std::string_view text);

// The local file of each printer for a fleet get: `pattern` with every
// "{host}" replaced by the host and every "{name}" by the name (the host
// when the line has none). False with a message when a value would leave
// the pattern's folder (a path separator, "." or "..") or when two printers
// would write the same file.
bool FleetLocalPaths(std::string_view pattern, const std::vector<FleetHost>& hosts,
                     const std::string& language, std::vector<std::string>& paths,
                     std::string& error);

} // namespace qel
