/*
 * Compares the folders that PlatformLayout gives for a tool's key with fixed expectations. A
 * layout is built from a home folder and, where a test needs them, a root and environment settings
 * passed in as a map, then asked for the places of a key. The result is read as plain folders or
 * as an anchor with the steps below it, which shows where a path is held. A setting the layout
 * cannot use leads back to the default folder, or to no place at all.
 */
#include "system/PlatformLayout.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

using namespace Qt::StringLiterals;

// The same catalogue path is passed for every key. No expected Linux folder contains it, so a Mac
// path that leaks into a Linux answer fails the comparison.
std::vector<std::filesystem::path> folders(const PlatformLayout& layout, const QString& key)
{
    std::vector<std::filesystem::path> out;
    for (const ToolPlace& place : layout.places(key, u"Library/Caches/x"_s, "/home/u"))
        out.push_back(place.folder());
    return out;
}

TEST(ToolPlaces, BaseFoldersThatAreTheHomeHoldItOrAreSystemFoldersLeaveTheDefaults)
{
    // A value that is accepted comes back unchanged in `cache`; one that is refused gives
    // /home/u/.cache.
    struct Case {
        const char* value;
        std::filesystem::path cache;
    };
    const Case cases[] = {
        {"/srv/cache", "/srv/cache"},
        {"/home/u/.mycache", "/home/u/.mycache"},
        {"/home/u", "/home/u/.cache"},
        {"/home/u/", "/home/u/.cache"},
        {"/home", "/home/u/.cache"},
        {"/", "/home/u/.cache"},
        {"/usr/share", "/home/u/.cache"},
        {"/var", "/home/u/.cache"},
        {"relative", "/home/u/.cache"},
        // Another base folder, a folder holding one, the home's own folders and the browsers' profiles.
        {"/home/u/.config", "/home/u/.cache"},
        {"/home/u/.local", "/home/u/.cache"},
        {"/home/u/.local/share", "/home/u/.cache"},
        {"/home/u/Documents", "/home/u/.cache"},
        {"/home/u/.mozilla", "/home/u/.cache"},
        {"/home/u/.config/chromium", "/home/u/.cache"},
        {"/home/u/.cache", "/home/u/.cache"},
    };
    for (const Case& c : cases) {
        // Names the value in a failure message, since the expectations in the loop are shared by
        // all rows.
        SCOPED_TRACE(c.value);
        const PlatformLayout layout = PlatformLayout::forLinux("/home/u", "/", {{"XDG_CACHE_HOME", c.value}});
        EXPECT_EQ(layout.cacheFolder, c.cache);
        // The tool's place must follow the decision on the base folder: /srv/cache gives
        // /srv/cache/pip, while the refused /usr/share gives /home/u/.cache/pip.
        EXPECT_EQ(folders(layout, u"packageCaches.pip"_s), std::vector<std::filesystem::path>{c.cache / "pip"});
    }
}

TEST(ToolPlaces, EachKeyNamesItsToolsLinuxFoldersAndTheMacKeepsTheCataloguesPlaces)
{
    using Paths = std::vector<std::filesystem::path>;
    const PlatformLayout linux = PlatformLayout::forLinux("/home/u");
    EXPECT_EQ(folders(linux, u"browserCaches.chrome"_s),
              (Paths{"/home/u/.cache/google-chrome", "/home/u/.cache/google-chrome-beta",
                     "/home/u/.cache/google-chrome-unstable"}));
    EXPECT_EQ(folders(linux, u"packageCaches.npm"_s), Paths{"/home/u/.npm/_cacache"});
    EXPECT_EQ(folders(linux, u"packageCaches.gomod"_s), Paths{"/home/u/go/pkg/mod"});
    EXPECT_EQ(folders(linux, u"systemData.trash"_s), Paths{"/home/u/.local/share/Trash"});
    EXPECT_EQ(folders(linux, u"android.sdk"_s), Paths{"/home/u/Android/Sdk"});
    EXPECT_EQ(folders(linux, u"localModels.ollama"_s), Paths{"/home/u/.ollama/models"});
    // A key without a folder on Linux gives an empty list.
    EXPECT_EQ(folders(linux, u"xcode"_s), Paths{});
    EXPECT_EQ(folders(linux, u"browserCaches.safari"_s), Paths{});
    // A setting outside the home anchors its place there, below the home it stays anchored at the home.
    const PlatformLayout moved = PlatformLayout::forLinux(
        "/home/u", "/", {{"GOPATH", "/data/go"}, {"OLLAMA_MODELS", "/home/u/models"}, {"GOCACHE", "off"}});
    using Anchored = std::vector<std::pair<std::filesystem::path, QString>>;
    // Keeps anchor and steps apart, because folder() gives one path and would hide where the
    // anchor ends.
    const auto anchored = [&](const QString& key) {
        Anchored out;
        for (const ToolPlace& place : moved.places(key, {}, "/home/u"))
        {
            // The steps below the anchor, the value's own first.
            const QString given = QString::fromStdString(place.given.generic_string());
            // The slash goes in only when both parts hold something, so OLLAMA_MODELS gives
            // "models" and not "models/".
            out.emplace_back(place.anchor, given.isEmpty() ? place.below
                                               : place.below.isEmpty() ? given : given + u'/' + place.below);
        }
        return out;
    };
    EXPECT_EQ(anchored(u"packageCaches.gomod"_s), (Anchored{{"/data/go", u"pkg/mod"_s}}));
    EXPECT_EQ(anchored(u"localModels.ollama"_s), (Anchored{{"/home/u", u"models"_s}}));
    // "off" is a value of GOCACHE that names no folder, so the default below the cache folder
    // stays.
    EXPECT_EQ(folders(moved, u"packageCaches.gobuild"_s), Paths{"/home/u/.cache/go-build"});
    // GOPATH listing several folders names no single module cache.
    EXPECT_EQ(folders(PlatformLayout::forLinux("/home/u", "/", {{"GOPATH", "/data/a:/data/b"}}), u"packageCaches.gomod"_s),
              Paths{});

    const PlatformLayout mac = PlatformLayout::forMacOS("/Users/u");
    // On the Mac the catalogue's path comes back as given, below the home. An empty one gives no
    // place.
    EXPECT_EQ(mac.places(u"packageCaches.pip"_s, u"Library/Caches/pip"_s, "/Users/u"),
              (std::vector<ToolPlace>{{"/Users/u", u"Library/Caches/pip"_s}}));
    EXPECT_EQ(mac.places(u"browserCaches.chromium"_s, {}, "/Users/u"), std::vector<ToolPlace>{});
}

} // namespace
} // namespace sorvaline
