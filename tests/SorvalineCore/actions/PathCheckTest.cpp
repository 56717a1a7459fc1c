#include "actions/PathCheck.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// A home folder under a users folder, with the store folder inside it, as the application lays it out.
struct Layout {
    test::TempDir tmp;
    fs::path users = tmp.makeDir("Users");
    fs::path home = tmp.makeDir("Users/me");
    fs::path store = tmp.makeDir("Users/me/Library/Application Support/Sorvaline");
    fs::path manifest = tmp.writeFile("Users/me/Library/Application Support/Sorvaline/quarantine-manifest.json", "{}");
    std::set<fs::path> volumeRoots;

    PathCheck check() const
    {
        return PathCheck{home, manifest, [roots = volumeRoots](const fs::path& p) { return roots.contains(p); }};
    }
    PathRejection::Kind rejection(const fs::path& url) const
    {
        const auto result = check().validate(url);
        EXPECT_FALSE(result) << url;
        if (result)
            return PathRejection::Kind::protectedPath;
        EXPECT_EQ(result.error().path, url);
        return result.error().kind;
    }
};

} // namespace

TEST(PathCheck, ProtectsTheRootDottedPathsAndEverythingAboveTheHomeAndTheManifest)
{
    Layout layout;
    const std::vector<fs::path> refused = {
        "/",
        "relative/path",
        layout.home / "Library" / ".." / "Library" / "Caches",
        layout.home / "." / "Library",
        layout.home,
        layout.users,
        layout.home / "Library",
        layout.home / "Library" / "Application Support",
        layout.store,
        layout.manifest,
    };
    layout.tmp.makeDir("Users/me/Library/Caches");
    for (const auto& url : refused)
        EXPECT_EQ(layout.rejection(url), PathRejection::Kind::protectedPath) << url;

    const auto sibling = layout.check().validate(layout.home / "Library" / "Caches");
    ASSERT_TRUE(sibling);
    EXPECT_GE(sibling->size(), 2u);
}

TEST(PathCheck, ComparesIdentitiesAcrossSymbolicLinks)
{
    Layout layout;
    // A link to the users folder: the home folder reached through it is still the home folder.
    fs::create_directory_symlink(layout.users, layout.tmp / "people");
    EXPECT_EQ(layout.rejection(layout.tmp / "people" / "me"), PathRejection::Kind::protectedPath);
    EXPECT_EQ(layout.rejection(layout.tmp / "people" / "me" / "Library"), PathRejection::Kind::protectedPath);

    // A link that points at the home folder is only a link: moving it moves the link.
    fs::create_directory_symlink(layout.home, layout.tmp / "home-link");
    EXPECT_TRUE(layout.check().validate(layout.tmp / "home-link"));

    // A file reached through a linked folder is accepted under its own identity.
    const auto file = layout.tmp.writeFile("Users/me/Downloads/file.zip");
    const auto through = layout.check().validate(layout.tmp / "people" / "me" / "Downloads" / "file.zip");
    ASSERT_TRUE(through);
    EXPECT_EQ(*through, layout.check().validate(file).value());
}

TEST(PathCheck, ReportsMissingLocationsButAcceptsADanglingLink)
{
    Layout layout;
    layout.tmp.makeDir("Users/me/Caches");
    fs::create_symlink(layout.tmp / "nowhere", layout.home / "Caches" / "dangling");
    EXPECT_TRUE(layout.check().validate(layout.home / "Caches" / "dangling"));
    EXPECT_EQ(layout.rejection(layout.home / "Caches" / "missing"), PathRejection::Kind::sourceMissing);
    EXPECT_EQ(layout.rejection(layout.home / "Missing" / "file"), PathRejection::Kind::sourceMissing);
}

TEST(PathCheck, ProtectsVolumeRootsButNotLinksToThem)
{
    Layout layout;
    const auto mounted = layout.tmp.makeDir("Volumes/Disk");
    layout.volumeRoots.insert(mounted);
    EXPECT_EQ(layout.rejection(mounted), PathRejection::Kind::protectedPath);
    fs::create_directory_symlink(mounted, layout.home / "disk-link");
    layout.volumeRoots.insert(layout.home / "disk-link"); // the test is never asked of a link
    EXPECT_TRUE(layout.check().validate(layout.home / "disk-link"));
}

TEST(PathCheck, OverlapsFindsTheItemInsideAboveOrAtTheLocation)
{
    test::TempDir tmp;
    const auto item = tmp.makeDir("home/project");
    const auto chain = PathCheck{tmp / "home", tmp / "m.json", {}}.validate(item).value();

    EXPECT_TRUE(PathCheck::overlaps(item, chain));
    EXPECT_TRUE(PathCheck::overlaps(tmp / "home", chain));            // the location holds the item
    EXPECT_TRUE(PathCheck::overlaps(item / "sub" / "missing", chain)); // the location would lie inside it
    EXPECT_FALSE(PathCheck::overlaps(tmp.makeDir("home/other"), chain));
    // A root that does not exist yet overlaps an item that is its nearest existing ancestor.
    EXPECT_TRUE(PathCheck::overlaps(item / ".Sorvaline-Quarantine", chain));
    EXPECT_FALSE(PathCheck::overlaps(tmp / "home" / ".Sorvaline-Quarantine", chain));
}

TEST(PathCheck, FirstOverlappingPathNamesTheLaterOfThePair)
{
    test::TempDir tmp;
    const auto a = tmp.makeDir("a");
    const auto sub = tmp.makeDir("a/sub");
    const auto b = tmp.makeDir("b");
    const PathCheck check{tmp / "home", tmp / "m.json", {}};
    auto chainOf = [&](const fs::path& p) { return check.validate(p).value(); };

    struct Case {
        std::vector<fs::path> urls;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {{a, sub}, sub},
        {{sub, a}, a},
        {{a, b, a}, a},
        {{a, b}, std::nullopt},
        {{a}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<FileIdentity>> chains;
        for (const auto& url : c.urls)
            chains.push_back(chainOf(url));
        EXPECT_EQ(PathCheck::firstOverlappingPath(c.urls, chains), c.expected);
    }
    // A hard link is the same file under another name.
    const auto file = tmp.writeFile("a/file");
    fs::create_hard_link(file, b / "same");
    const std::vector<fs::path> linked = {file, b / "same"};
    EXPECT_EQ(PathCheck::firstOverlappingPath(linked, {chainOf(file), chainOf(b / "same")}), b / "same");
}
