// Windows side of the whole-file reads and writes. Paths are UTF-16, as the
// wide-character functions take them, so a folder name outside the system's
// ANSI code page still opens.
//
// What differs from the POSIX writer, and why:
// - Links: a symbolic link or junction at the target is replaced by the new
//   file, never followed (MoveFileExW replaces the link itself), so a link
//   another user planted cannot lead a write elsewhere. Windows has no
//   sticky folders whose rule could be copied; links inside the path are the
//   system's to follow, as for every program.
// - Devices: a target whose name is a device name (NUL, CON, CONOUT$, in any
//   folder and with any extension, as Windows reads them) is the device: NUL
//   and the console are written straight into, the other device names
//   (AUX, PRN, COM1-9, LPT1-9) are refused. Named pipes live in their own
//   name space (\\.\pipe\), not in folders, so none can be planted beside a
//   target; a path into that name space is refused like any other device.
// - Leftovers: the temporary files are "NAME.XXXXXX.tmp" (six hexadecimal
//   digits); those of earlier runs untouched for ten minutes are removed.

#include "core/common/FileIo.h"

#include "core/text/Cp932.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwctype>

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
    case ERROR_FILE_TOO_LARGE:
        return "File too large";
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

bool refuse(std::string* error, const std::filesystem::path& path, const std::string& why) {
    if (error != nullptr) {
        *error = "cannot write " + text::displayPath(path) + ": " + why;
    }
    return false;
}

class File {
public:
    explicit File(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    void reset(HANDLE h) {
        close();
        h_ = h;
    }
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

// The file name part: after the last separator or drive colon.
std::wstring nameOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

enum class DeviceName { None, Writable, Refused };

// How Windows reads the name: the part before the first dot, less trailing
// blanks, compared without regard to case with the reserved device names.
DeviceName deviceNameOf(const std::wstring& path) {
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"\\\\?\\GLOBALROOT", 0) == 0) {
        return DeviceName::Refused; // the device name space itself
    }
    std::wstring base = nameOf(path);
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'\t')) {
        base.pop_back();
    }
    for (wchar_t& c : base) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (base == L"NUL" || base == L"CON" || base == L"CONOUT$") {
        return DeviceName::Writable;
    }
    if (base == L"AUX" || base == L"PRN" || base == L"CONIN$") {
        return DeviceName::Refused;
    }
    if (base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) &&
        base[3] >= L'1' && base[3] <= L'9') {
        return DeviceName::Refused;
    }
    return DeviceName::None;
}

constexpr unsigned long long kLeftoverAge = 10ull * 60 * 10000000; // 100-ns units

unsigned long long asNumber(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// "<target>.<6 hex>.tmp" files of this target that killed runs left behind
// and nobody has written for ten minutes.
void removeLeftovers(const std::wstring& target) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = target + L".??????.tmp";
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const unsigned long long now = asNumber(nowTime);
    const std::wstring name = nameOf(target);
    const std::wstring folder = folderOf(target);
    do {
        const std::wstring entry = found.cFileName;
        if (entry.size() != name.size() + 11 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0) {
            continue;
        }
        bool hex = true;
        for (std::size_t i = name.size() + 1; i < name.size() + 7; ++i) {
            hex = hex && std::iswxdigit(entry[i]) != 0;
        }
        if (hex && now - asNumber(found.ftLastWriteTime) >= kLeftoverAge) {
            (void)::DeleteFileW((folder + entry).c_str());
        }
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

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

bool writeAll(HANDLE h, const char* data, std::size_t size, DWORD& code) {
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(h, data + done, chunk, &n, nullptr) || n == 0) {
            code = ::GetLastError();
            return false;
        }
        done += n;
    }
    return true;
}

bool readFile(const std::filesystem::path& path, std::uint64_t maxBytes,
              std::vector<std::uint8_t>& out, std::string* error) {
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
    const auto tooLarge = [&] {
        out.clear();
        if (error != nullptr) {
            *error = "cannot read " + text::displayPath(path) + ": " +
                     std::string(kFileTooLargeText) + " (more than " + std::to_string(maxBytes) +
                     " bytes)";
        }
        return false;
    };
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
            return tooLarge(); // refused before anything is read
        }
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
        if (out.size() + n > maxBytes) {
            return tooLarge();
        }
        out.insert(out.end(), buf, buf + n);
    }
    return true;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error) {
    return readFile(path, UINT64_MAX, out, error);
}

bool readWholeFileUpTo(const std::filesystem::path& path, std::uint64_t maxBytes,
                       std::vector<std::uint8_t>& out, std::string* error) {
    return readFile(path, maxBytes, out, error);
}

