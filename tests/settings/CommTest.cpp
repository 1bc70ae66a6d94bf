/*
 * Checks serial port discovery: the NaturalLess ordering, ListSerialPorts reading a registry key
 * on Windows or a sysfs-style tty folder elsewhere, and Comm's SelectedIndex and IndexOf over the
 * resulting list. On Windows the tests build their own key through RegistryKey, which deletes it
 * again on destruction. Elsewhere addTty builds folders inside a TempDir. Each listing test passes
 * its own location, so the machine's real ports never enter a result.
 */
#include "core/settings/Comm.h"

#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qel {
namespace {

namespace fs = std::filesystem;

TEST(Comm, NaturalOrderComparesDigitRunsByValue) {
    std::vector<std::string> names{"COM10", "COM2", "COM1", "ttyUSB0", "ttyS10", "ttyS02", "COM3"};
    // Digit runs compare by value, so "COM2" precedes "COM10" and "ttyS02" precedes "ttyS10" (2 <
    // 10); the rest compares by character, putting upper-case "COM" before "tty" and "ttyS" before
    // "ttyUSB".
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM10", "ttyS02", "ttyS10",
                                               "ttyUSB0"}));
}

#ifdef _WIN32
// The system's list under HKEY_LOCAL_MACHINE, imitated in a key of the test's own.
class RegistryKey {
public:
    // Creates the key, or opens it if it already exists; if that fails key_ stays null, which ok()
    // reports.
    explicit RegistryKey(const std::wstring& name) : name_(name) {
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key_, nullptr);
    }
    // Closes the handle before deleting, so each run removes the key it made.
    ~RegistryKey() {
        ::RegCloseKey(key_);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, name_.c_str());
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    [[nodiscard]] bool ok() const { return key_ != nullptr; }
    // The byte count includes the terminating wide null.
    void set(const std::wstring& value, const std::wstring& data) {
        ::RegSetValueExW(key_, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }

private:
    std::wstring name_;
    HKEY key_ = nullptr;
};

TEST(Comm, ListsTheRegistrysPortsInNaturalOrder) {
    // The process id keeps concurrent runs from sharing one key.
    const std::string name = "SOFTWARE\\QelTest-SERIALCOMM-" + std::to_string(::GetCurrentProcessId());
    RegistryKey key(std::wstring(name.begin(), name.end()));
    ASSERT_TRUE(key.ok());
    // Value names are device names; only the data, the port names, appear in the list, sorted
    // naturally rather than in insertion order.
    key.set(L"\\Device\\Serial9", L"COM10");
    key.set(L"\\Device\\Serial0", L"COM1");
    key.set(L"\\Device\\VCP0", L"COM2");
    EXPECT_EQ(ListSerialPorts(name), (std::vector<std::string>{"COM1", "COM2", "COM10"}));

    Comm c(name);
    // A fresh Comm selects nothing; IndexOf gives the position in the sorted list (2 for COM10),
    // or -1 for a name that is not listed.
    EXPECT_EQ(c.SelectedIndex, -1);
    EXPECT_EQ(c.IndexOf("COM10"), 2);
    EXPECT_EQ(c.IndexOf("COM9"), -1);
}

TEST(Comm, MissingKeyGivesNoPorts) {
    EXPECT_TRUE(ListSerialPorts("SOFTWARE\\QelTest-no-such-key").empty());
}
#else
// Mimics one sysfs tty entry: a device folder, an optional driver folder beneath it and an
// optional type file.
void addTty(const fs::path& root, const std::string& name, bool driver, const char* type) {
    fs::create_directories(root / name / "device");
    if (driver) {
        fs::create_directories(root / name / "device" / "driver");
    }
    if (type != nullptr) {
        test::writeFile((root / name / "type").string(), type);
    }
}

TEST(Comm, ListsPortsWithDriverAndUartInNaturalOrder) {
    test::TempDir dir;
    // Only entries with a driver folder are listed, and of those that have a type file, only the
    // ones with a non-zero type; ttyUSB0 has no type file and is still listed. Names come back
    // under /dev.
    addTty(dir.path(), "ttyS10", true, "4\n");
    addTty(dir.path(), "ttyS2", true, "4\n");
    addTty(dir.path(), "ttyS3", true, "0\n");   // no UART behind it
    addTty(dir.path(), "ttyUSB0", true, nullptr);
    addTty(dir.path(), "tty1", false, nullptr); // virtual console
    EXPECT_EQ(ListSerialPorts(dir.path().string()),
              (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));

    Comm c(dir.path().string());
    EXPECT_EQ(c.SelectedIndex, -1);
    // ttyS10 sorts after ttyS2 by value, so its index is 1.
    EXPECT_EQ(c.IndexOf("/dev/ttyS10"), 1);
    EXPECT_EQ(c.IndexOf("COM1"), -1);
}

TEST(Comm, MissingFolderGivesNoPorts) {
    // A missing folder yields an empty list, not an error.
    EXPECT_TRUE(ListSerialPorts("/nonexistent-sys-class-tty").empty());
}
#endif

} // namespace
} // namespace qel
