#include "flasher/serial/ComPorts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A made-up /sys/class/tty: each entry a folder, some with a `device` link
// (or folder), some serial-core ports with a UART `type`.
class ComPortsTree : public ::testing::Test
{
protected:
    void entry(const std::string &name, bool device, const char *type = nullptr)
    {
        const fs::path dir = root() / name;
        fs::create_directories(dir);
        if (device) {
            fs::create_directories(root() / "../devices" / name);
            fs::create_directory_symlink(fs::path("../../devices") / name, dir / "device");
        }
        if (type)
            std::ofstream(dir / "type") << type;
    }
    fs::path root() const { return fs::path(m_dir.path().toStdString()) / "class/tty"; }

    void SetUp() override { fs::create_directories(root()); }

    QTemporaryDir m_dir;
};

TEST_F(ComPortsTree, ListsRealPortsInListingOrder)
{
    entry("ttyUSB1", true);
    entry("tty0", false);        // virtual console
    entry("ttyS0", true, "4\n"); // a 16550A
    entry("ttyS1", true, "0\n"); // a port slot without a UART
    entry("ttyACM0", true);
    entry("ptmx", false);
    entry("ttyusb0", true); // same letters, other case: kept, stable order
    entry("ttyAMA0", true, "garbage");
    const std::vector<std::string> want = {"/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyusb0",
                                           "/dev/ttyUSB1"};
    EXPECT_EQ(ListSerialPorts(root().string()), want);
}

TEST_F(ComPortsTree, NameWithSlashComesBackAsPath)
{
    entry("serial!port0", true);
    EXPECT_EQ(ListSerialPorts(root().string()), std::vector<std::string>{"/dev/serial/port0"});
}

TEST_F(ComPortsTree, MissingOrEmptyRootGivesNothing)
{
    EXPECT_TRUE(ListSerialPorts(root().string()).empty());
    EXPECT_TRUE(ListSerialPorts((root() / "absent").string()).empty());
}

TEST(ComPortsOrder, UpperCasedOrdinalThenExact)
{
    // '_' (0x5F) sorts after the upper-case letters, before the lower-case ones.
    EXPECT_TRUE(ComPorts::listingLess("AZ", "a_b"));
    EXPECT_TRUE(ComPorts::listingLess("ttyS10", "ttyS2"));
    EXPECT_TRUE(ComPorts::listingLess("TTYA", "ttya"));
    EXPECT_FALSE(ComPorts::listingLess("ttya", "TTYA"));
}

} // namespace