struct AtomicFileWriter::State {
    std::filesystem::path path; // as given, for messages
    std::wstring target;
    std::wstring tmp;
    File file;
    bool device = false; // NUL or the console: the bytes go in at Commit
    bool failed = false;
    std::string pending;

    ~State() { discard(); }
    void discard() {
        file.close();
        if (!tmp.empty()) {
            ::DeleteFileW(tmp.c_str());
            tmp.clear();
        }
        pending.clear();
    }
};

AtomicFileWriter::AtomicFileWriter() = default;
AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::Open(const std::filesystem::path& path, std::string* error,
                            unsigned /*newFileMode*/) {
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
    s.target = path.native();
    switch (deviceNameOf(s.target)) {
    case DeviceName::Refused:
        return failed(
            refuse(error, path, "it names a device; only NUL and the console are written"));
    case DeviceName::Writable:
        s.device = true;
        s.file.reset(::CreateFileW(s.target.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!s.file.ok()) {
            return failed(fail(error, "cannot open", path, ::GetLastError()));
        }
        return true;
    case DeviceName::None:
        break;
    }
    const DWORD attributes = ::GetFileAttributesW(s.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return failed(fail(error, "cannot write", path, ERROR_DIRECTORY));
    }
    removeLeftovers(s.target);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        s.tmp = temporaryName(s.target, attempt);
        h = ::CreateFileW(s.tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        s.tmp.clear();
        return failed(fail(error, "cannot create a file beside", path, code));
    }
    s.file.reset(h);
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes, std::string* error) {
    if (!state_ || state_->failed) {
        return fail(error, "cannot write", state_ ? state_->path : std::filesystem::path(),
                    ERROR_INVALID_HANDLE);
    }
    State& s = *state_;
    if (s.device) {
        s.pending.append(bytes);
        return true;
    }
    DWORD code = 0;
    if (!writeAll(s.file.get(), bytes.data(), bytes.size(), code)) {
        s.discard();
        s.failed = true;
        return fail(error, "cannot write", s.path, code);
    }
    return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (!state_ || state_->failed) {
        return fail(error, "cannot write", state_ ? state_->path : std::filesystem::path(),
                    ERROR_INVALID_HANDLE);
    }
    State& s = *state_;
    const auto finish = [&](bool result) {
        s.discard();
        s.failed = true;
        return result;
    };
    if (s.device) {
        DWORD code = 0;
        if (!writeAll(s.file.get(), s.pending.data(), s.pending.size(), code)) {
            return finish(fail(error, "cannot write", s.path, code));
        }
        return finish(true);
    }
    if (!::FlushFileBuffers(s.file.get())) {
        return finish(fail(error, "cannot write", s.path, ::GetLastError()));
    }
    if (!s.file.close()) {
        return finish(fail(error, "cannot write", s.path, ::GetLastError()));
    }
    // An existing file is replaced keeping its attributes and security
    // (ReplaceFileW); a new one, or a link, is moved into place, replacing
    // the link itself. Either way the target is the old file or the whole
    // new one, never a part.
    const DWORD attributes = ::GetFileAttributesW(s.target.c_str());
    bool replaced = false;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        replaced = ::ReplaceFileW(s.target.c_str(), s.tmp.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!replaced && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            return finish(fail(error, "cannot replace", s.path, ::GetLastError()));
        }
    }
    if (!replaced && !::MoveFileExW(s.tmp.c_str(), s.target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return finish(fail(error, "cannot replace", s.path, ::GetLastError()));
    }
    s.tmp.clear();
    return finish(true);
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

NewFileResult writeNewFile(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error) {
    const std::wstring target = path.native();
    if (deviceNameOf(target) != DeviceName::None) {
        refuse(error, path, "it names a device");
        return NewFileResult::Failed;
    }
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return NewFileResult::NameTaken;
    }
    std::wstring tmp;
    File file;
    for (unsigned attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        tmp = temporaryName(target, attempt);
        file.reset(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.ok() && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (!file.ok()) {
        fail(error, "cannot create a file beside", path, ::GetLastError());
        return NewFileResult::Failed;
    }
    DWORD code = 0;
    if (!writeAll(file.get(), bytes.data(), bytes.size(), code) ||
        !::FlushFileBuffers(file.get()) || !file.close()) {
        code = code != 0 ? code : ::GetLastError();
        file.close();
        ::DeleteFileW(tmp.c_str());
        fail(error, "cannot write", path, code);
        return NewFileResult::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is held.
    if (::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return NewFileResult::Written;
    }
    code = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return NewFileResult::NameTaken;
    }
    fail(error, "cannot write", path, code);
    return NewFileResult::Failed;
}

bool isWritableFolder(const std::filesystem::path& dir) {
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::filesystem::path ownExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace qel
