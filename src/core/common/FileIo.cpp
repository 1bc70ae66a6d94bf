#include "core/common/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

bool fail(std::string* error, const char* what, const std::string& path) {
    if (error != nullptr) {
        *error = std::string(what) + " " + path + ": " + std::strerror(errno);
    }
    return false;
}

} // namespace

bool readWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out,
                   std::string* error) {
    const std::string& path = file.native();
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot open", path);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return fail(error, "cannot read", path);
    }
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

namespace {

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes `fd` keeping the errno of the failure that came before.
void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` lands: symbolic links followed to the file they
// name (which need not exist yet). Nothing when the chain loops or passes
// through a link the kernel makes up (/proc/self/fd/N), whose text is not a
// path to replace.
std::optional<std::string> followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        if (path.rfind("/proc/", 0) == 0) {
            errno = 0;
            return std::nullopt;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A new hidden file `.NAME.XXXXXX.tmp` beside `target`, created with `mode`
// (less the umask). -1 with errno on failure.
int createTemporary(const std::string& target, mode_t mode, std::string& tmp) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device device;
    static std::mt19937 rng(device());
    static std::mutex lock;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'X');
        {
            const std::lock_guard<std::mutex> hold(lock);
            for (char& c : suffix) {
                c = kChars[rng() % (sizeof kChars - 1)];
            }
        }
        tmp = folderOf(target) + "/." + nameOf(target) + "." + suffix + ".tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes `bytes` into the file or device that is already there, from its
// start. A regular file gets its space first, so a full disk is found
// before any old byte is overwritten, and is cut to the new length.
bool writeInPlace(const std::string& path, std::string_view bytes, bool regular,
                  std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (regular ? 0 : O_NOCTTY));
    if (fd < 0) {
        return fail(error, "cannot open", path);
    }
    if (regular && !bytes.empty()) {
        const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            ::close(fd);
            errno = rc;
            return fail(error, "cannot write", path);
        }
    }
    if (!writeAll(fd, bytes) ||
        (regular && (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0))) {
        closeKeepingErrno(fd);
        return fail(error, "cannot write", path);
    }
    if (::close(fd) != 0) {
        return fail(error, "cannot write", path);
    }
    return true;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error) {
    const std::string& path = file.native();
    // A device, a pipe or a terminal is written straight into: replacing it
    // by a plain file would be wrong (and, as root, would remove
    // /dev/stdout).
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return fail(error, "cannot write", path);
        }
        return writeInPlace(path, bytes, false, error);
    }
    const std::optional<std::string> resolved = followLinks(path);
    if (!resolved) {
        if (errno == ELOOP) {
            return fail(error, "cannot write", path);
        }
        // A regular file behind a made-up link (standard output redirected
        // to a file): the file itself is the target.
        return writeInPlace(path, bytes, true, error);
    }
    const std::string& target = *resolved;
    const bool exists = ::stat(target.c_str(), &st) == 0;

    std::string tmp;
    // An existing file's copy stays private until it has the file's mode; a
    // new file gets what the umask allows, as any program's new file does.
    const int fd = createTemporary(target, exists ? 0600 : 0666, tmp);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM) && ::access(target.c_str(), W_OK) == 0) {
            // The folder takes no new file but the file may be written.
            return writeInPlace(target, bytes, true, error);
        }
        return fail(error, "cannot create a file beside", target);
    }
    if (exists) {
        // The owner where the process may change it (root), then the mode,
        // which a change of owner can clear.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Not ours to give away: the file becomes the writer's.
            }
        }
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        closeKeepingErrno(fd);
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot write", target);
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(error, "cannot write", target);
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        if (exists && (saved == EACCES || saved == EPERM || saved == EBUSY) &&
            ::access(target.c_str(), W_OK) == 0) {
            // A sticky folder or a file mounted over: write the file itself.
            return writeInPlace(target, bytes, true, error);
        }
        errno = saved;
        return fail(error, "cannot replace", target);
    }
    return true;
}

bool isWritableFolder(const std::filesystem::path& dir) {
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace qel
