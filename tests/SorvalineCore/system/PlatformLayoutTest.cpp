#include "system/PlatformLayout.h"

#include "ScopedVariable.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// The in-use check names running applications from the desktop entries in the data folders the layout
// reads, the data base folder judged as every other base folder.
TEST(PlatformLayout, DesktopEntriesAreReadInTheLayoutsDataFolders)
{
    using Paths = std::vector<std::filesystem::path>;
    const struct {
        const char* dataHome;
        const char* dataDirs;
        Paths expected;
    } cases[] = {
        {nullptr, nullptr,
         {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"/srv/data", "/opt/share:relative:/usr/share",
         {"/srv/data/applications", "/opt/share/applications", "/usr/share/applications"}},
        {"/home/u", "", {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome ? c.dataHome : "unset");
        const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        const ScopedVariable dataDirs("XDG_DATA_DIRS", c.dataDirs);
        const PlatformLayout layout = PlatformLayout::current("/home/u");
        EXPECT_EQ(layout.desktopEntryFolders, c.expected);
        EXPECT_EQ(layout.desktopEntryFolders.front(), layout.dataFolder / "applications");
    }
}

TEST(PlatformLayout, OnThisMachineToolsBaseFoldersFollowAbsoluteXdgAndToolSettingsOnly)
{
    struct Case {
        const char* value;
        std::filesystem::path cache;
        std::filesystem::path state;
        std::optional<std::filesystem::path> goCache;
    };
    const Case cases[] = {
        {nullptr, "/home/u/.cache", "/home/u/.local/state", std::nullopt},
        {"/srv/x", "/srv/x", "/srv/x-state", "/srv/x"},
        // Relative values are ignored, so the defaults stand.
        {"relative/x", "/home/u/.cache", "/home/u/.local/state", std::nullopt},
        {"", "/home/u/.cache", "/home/u/.local/state", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        const ScopedVariable cache("XDG_CACHE_HOME", c.value);
        // Two base folders are never one folder.
        const std::string stateValue = c.value ? std::string(c.value) + (*c.value ? "-state" : "") : std::string();
        const ScopedVariable state("XDG_STATE_HOME", c.value ? stateValue.c_str() : nullptr);
        const ScopedVariable goCache("GOCACHE", c.value);
        const PlatformLayout layout = PlatformLayout::current("/home/u");
        EXPECT_EQ(layout.cacheFolder, c.cache);
        EXPECT_EQ(layout.stateFolder, c.state);
        EXPECT_EQ(layout.toolSetting("GOCACHE"), c.goCache);
        EXPECT_EQ(layout.toolSetting("NOT_A_TOOL_SETTING"), std::nullopt);
    }
}

} // namespace
} // namespace sorvaline
