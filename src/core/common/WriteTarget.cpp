#include "core/common/WriteTarget.h"

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace qel::writetarget {
namespace {

// A link in a folder that is sticky and writable by all is followed only
// when it is this user's or the folder owner's: the kernel's protected-links
// rule, kept here because the chain is followed by hand (and the rule is off
// on some systems).
bool linkMayBeFollowed(const std::string& link, const struct stat& linkStat) {
    struct stat folder {};
    if (::stat(folderOf(link).c_str(), &folder) != 0) {
        return true; // the open that follows reports the folder's own trouble
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

// The process's own standard output or error: a pipe or file the caller
// gave it, whatever it is.
bool isOwnStandardStream(const struct stat& st) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat own {};
        if (::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) {
            return true;
        }
    }
    return false;
}

} // namespace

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

// Symbolic links followed to the file they name.
Landing followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return {Landing::Kind::Path, path, {}};
        }
        if (path.rfind("/proc/", 0) == 0) {
            return {Landing::Kind::MadeUp, path, {}};
        }
        if (!linkMayBeFollowed(path, st)) {
            return {Landing::Kind::Refused, path,
                    "it is a symbolic link that another user (uid " + std::to_string(st.st_uid) +
                        ") placed in a folder shared by all users; it is not followed"};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return {Landing::Kind::Failed, path, {}};
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return {Landing::Kind::Failed, path, {}};
}

// Why a target that is not a regular file may not be written straight
// into; empty when it may.
std::string refusalOf(const struct stat& st, bool madeUp) {
    if (S_ISCHR(st.st_mode) || isOwnStandardStream(st) || madeUp) {
        return {}; // a terminal, /dev/null, the caller's own stream
    }
    if (S_ISFIFO(st.st_mode) || S_ISBLK(st.st_mode)) {
        if (st.st_uid == ::geteuid()) {
            return {};
        }
        return std::string(S_ISFIFO(st.st_mode) ? "it is a pipe (FIFO)" : "it is a block device") +
               " of another user (uid " + std::to_string(st.st_uid) + "); it is not written";
    }
    return "it is not a regular file, a terminal or a device";
}

} // namespace qel::writetarget
