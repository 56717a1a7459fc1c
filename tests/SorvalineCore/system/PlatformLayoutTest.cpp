/*
 * Checks where PlatformLayout puts folders for a given home and set of variables, and how it
 * rewords texts that name those folders. The first two tests put variables into the process
 * through ScopedVariable and then call current(), so the variables must be in place before the
 * layout is built. The last one hands its variables to forLinux as a map and leaves the process
 * environment alone. The tests walk tables of rows, and SCOPED_TRACE tells which row failed.
 */
#include "system/PlatformLayout.h"

#include "ScopedVariable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorvaline {
namespace {

// The in-use check names running applications from the desktop entries in the data folders the layout
// reads, the data base folder judged as every other base folder.
TEST(PlatformLayout, DesktopEntriesAreReadInTheLayoutsDataFolders)
{
    using Paths = std::vector<std::filesystem::path>;
    // Expected folders come in reading order: the data home first, then XDG_DATA_DIRS from left to
    // right. "/opt/share:relative:/usr/share" gives two folders because the relative entry is
    // dropped, as is the empty entry between the colons of "::". An empty XDG_DATA_DIRS gives the
    // same two system folders as an unset one. A data home equal to the home itself is not taken
    // either: "/home/u" ends up at /home/u/.local/share.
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
        // Values are file names of bytes, whatever their encoding; "." steps are settled once.
        {"/srv/d\xff", "/opt/sh\xe9re::/usr/share",
         {"/srv/d\xff/applications", "/opt/sh\xe9re/applications", "/usr/share/applications"}},
        {"/srv/./data/.", "/opt/share", {"/srv/data/applications", "/opt/share/applications"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome ? c.dataHome : "unset");
        const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        const ScopedVariable dataDirs("XDG_DATA_DIRS", c.dataDirs);
        const PlatformLayout layout = PlatformLayout::current("/home/u");
        EXPECT_EQ(layout.desktopEntryFolders, c.expected);
        // Ties the first entry to dataFolder, so a data home that was refused for one is refused
        // for the other too.
        EXPECT_EQ(layout.desktopEntryFolders.front(), layout.dataFolder / "applications");
    }
}

TEST(PlatformLayout, OnThisMachineToolsBaseFoldersFollowAbsoluteXdgAndToolSettingsOnly)
{
    struct Case {
        const char* value;
        std::filesystem::path cache;
        std::filesystem::path state;
        // Empty where the variable is unset, relative or blank: a tool setting has no default to
        // fall back on, unlike the two base folders.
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
        // An unset variable is passed on as null rather than as an empty string, so the two stay
        // separate rows. The suffix is added to non-empty values only; "-state" alone would turn
        // the empty row into one more relative value. stateValue is a named variable because
        // c_str() points into it.
        const ScopedVariable state("XDG_STATE_HOME", c.value ? stateValue.c_str() : nullptr);
        const ScopedVariable goCache("GOCACHE", c.value);
        const PlatformLayout layout = PlatformLayout::current("/home/u");
        EXPECT_EQ(layout.cacheFolder, c.cache);
        EXPECT_EQ(layout.stateFolder, c.state);
        EXPECT_EQ(layout.toolSetting("GOCACHE"), c.goCache);
        EXPECT_EQ(layout.toolSetting("NOT_A_TOOL_SETTING"), std::nullopt);
    }
}

// A text names each base folder where the layout keeps it: inside the home as "~/...", elsewhere whole.
// Defaults, names that only begin like a base folder and the Mac's texts stay as they are.
TEST(PlatformLayout, TextsNameEachBaseFolderWhereTheLayoutKeepsIt)
{
    const QString appCaches = u"Temporary files that an app keeps in your ~/.cache folder."_s;
    // Names two base folders in one sentence, so a single row can show that both are replaced in
    // the same call.
    const QString appData = u"Settings, databases and downloaded content that apps keep in your ~/.config and ~/.local/share folders."_s;
    const QString logs = u"Log files that an app or a tool writes to a logs folder of its own, such as one in ~/.local/state."_s;
    struct Row {
        const char* what;
        PlatformLayout::Environment environment;
        QString text;
        QString expected;
    };
    // A name is replaced only where it stands whole. "~/.cache/pip" and "~/.cache.old" stay, yet
    // the "~/.local/state." that ends a sentence is replaced and keeps its full stop, so a dot
    // belongs to the name only when more of the name follows. "/home/u/tmp/cache/" comes out as
    // "~/tmp/cache", without its slash. The new folder goes in literally, "\1 $0" included.
    const Row rows[] = {
        {"defaults", {}, appCaches, appCaches},
        {"cache outside the home", {{"XDG_CACHE_HOME", "/srv/cache"}}, appCaches,
         u"Temporary files that an app keeps in your /srv/cache folder."_s},
        {"cache elsewhere in the home, written with a trailing slash", {{"XDG_CACHE_HOME", "/home/u/tmp/cache/"}},
         appCaches, u"Temporary files that an app keeps in your ~/tmp/cache folder."_s},
        {"settings and data", {{"XDG_CONFIG_HOME", "/srv/settings"}, {"XDG_DATA_HOME", "/home/u/data"}}, appData,
         u"Settings, databases and downloaded content that apps keep in your /srv/settings and ~/data folders."_s},
        {"state", {{"XDG_STATE_HOME", "/srv/state"}}, logs,
         u"Log files that an app or a tool writes to a logs folder of its own, such as one in /srv/state."_s},
        {"names that only begin like one", {{"XDG_CACHE_HOME", "/srv/cache"}}, u"~/.cache/pip, ~/.cachex, ~/.cache-2, ~/.cache.old"_s,
         u"~/.cache/pip, ~/.cachex, ~/.cache-2, ~/.cache.old"_s},
        {"a folder whose name reads as a back reference", {{"XDG_CACHE_HOME", "/srv/\\1 $0"}}, appCaches,
         u"Temporary files that an app keeps in your /srv/\\1 $0 folder."_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const PlatformLayout layout = PlatformLayout::forLinux("/home/u", "/", row.environment);
        // The home is given again because it decides the form of the name: with "/home/u", the
        // folder /home/u/data is written "~/data", while /srv/settings stays whole.
        EXPECT_EQ(layout.namingFoldersUsed(row.text, "/home/u").toStdString(), row.expected.toStdString());
    }
    const PlatformLayout mac = PlatformLayout::forMacOS("/Users/u");
    EXPECT_EQ(mac.namingFoldersUsed(appCaches, "/Users/u"), appCaches);
}

} // namespace
} // namespace sorvaline
