#include "platform/ThisMachine.h"
#include "platform/linux/MountedStartupVolumes.h"
#include "platform/macos/DiskutilStartupVolumes.h"

#include <gtest/gtest.h>

using namespace sorvaline;

// The layout's platform alone picks the volume list; the accounting receives it through the interface.
TEST(ThisMachine, TheLayoutsPlatformPicksTheStartupVolumes)
{
    const auto onLinux = ThisMachine::startupVolumes(PlatformLayout::forLinux("/home/u"), "/home/u", nullptr);
    EXPECT_NE(dynamic_cast<const MountedStartupVolumes*>(onLinux.get()), nullptr);

    const auto onMac = ThisMachine::startupVolumes(PlatformLayout::forMacOS("/Users/u"), "/Users/u", nullptr);
    ASSERT_NE(dynamic_cast<const DiskutilStartupVolumes*>(onMac.get()), nullptr);
    EXPECT_EQ(onMac->list({}), std::nullopt); // without a shell there is no diskutil to ask

    const auto layout = PlatformLayout::forLinux("/home/u");
    const DiskAccounting accounting = ThisMachine::diskAccounting(layout, "/home/u", nullptr, false, {"/q"});
    EXPECT_NE(dynamic_cast<const MountedStartupVolumes*>(accounting.volumes.get()), nullptr);
    EXPECT_FALSE(accounting.hasFullDiskAccess);
    EXPECT_EQ(accounting.quarantineRoots, std::vector<std::filesystem::path>{"/q"});
}
