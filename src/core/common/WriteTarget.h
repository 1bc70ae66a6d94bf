#pragma once
// Where a write to a path lands on a POSIX system (used by FileIo.cpp):
// symbolic links are followed by hand under the kernel's protected-links
// rule, and only some targets other than a regular file may be written
// straight into.

#include <string>

#include <sys/stat.h>

namespace qel::writetarget {

// The folder part of a path ("." when it has none) and its last part.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// Where a write to a path lands.
struct Landing {
    enum class Kind {
        Path,    // `path`: no link left to follow (the file need not exist)
        MadeUp,  // a link the kernel makes up (/proc/self/fd/N): its text is no path
        Refused, // `reason` says why
        Failed,  // errno says why
    };
    Kind kind = Kind::Path;
    std::string path;
    std::string reason;
};

// Symbolic links followed to the file they name.
Landing followLinks(std::string path);

// Why a target that is not a regular file may not be written straight
// into; empty when it may. `madeUp`: reached through a link the kernel
// makes up (/proc/self/fd/N).
std::string refusalOf(const struct stat& st, bool madeUp);

} // namespace qel::writetarget
