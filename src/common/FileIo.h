#pragma once
// Whole-file reads and writes with an error text for the user.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Reads the whole file. False with a reason (UTF-8) when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string* error);

// Writes `bytes` to a temporary file in the target's folder, flushes it to
// disk and renames it over `path`: a failure (full disk, removed stick,
// read-only folder) leaves any old file whole. An existing file keeps its
// permissions. False with a reason (UTF-8).
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

} // namespace qel
