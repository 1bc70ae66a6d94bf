#pragma once
// Whole-file reads and writes with an error text for the user. Paths are in
// the platform's own form (see core/text/Cp932.h).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Reads the whole file. False with a reason (UTF-8) when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error);

// Writes `bytes` to a hidden temporary file (".NAME.XXXXXX.tmp") in the
// target's folder, flushes it to disk and renames it over the target: a
// failure (full disk, removed stick) leaves any old file whole.
// - A symbolic link is followed; the file it names is replaced, in its own
//   folder, and the link stays a link.
// - An existing file keeps its mode, and its owner where the process may set
//   it; a new file gets the mode the umask allows (0666 less the umask).
// - When the folder takes no new file but the file itself may be written,
//   the file is rewritten in place (its space taken first, then flushed).
// - A target that is not a regular file (device, pipe, terminal) is written
//   straight into, never replaced.
// False with a reason (UTF-8).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error);

// True when this process may create files in `dir`.
bool isWritableFolder(const std::filesystem::path& dir);

} // namespace qel
