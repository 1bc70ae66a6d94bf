#include "core/common/FileIo.h"
#include "core/common/WriteTarget.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

using writetarget::folderOf;
using writetarget::followLinks;
using writetarget::Landing;
using writetarget::nameOf;
using writetarget::refusalOf;

bool fail(std::string* error, const char* what, const std::string& path) {
    if (error != nullptr) {
        *error = std::string(what) + " " + path + ": " + std::strerror(errno);
    }
    return false;
}

bool refuse(std::string* error, const std::string& path, const std::string& why) {
    if (error != nullptr) {
        *error = "cannot write " + path + ": " + why;
    }
    return false;
}

// Closes `fd` keeping the errno of the failure that came before.
void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

bool readInto(int fd, const std::string& path, std::uint64_t maxBytes,
              std::vector<std::uint8_t>& out, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return fail(error, "cannot read", path);
    }
    const auto tooLarge = [&] {
        out.clear();
        if (error != nullptr) {
            *error = "cannot read " + path + ": " + std::string(kFileTooLargeText) +
                     " (more than " + std::to_string(maxBytes) + " bytes)";
        }
        return false;
    };
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return tooLarge(); // refused before anything is read
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.clear();
            return fail(error, "cannot read", path);
        }
        if (n == 0) {
            return true;
        }
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            return tooLarge(); // a file that grows, or a device
        }
        out.insert(out.end(), buf, buf + n);
    }
}

bool readFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out,
              std::string* error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot open", path);
    }
    const bool ok = readInto(fd, path, maxBytes, out, error);
    closeKeepingErrno(fd);
    return ok;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error) {
    return readFile(path.native(), UINT64_MAX, out, error);
}

bool readWholeFileUpTo(const std::filesystem::path& path, std::uint64_t maxBytes,
                       std::vector<std::uint8_t>& out, std::string* error) {
    return readFile(path.native(), maxBytes, out, error);
}

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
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

constexpr char kTmpChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTmpSuffix = 6;
// A temporary file untouched this long belongs to no write in progress.
constexpr std::time_t kLeftoverAge = 10 * 60;

// ".NAME.XXXXXX.tmp" for this target's name.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() != head.size() + kTmpSuffix + 4 || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0) {
        return false;
    }
    for (std::size_t i = head.size(); i < head.size() + kTmpSuffix; ++i) {
        if (std::strchr(kTmpChars, entry[i]) == nullptr || entry[i] == '\0') {
            return false;
        }
    }
    return true;
}

// Removes this user's temporary files of `target` that killed runs left
// behind; a file written to in the last ten minutes may be another run's
// write in progress and stays.
void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (!isTemporaryOf(entry, name)) {
            continue;
        }
        const std::string path = folder + "/" + entry;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= kLeftoverAge) {
            (void)::unlink(path.c_str());
        }
    }
    ::closedir(dir);
}

