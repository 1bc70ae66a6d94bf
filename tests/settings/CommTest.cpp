#include "settings/Comm.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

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
    addTty(dir.path(), "ttyS10", true, "4\n");
    addTty(dir.path(), "ttyS2", true, "4\n");
    addTty(dir.path(), "ttyS3", true, "0\n");   // no UART behind it
    addTty(dir.path(), "ttyUSB0", true, nullptr);
    addTty(dir.path(), "tty1", false, nullptr); // virtual console
    EXPECT_EQ(ListSerialPorts(dir.path().string()),
              (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));

    Comm c(dir.path().string());
    EXPECT_EQ(c.SelectedIndex, -1);
    EXPECT_EQ(c.IndexOf("/dev/ttyS10"), 1);
    EXPECT_EQ(c.IndexOf("COM1"), -1);
}

TEST(Comm, MissingFolderGivesNoPorts) {
    EXPECT_TRUE(ListSerialPorts("/nonexistent-sys-class-tty").empty());
}

} // namespace
} // namespace qel
