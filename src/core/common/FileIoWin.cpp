// Windows side of the whole-file reads and writes. Paths are UTF-16, as the
// wide-character functions take them, so a folder name outside the system's
// ANSI code page still opens.

#include "core/common/FileIo.h"

#include "core/text/Cp932.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace qel {
namespace {

// The reasons read as the C library's texts do on other systems, so a
// message is the same wherever the tool runs.
std::string reasonText(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "Permission denied";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_DIRECTORY:
        return "Is a directory";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
        return "Invalid argument";
    case ERROR_NOT_READY:
    case ERROR_DEVICE_REMOVED:
    case ERROR_CRC:
        return "Input/output error";
    default:
        return "Windows error " + std::to_string(code);
    }
}

bool fail(std::string* error, const char* what, const std::filesystem::path& path, DWORD code) {
    if (error != nullptr) {
        *error = std::string(what) + " " + text::displayPath(path) + ": " + reasonText(code);
    }
    return false;
}

class File {
public:
    explicit File(HANDLE h) : h_(h) {}
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    [[nodiscard]] bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE get() const { return h_; }
    bool close() {
        const bool closed = !ok() || ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

// "<target>.<hex>.tmp" beside the target, not there before.
std::wstring temporaryName(const std::wstring& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long stamp = ::GetTickCount64() ^
                                     (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^
                                     (static_cast<unsigned long long>(counter++) << 40) ^ attempt;
    wchar_t hex[20];
    std::swprintf(hex, sizeof hex / sizeof hex[0], L".%06llx.tmp", stamp & 0xFFFFFFull);
    return target + hex;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error) {
    out.clear();
    const std::wstring& wide = path.native();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fail(error, "cannot read", path, ERROR_DIRECTORY);
    }
    File file(::CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.ok()) {
        return fail(error, "cannot open", path, ::GetLastError());
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        out.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::uint8_t buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buf, sizeof buf, &n, nullptr)) {
            const DWORD code = ::GetLastError();
            out.clear();
            return fail(error, "cannot read", path, code);
        }
        if (n == 0) {
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
    const std::wstring& target = path.native();
    std::wstring tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = temporaryName(target, attempt);
        h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    File file(h);
    if (!file.ok()) {
        return fail(error, "cannot create a file beside", path, ::GetLastError());
    }
    const auto discard = [&](const char* what, DWORD code) {
        file.close();
        ::DeleteFileW(tmp.c_str());
        return fail(error, what, path, code);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr) || n == 0) {
            return discard("cannot write", ::GetLastError());
        }
        done += n;
    }
    if (!::FlushFileBuffers(file.get())) {
        return discard("cannot write", ::GetLastError());
    }
    if (!file.close()) {
        return discard("cannot write", ::GetLastError());
    }
    // An existing file is replaced keeping its attributes and security
    // (ReplaceFileW); a new one is moved into place. Either way the target
    // is the old file or the whole new one, never a part.
    bool replaced = false;
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        replaced = ::ReplaceFileW(target.c_str(), tmp.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!replaced && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            return discard("cannot replace", ::GetLastError());
        }
    }
    if (!replaced &&
        !::MoveFileExW(tmp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return discard("cannot replace", ::GetLastError());
    }
    return true;
}

bool isWritableFolder(const std::filesystem::path& dir) {
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

} // namespace qel
