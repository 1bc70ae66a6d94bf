#pragma once
// Whole-file reads and writes with an error text for the user. Paths are in
// the platform's own form (see core/text/Cp932.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Reads the whole file. False with a reason (UTF-8) when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error);

// Reads the whole file unless it holds more than `maxBytes`: a larger file
// is refused, with a reason holding kFileTooLargeText, before it is read
// into memory.
inline constexpr std::string_view kFileTooLargeText = "File too large";
bool readWholeFileUpTo(const std::filesystem::path& path, std::uint64_t maxBytes,
                       std::vector<std::uint8_t>& out, std::string* error);

// Writes `bytes` to a hidden temporary file (".NAME.XXXXXX.tmp") in the
// target's folder, flushes it to disk and renames it over the target: a
// failure (full disk, removed stick) leaves any old file whole.
// - A symbolic link is followed where the system's protected-links rule
//   would follow it: the link belongs to this user, or its folder is not
//   both sticky and writable by all, or the link's owner owns the folder. A
//   link another user placed in a shared folder such as /tmp is refused. The
//   file a followed link names is replaced, in its own folder, and the link
//   stays a link.
// - An existing file keeps its mode, and its owner where the process may set
//   it; a new file gets the mode the umask allows (0666 less the umask).
// - When the folder takes no new file but the file itself may be written,
//   the file is rewritten in place (its space taken first, then flushed).
// - A target that is not a regular file is written straight into, never
//   replaced, when it is a terminal or another character device (/dev/null),
//   this process's own standard output, or a pipe or block device of this
//   user; a pipe or device of another user is refused without waiting for
//   a reader.
// - Temporary files of this target that earlier runs left behind (killed
//   before they could remove them) and that nobody has touched for ten
//   minutes are removed.
// False with a reason (UTF-8).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error);

// Writes a file that must not exist yet (a backup, say): the bytes go to a
// hidden temporary file beside it, flushed to disk, which then takes the
// name only if nothing holds it, so no file is ever replaced, not even one
// another process creates meanwhile, and a failure leaves nothing behind.
// The new file gets the umask's mode. NameTaken when the name is already
// held; Failed with a reason (UTF-8).
enum class NewFileResult { Written, NameTaken, Failed };
NewFileResult writeNewFile(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error);

// The same write in pieces, for files too large to hold in memory: Open
// checks the target and creates the temporary file, Write appends, Commit
// flushes and renames it over the target (or writes the device or the file
// in place, as above); Abort, or destruction without Commit, removes the
// temporary file and leaves the target as it was. Every call after a
// failure fails.
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // `newFileMode`: the mode a file that does not exist yet gets (less the
    // umask); an existing file keeps its own.
    bool Open(const std::filesystem::path& path, std::string* error, unsigned newFileMode = 0666);
    bool Write(std::string_view bytes, std::string* error);
    bool Commit(std::string* error);
    void Abort();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// True when this process may create files in `dir`.
bool isWritableFolder(const std::filesystem::path& dir);

// The running program's own file (links resolved where the system says);
// empty when the system does not tell.
std::filesystem::path ownExecutablePath();

} // namespace qel