// A new hidden file `.NAME.XXXXXX.tmp` beside `target`, created with `mode`
// (less the umask). -1 with errno on failure.
int createTemporary(const std::string& target, mode_t mode, std::string& tmp) {
    static std::random_device device;
    static std::mt19937 rng(device());
    static std::mutex lock;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(kTmpSuffix, 'X');
        {
            const std::lock_guard<std::mutex> hold(lock);
            for (char& c : suffix) {
                c = kTmpChars[rng() % (sizeof kTmpChars - 1)];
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

// Writes `size` bytes, produced by `source` into the descriptor, into the
// regular file that is already there, from its start. Its space is taken
// first, so a full disk is found before any old byte is overwritten, and it
// is cut to the new length.
bool writeInPlace(const std::string& path, std::size_t size,
                  const std::function<bool(int fd)>& source, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return fail(error, "cannot open", path);
    }
    if (size > 0) {
        const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            ::close(fd);
            errno = rc;
            return fail(error, "cannot write", path);
        }
    }
    if (!source(fd) || ::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0) {
        closeKeepingErrno(fd);
        return fail(error, "cannot write", path);
    }
    if (::close(fd) != 0) {
        return fail(error, "cannot write", path);
    }
    return true;
}

// Copies the whole of `from` (read from its start) into `to`.
bool copyDescriptor(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0) {
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!writeAll(to, buf, static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

} // namespace

struct AtomicFileWriter::State {
    enum class Mode {
        Temporary, // a temporary file beside the target, renamed over it
        Device,    // the target itself, opened; the bytes go in at Commit
        InPlace,   // the existing file rewritten at Commit
    };
    Mode mode = Mode::Temporary;
    std::string path;   // as given, for messages
    std::string target; // links followed
    std::string tmp;
    int fd = -1;
    bool exists = false;
    bool failed = false;
    std::size_t written = 0;
    std::string pending; // Device and InPlace: the bytes until Commit

    ~State() { discard(); }
    void discard() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (mode == Mode::Temporary && !tmp.empty()) {
            (void)::unlink(tmp.c_str());
            tmp.clear();
        }
        pending.clear();
    }
};

AtomicFileWriter::AtomicFileWriter() = default;
AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::Open(const std::filesystem::path& file, std::string* error,
                            unsigned newFileMode) {
    const std::string& path = file.native();
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.path = path;
    const auto failed = [&](bool result) {
        if (!result) {
            s.discard();
            s.failed = true;
        }
        return result;
    };

    const Landing landing = followLinks(path);
    switch (landing.kind) {
    case Landing::Kind::Refused:
        return failed(refuse(error, path, landing.reason));
    case Landing::Kind::Failed:
        return failed(fail(error, "cannot write", path));
    case Landing::Kind::MadeUp:
    case Landing::Kind::Path:
        break;
    }
    s.target = landing.path;
    const bool madeUp = landing.kind == Landing::Kind::MadeUp;

    struct stat st {};
    // A made-up link is followed by the kernel: what it leads to counts.
    const int rc = madeUp ? ::stat(s.target.c_str(), &st) : ::lstat(s.target.c_str(), &st);
    s.exists = rc == 0;
    if (s.exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return failed(fail(error, "cannot write", path));
    }
    if (s.exists && !S_ISREG(st.st_mode)) {
        // Written straight into, never replaced: replacing a device by a
        // plain file would be wrong (and, as root, would remove /dev/stdout).
        const std::string why = refusalOf(st, madeUp);
        if (!why.empty()) {
            return failed(refuse(error, path, why));
        }
        s.mode = State::Mode::Device;
        // Without waiting: a pipe nobody reads is reported, not waited on.
        s.fd = ::open(s.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (s.fd < 0 && errno == ENXIO && S_ISFIFO(st.st_mode)) {
            // This user's own pipe, its reader not there yet: wait for it,
            // as writing to a pipe always has.
            s.fd = ::open(s.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        }
        if (s.fd < 0) {
            return failed(fail(error, "cannot open", path));
        }
        struct stat opened {};
        if (::fstat(s.fd, &opened) != 0 || opened.st_dev != st.st_dev ||
            opened.st_ino != st.st_ino) {
            errno = EAGAIN; // changed between the look and the open
            return failed(fail(error, "cannot write", path));
        }
        const int flags = ::fcntl(s.fd, F_GETFL);
        if (flags >= 0) {
            (void)::fcntl(s.fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return true;
    }
    if (madeUp) {
        // A regular file behind a made-up link (standard output redirected
        // to a file): the file itself is the target.
        s.mode = State::Mode::InPlace;
        return true;
    }

    removeLeftovers(s.target);
    // An existing file's copy stays private until it has the file's mode; a
    // new file gets what the umask allows, as any program's new file does.
    s.fd = createTemporary(s.target, s.exists ? 0600 : static_cast<mode_t>(newFileMode & 07777),
                           s.tmp);
    if (s.fd < 0) {
        s.tmp.clear();
        if (s.exists && (errno == EACCES || errno == EPERM) &&
            ::access(s.target.c_str(), W_OK) == 0) {
            // The folder takes no new file but the file may be written.
            s.mode = State::Mode::InPlace;
            return true;
        }
        return failed(fail(error, "cannot create a file beside", s.target));
    }
    if (s.exists) {
        // The owner where the process may change it (root), then the mode,
        // which a change of owner can clear.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(s.fd, st.st_uid, st.st_gid) != 0) {
                // Not ours to give away: the file becomes the writer's.
            }
        }
        (void)::fchmod(s.fd, st.st_mode & 07777);
    }
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes, std::string* error) {
    if (!state_ || state_->failed) {
        errno = EBADF;
        return fail(error, "cannot write", state_ ? state_->path : std::string());
    }
    State& s = *state_;
    if (s.mode != State::Mode::Temporary) {
        s.pending.append(bytes);
        return true;
    }
    if (!writeAll(s.fd, bytes.data(), bytes.size())) {
        const int saved = errno;
        s.discard();
        s.failed = true;
        errno = saved;
        return fail(error, "cannot write", s.target);
    }
    s.written += bytes.size();
    return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (!state_ || state_->failed) {
        errno = EBADF;
        return fail(error, "cannot write", state_ ? state_->path : std::string());
    }
    State& s = *state_;
    const auto finish = [&](bool result) {
        const int saved = errno;
        s.discard();
        s.failed = true; // done either way: nothing more goes in
        errno = saved;
        return result;
    };
    switch (s.mode) {
    case State::Mode::Device: {
        const bool ok = writeAll(s.fd, s.pending.data(), s.pending.size());
        const int fd = s.fd;
        s.fd = -1;
        if (!ok) {
            closeKeepingErrno(fd);
            return finish(fail(error, "cannot write", s.path));
        }
        if (::close(fd) != 0) {
            return finish(fail(error, "cannot write", s.path));
        }
        return finish(true);
    }
    case State::Mode::InPlace: {
        const std::string& bytes = s.pending;
        return finish(writeInPlace(
            s.target, bytes.size(),
            [&bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, error));
    }
    case State::Mode::Temporary:
        break;
    }
    const int fd = s.fd;
    s.fd = -1;
    if (::fsync(fd) != 0) {
        closeKeepingErrno(fd);
        return finish(fail(error, "cannot write", s.target));
    }
    if (::close(fd) != 0) {
        return finish(fail(error, "cannot write", s.target));
    }
    if (std::rename(s.tmp.c_str(), s.target.c_str()) == 0) {
        s.tmp.clear();
        return finish(true);
    }
    const int saved = errno;
    struct stat st {};
    if (s.exists && (saved == EACCES || saved == EPERM || saved == EBUSY) &&
        ::stat(s.target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(s.target.c_str(), W_OK) == 0) {
        // A sticky folder or a file mounted over: write the file itself,
        // from the temporary copy.
        const int copy = ::open(s.tmp.c_str(), O_RDONLY | O_CLOEXEC);
        if (copy < 0) {
            return finish(fail(error, "cannot write", s.target));
        }
        const bool ok = writeInPlace(
            s.target, s.written, [copy](int out) { return copyDescriptor(copy, out); }, error);
        ::close(copy);
        return finish(ok);
    }
    errno = saved;
    return finish(fail(error, "cannot replace", s.target));
}

void AtomicFileWriter::Abort() {
    if (state_) {
        state_->discard();
        state_->failed = true;
    }
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
    AtomicFileWriter writer;
    return writer.Open(path, error) && writer.Write(bytes, error) && writer.Commit(error);
}

NewFileResult writeNewFile(const std::filesystem::path& file, std::string_view bytes,
                           std::string* error) {
    const std::string& path = file.native();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        return NewFileResult::NameTaken;
    }
    std::string tmp;
    const int fd = createTemporary(path, 0666, tmp);
    if (fd < 0) {
        fail(error, "cannot create a file beside", path);
        return NewFileResult::Failed;
    }
    const auto dropTemporary = [&tmp] {
        const int saved = errno;
        (void)::unlink(tmp.c_str());
        errno = saved;
    };
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        closeKeepingErrno(fd);
        dropTemporary();
        fail(error, "cannot write", path);
        return NewFileResult::Failed;
    }
    if (::close(fd) != 0) {
        dropTemporary();
        fail(error, "cannot write", path);
        return NewFileResult::Failed;
    }
    // A second name for the complete file: link() never replaces.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        dropTemporary();
        return NewFileResult::Written;
    }
    if (errno == EEXIST) {
        dropTemporary();
        return NewFileResult::NameTaken;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) {
        dropTemporary();
        fail(error, "cannot write", path);
        return NewFileResult::Failed;
    }
    // A file system without hard links (FAT on a stick): the name is taken
    // exclusively and the bytes written into it; a failure removes it again.
    dropTemporary();
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        if (errno == EEXIST) {
            return NewFileResult::NameTaken;
        }
        fail(error, "cannot create", path);
        return NewFileResult::Failed;
    }
    if (!writeAll(out, bytes.data(), bytes.size()) || ::fsync(out) != 0 || ::close(out) != 0) {
        const int saved = errno;
        (void)::unlink(path.c_str());
        errno = saved;
        fail(error, "cannot write", path);
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

bool isWritableFolder(const std::filesystem::path& dir) {
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ownExecutablePath() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace qel
