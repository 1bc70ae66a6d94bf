/*
 * Whole-file reads and atomic replaces on POSIX descriptors. Every failure goes through fail,
 * which builds the text from errno, so each error path restores errno after its close or unlink.
 */
#include "common/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

// Always returns false so callers can return its result; a null `error` gets no text.
bool fail(std::string* error, const char* what, const std::string& path) {
    if (error != nullptr) {
        *error = std::string(what) + " " + path + ": " + std::strerror(errno);
    }
    return false;
}

} // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot open", path);
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so it is refused here with EISDIR; a failing fstat
    // does not stop the read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return fail(error, "cannot read", path);
    }
    // The size is only a reservation hint: the loop reads to end of file, so a file reporting size
    // zero is still read whole.
    if (st.st_size > 0) {
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int saved = errno;
            ::close(fd);
            errno = saved;
            // A failed read leaves `out` empty, never partial.
            out.clear();
            return fail(error, "cannot read", path);
        }
        if (n == 0) {
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        return fail(error, "cannot create a file beside", path);
    }
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        if (n <= 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail(error, "cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, so the old file is replaced only by complete contents;
    // every failure removes the temporary file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot write", path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot replace", path);
    }
    return true;
}

} // namespace qel
