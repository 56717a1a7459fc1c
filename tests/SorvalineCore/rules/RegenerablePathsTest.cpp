/*
 * Pins down the table of regenerable patterns and the decision whether a path still fits one of
 * them. The table checks cover row order, whole rows and lookup by identifier. The path checks go
 * from plain text (clean pieces, excluded cache names) to stillMatches, which takes a path, a
 * pattern and the roots that patterns hang from. The fixture builds real folders and links,
 * because the answer depends on the file system as well as on spelling: a missing entry is
 * accepted, a link on the way is refused.
 */
#include "rules/RegenerablePaths.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QSet>

#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Throws on an unknown identifier, so a typo in a case shows up with its name instead of as a read
// through an empty optional.
RegenerablePattern patternNamed(const char* id)
{
    const auto found = RegenerableCatalog::pattern(QString::fromLatin1(id));
    if (!found)
        throw std::runtime_error(std::string("no pattern ") + id);
    return *found;
}

// The /var/folders/ab cases are meant to be decided on text alone; if that folder existed, its
// real entries could change the answers.
bool varFoldersAbsent() { return !fs::exists("/var/folders/ab"); }

} // namespace

// Rebuilds the table from its groups, so moving a row between groups or changing the order in
// which they are joined fails here.
TEST(RegenerablePaths, TableIsTheGroupsInOrderWithUniqueIDs)
{
    std::vector<RegenerablePattern> groups = RegenerableCatalog::baseRows();
    // Takes addresses so that the groups are walked in place without copying them; the order in
    // this list is the order expected in the table.
    for (const auto* group : {&RegenerableCatalog::developerToolRows(), &RegenerableCatalog::agentRows(),
                              &RegenerableCatalog::browserRows(), &RegenerableCatalog::settingRows()})
        groups.insert(groups.end(), group->begin(), group->end());
    const auto& all = RegenerableCatalog::all();
    EXPECT_EQ(all, groups);
    // A fixed total notices a row added to or lost from a group, which the comparison above
    // cannot: both of its sides would change together.
    EXPECT_EQ(all.size(), 58u);

    // A set keeps one copy of a repeated identifier, so a duplicate makes it smaller than the
    // table.
    QSet<QString> ids;
    for (const auto& p : all)
        ids.insert(p.id);
    EXPECT_EQ(ids.size(), qsizetype(all.size()));

    // The developer-tool rows: three Xcode rows, then the package caches, then the editors.
    const auto& dev = RegenerableCatalog::developerToolRows();
    // Stops the test on a mismatch because the next lines index into these rows. Indexes 0 to 2
    // are the Xcode rows, so the first package cache sits at 3.
    ASSERT_EQ(dev.size(), 3 + RegenerableCatalog::packageCacheRows().size() + RegenerableCatalog::editorRows().size());
    EXPECT_EQ(dev[3], RegenerableCatalog::packageCacheRows().front());
    EXPECT_EQ(dev.back(), RegenerableCatalog::editorRows().back());
}

// Samples rows from each kind of generated group and compares every field. The bucket belongs to
// the folder, not to the editor: for the same editor, row 25 (Cache) is comesBack while row 30
// (logs) is safe.
TEST(RegenerablePaths, GeneratedRowsFollowTheirConstantTables)
{
    struct Case {
        std::size_t row; // 1-based, as the catalogue numbers them
        RegenerablePattern expected;
    };
    using R = RegenerablePattern::Root;
    const std::vector<Case> cases = {
        {4, {"tempFiles.user", R::userTemp, "*", Bucket::safe, 3, false}},
        {9, {"packageCaches.npm", R::home, ".npm/_cacache", Bucket::comesBack, std::nullopt, false}},
        {24, {"packageCaches.gobuild", R::home, "Library/Caches/go-build", Bucket::comesBack, std::nullopt, false}},
        {25, {"editors.vscode.cache", R::home, "Library/Application Support/Code/Cache", Bucket::comesBack, std::nullopt, false}},
        {30, {"editors.vscode.logs", R::home, "Library/Application Support/Code/logs", Bucket::safe, std::nullopt, false}},
        {34, {"editors.vscodeInsiders.codeCache", R::home, "Library/Application Support/Code - Insiders/Code Cache",
              Bucket::comesBack, std::nullopt, false}},
        {38, {"editors.androidStudio.logs", R::home, "Library/Logs/Google/*", Bucket::safe, std::nullopt, false}},
    };
    const auto& all = RegenerableCatalog::all();
    // Row 4 is read at index 3. at() throws if the table has become too short, rather than reading
    // past its end.
    for (const auto& c : cases)
        EXPECT_EQ(all.at(c.row - 1), c.expected) << c.row;
}

TEST(RegenerablePaths, LookupIsByWholeIdentifier)
{
    const auto npm = RegenerableCatalog::pattern("packageCaches.npm");
    // Must hold before the optional is dereferenced on the next line.
    ASSERT_TRUE(npm);
    EXPECT_EQ(npm->relativePath, ".npm/_cacache");
    // Near misses of real identifiers: a group name alone, one letter short, another case, a
    // trailing space. None may fall back to the closest row.
    for (const char* id : {"appCaches", "packageCaches.np", "PackageCaches.npm", "packageCaches.npm ", ""})
        EXPECT_FALSE(RegenerableCatalog::pattern(id)) << id;
}

TEST(RegenerablePaths, CleanPathHasNoEmptyDotOrDotDotPieces)
{
    struct Case {
        const char* path;
        bool clean;
    };
    // One separator at the end is accepted, but two leave an empty piece between them and make the
    // path unclean. A dot piece is refused at the end as well as in the middle.
    const std::vector<Case> cases = {
        {"/Users/a/Library/Caches/x", true},
        {"/Users/a/Library/Caches/x/", true}, // a folder URL's own separator
        {"/Users/a//Library", false},
        {"/Users/a/Library/Caches/x//", false},
        {"/Users/a/Library/.", false},
        {"/Users/a/./Library", false},
        {"/Users/a/../b", false},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegenerablePaths::isCleanPath(c.path), c.clean) << c.path;
}

TEST(RegenerablePaths, ExcludedCacheFoldersOnlyForTheTwoAppCachePatterns)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> components;
        bool excluded;
    };
    // The name compared is the third component, so a container path is judged by its container and
    // not by its last piece. Case is ignored (HOMEBREW), whole names count (Homebrewery passes),
    // and the Apple prefix includes its dot (com.applesauce passes). Tool names such as Yarn are
    // excluded under the third-party pattern but not as container names. With two components there
    // is no name to exclude.
    const std::vector<Case> cases = {
        {"appCaches.thirdParty", {"Library", "Caches", "HOMEBREW"}, true},
        {"appCaches.thirdParty", {"Library", "Caches", "Ms-Playwright"}, true},
        {"appCaches.thirdParty", {"Library", "Caches", "GeoServices"}, true},
        {"appCaches.thirdParty", {"Library", "Caches", "com.apple.Music"}, true},
        {"appCaches.thirdParty", {"Library", "Caches", "com.applesauce"}, false},
        {"appCaches.thirdParty", {"Library", "Caches", "Homebrewery"}, false},
        {"appCaches.thirdParty", {"Library", "Caches"}, false},
        {"appCaches.container", {"Library", "Containers", "com.apple.mail", "Data", "Library", "Caches"}, true},
        {"appCaches.container", {"Library", "Containers", "Yarn", "Data", "Library", "Caches"}, false},
        {"appCaches.container", {"Library", "Containers", "cypress", "Data", "Library", "Caches"}, false},
        {"browserCaches.safari", {"Library", "Caches", "com.apple.Safari"}, false},
        {"logs.user", {"Library", "Logs", "CloudKit"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegenerablePaths::isExcludedCacheFolder(patternNamed(c.pattern), c.components), c.excluded)
            << c.pattern << " " << c.components.back();
}

// Lays out a fresh tree for each test, so a test may rename, replace or delete parts of it without
// affecting the others.
class StillMatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Includes near misses that really exist, such as CachesX and home2, so that their refusal
        // comes from the path's shape. NotThereYet, used below, is deliberately not created.
        for (const char* folder : {
                 "home/Library/Caches/Yarn", "home/Library/Caches/com.apple.Safari", "home/Library/Caches/CloudKit",
                 "home/Library/Caches/com.apple.something", "home/Library/Caches/Pypoetry", "home/Library/Caches/SomeApp",
                 "home/Library/Caches/Google/Chrome", "home/Library/Caches/Firefox/Profiles/abc.default",
                 "home/Library/Containers/com.apple.mail/Data/Library/Caches",
                 "home/Library/Containers/com.example.app/Data/Library/Caches", "home/Library/Logs/a/b",
                 "home/Library/CachesX/foo", "home2/Library/Caches/SomeApp", "elsewhere/Code/Cache", "elsewhere/Real"})
            dir.makeDir(folder);
        // The parent has to exist first, since creating a link does not create the folders above
        // it.
        dir.makeDir("home/Library/Application Support");
        // Three places for a link: in the middle of a pattern's path (Code), at its last piece
        // (Linked) and at the home root itself (homeLink). Each leads to a real folder, so the
        // link is what causes the refusal.
        fs::create_directory_symlink(dir / "elsewhere/Code", dir / "home/Library/Application Support/Code");
        fs::create_directory_symlink(dir / "elsewhere/Real", dir / "home/Library/Caches/Linked");
        fs::create_directory_symlink(dir / "home", dir / "homeLink");
    }

    // Leaves both temporary roots empty; tests that need one build their own RegenerableRoots.
    RegenerableRoots roots() const { return {dir / "home", std::nullopt, std::nullopt}; }

    test::TempDir dir;
};

// Each case pairs one path with one pattern, because the same folder can fit one row and be
// refused by another: Caches/Yarn matches packageCaches.yarn but not appCaches.thirdParty.
TEST_F(StillMatches, HomePatternsMatchTheirShapeOnly)
{
    struct Case {
        std::string path; // below the fixture folder
        const char* pattern;
        bool matches;
    };
    // Fixed pieces compare with case, so "yarn" fails packageCaches.yarn even on a file system
    // that ignores case. NotThereYet matches since a missing entry is no change of shape. The name
    // of 300 characters exceeds the usual limit of 255, so reading its status fails with an error
    // other than "not found", and that is refused.
    const std::vector<Case> cases = {
        {"home/Library/Caches/Yarn", "packageCaches.yarn", true},
        {"home/Library/Caches/Yarn", "appCaches.thirdParty", false},
        {"home/Library/Caches/yarn", "packageCaches.yarn", false},
        {"home/Library/Caches/com.apple.Safari", "browserCaches.safari", true},
        {"home/Library/Caches/com.apple.Safari", "appCaches.thirdParty", false},
        {"home/Library/Caches/CloudKit", "appCaches.thirdParty", false},
        {"home/Library/Caches/com.apple.something", "appCaches.thirdParty", false},
        {"home/Library/Caches/Pypoetry", "appCaches.thirdParty", false},
        {"home/Library/Caches/SomeApp", "appCaches.thirdParty", true},
        {"home/Library/Caches/SomeApp/", "appCaches.thirdParty", true},
        {"home/Library/Caches/NotThereYet", "appCaches.thirdParty", true},
        {"home/Library/Containers/com.apple.mail/Data/Library/Caches", "appCaches.container", false},
        {"home/Library/Containers/com.example.app/Data/Library/Caches", "appCaches.container", true},
        {"home/Library/Caches/Google/Chrome", "browserCaches.chrome", true},
        {"home/Library/Caches/Google", "appCaches.thirdParty", false},
        {"home/Library/Caches/Firefox/Profiles/abc.default", "browserCaches.firefox", true},
        {"home/Library/Logs/a", "logs.user", true},
        // near-misses: deeper, shallower, a sibling, a shared prefix, another home
        {"home/Library/Logs/a/b", "logs.user", false},
        {"home/Library/Caches", "appCaches.thirdParty", false},
        {"home/Library/Logs/a", "appCaches.thirdParty", false},
        {"home/Library/CachesX/foo", "appCaches.thirdParty", false},
        {"home2/Library/Caches/SomeApp", "appCaches.thirdParty", false},
        {"home/library/Caches/SomeApp", "appCaches.thirdParty", false},
        // paths that are not written plainly
        {"home/Library/Caches/../Caches/SomeApp", "appCaches.thirdParty", false},
        {"home/Library/./Caches/SomeApp", "appCaches.thirdParty", false},
        {"home/Library//Caches/SomeApp", "appCaches.thirdParty", false},
        {"home/Library/Caches/SomeApp/.", "appCaches.thirdParty", false},
        // symbolic links, and an entry whose status cannot be read
        {"home/Library/Caches/Linked", "appCaches.thirdParty", false},
        {"home/Library/Application Support/Code/Cache", "editors.vscode.cache", false},
        {"home/Library/Caches/" + std::string(300, 'x'), "appCaches.thirdParty", false},
    };
    const auto r = roots();
    // Joined as strings so that doubled slashes and dot pieces arrive as written. The message is
    // cut to 80 characters because of the very long name.
    for (const auto& c : cases)
        EXPECT_EQ(RegenerablePaths::stillMatches(dir.path().string() + "/" + c.path, patternNamed(c.pattern), r), c.matches)
            << c.path.substr(0, 80) << " / " << c.pattern;
}

TEST_F(StillMatches, AHomeThatIsALinkMatchesNothing)
{
    const auto pattern = patternNamed("appCaches.thirdParty");
    // The second spelling ends in a slash, which makes a plain status call follow the link and
    // report a folder; the home must still count as a link.
    for (const fs::path& home : {dir / "homeLink", fs::path(dir.path().string() + "/homeLink/")}) {
        const RegenerableRoots r{home, std::nullopt, std::nullopt};
        EXPECT_FALSE(RegenerablePaths::stillMatches(dir / "homeLink/Library/Caches/SomeApp", pattern, r)) << home;
        // The path goes through the real folder here, so nothing in it is a link; it still fails
        // because the roots name the link.
        EXPECT_FALSE(RegenerablePaths::stillMatches(dir / "home/Library/Caches/SomeApp", pattern, r)) << home;
    }
}

TEST_F(StillMatches, RefusesAPathThatChangedShapeSinceTheScan)
{
    const auto pattern = patternNamed("appCaches.thirdParty");
    const auto target = dir / "home/Library/Caches/SomeApp";
    // The baseline: without it, the refusals below could come from a path that had not matched in
    // the first place.
    ASSERT_TRUE(RegenerablePaths::stillMatches(target, pattern, roots()));

    // Works with a plain remove because SomeApp is empty. The name has to be free before a link
    // can take it.
    fs::remove(target);
    fs::create_directory_symlink(dir / "elsewhere/Real", target);
    EXPECT_FALSE(RegenerablePaths::stillMatches(target, pattern, roots()));

    // The folder above swapped for a link to a look-alike tree.
    fs::remove(target);
    // The look-alike holds a real SomeApp, so the last piece passes and the link at Caches is the
    // one thing left to refuse.
    dir.makeDir("lookalike/SomeApp");
    // Moves the real folder aside to free its name for the link.
    fs::rename(dir / "home/Library/Caches", dir / "oldCaches");
    fs::create_directory_symlink(dir / "lookalike", dir / "home/Library/Caches");
    EXPECT_FALSE(RegenerablePaths::stillMatches(target, pattern, roots()));

    // A deleted home root is not a change of shape: there is just nothing left to remove.
    fs::remove_all(dir / "home");
    EXPECT_TRUE(RegenerablePaths::stillMatches(target, pattern, roots()));
}

TEST_F(StillMatches, TemporaryRootsMatchOnlyWhenPresentAndCompareInCanonicalForm)
{
    const auto user = patternNamed("tempFiles.user");
    const auto claude = patternNamed("tempFiles.claude");
    // The shape is right, but no user temp root is set, so there is nothing to match against.
    EXPECT_FALSE(RegenerablePaths::stillMatches("/private/var/folders/ab/xyz/T/x", user, roots()));

    const auto claudeRoot = dir.makeDir("claude-501");
    dir.makeDir("claude-501/session");
    // The third member is the root for the claude pattern; the second, for the user temp pattern,
    // stays empty.
    const RegenerableRoots withClaude{dir / "home", std::nullopt, claudeRoot};
    EXPECT_TRUE(RegenerablePaths::stillMatches(claudeRoot / "session", claude, withClaude));
    // One level below the root matches, two do not.
    EXPECT_FALSE(RegenerablePaths::stillMatches(claudeRoot / "session/inner", claude, withClaude));
    // A root serves its own pattern: the same path fails for the user pattern, whose root is
    // empty.
    EXPECT_FALSE(RegenerablePaths::stillMatches(claudeRoot / "session", user, withClaude));
    // The root is now spelled through a link to the same folder, and that alone turns the match
    // into a refusal.
    fs::create_directory_symlink(claudeRoot, dir / "claude-link");
    EXPECT_FALSE(RegenerablePaths::stillMatches(dir / "claude-link/session", claude,
                                                {dir / "home", std::nullopt, dir / "claude-link"}));

    // Placed after the checks on real folders, so those have run even where the rest is skipped.
    if (!varFoldersAbsent())
        GTEST_SKIP() << "/var/folders/ab exists on this machine";
    struct Case {
        const char* root;
        const char* url;
        bool matches;
    };
    // Root and path may differ in the leading /private, in either direction. The root itself, an
    // entry two levels down and the sibling xyzT, which merely shares the root's first letters,
    // are refused.
    const std::vector<Case> cases = {
        {"/var/folders/ab/xyz/T", "/private/var/folders/ab/xyz/T/x", true},
        {"/private/var/folders/ab/xyz/T", "/var/folders/ab/xyz/T/x", true},
        {"/var/folders/ab/xyz/T", "/var/folders/ab/xyz/T/x/y", false},
        {"/var/folders/ab/xyz/T", "/var/folders/ab/xyz/T", false},
        {"/var/folders/ab/xyz/T", "/var/folders/ab/xyzT/x", false},
    };
    for (const auto& c : cases) {
        const RegenerableRoots r{dir / "home", fs::path(c.root), std::nullopt};
        EXPECT_EQ(RegenerablePaths::stillMatches(c.url, user, r), c.matches) << c.root << " " << c.url;
    }
}

// Both data folders exist under one home, so the layout given to discover is what decides which of
// them matches.
TEST(RegenerablePaths, ClaudeDesktopCachesMatchUnderThisPlatformsDataFolderOnly)
{
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path macData = home / "Library/Application Support/Claude";
    const fs::path linuxData = home / ".config/Claude";
    fs::create_directories(macData / "Cache");
    fs::create_directories(linuxData / "Cache");

    const auto cache = patternNamed("claudeDesktop.cache");
    const RegenerableRoots onLinux = RegenerableRoots::discover(home, PlatformLayout::forLinux(home));
    const RegenerableRoots onMac = RegenerableRoots::discover(home, PlatformLayout::forMacOS(home));
    EXPECT_TRUE(RegenerablePaths::stillMatches(linuxData / "Cache", cache, onLinux));
    // This folder was not created; a missing last piece still matches by its shape.
    EXPECT_TRUE(RegenerablePaths::stillMatches(linuxData / "Code Cache", patternNamed("claudeDesktop.codeCache"), onLinux));
    EXPECT_FALSE(RegenerablePaths::stillMatches(macData / "Cache", cache, onLinux));
    EXPECT_FALSE(RegenerablePaths::stillMatches(linuxData / "Cache/x", cache, onLinux));
    EXPECT_FALSE(RegenerablePaths::stillMatches(linuxData / "GPUCache", cache, onLinux));
    EXPECT_TRUE(RegenerablePaths::stillMatches(macData / "Cache", cache, onMac));
    EXPECT_FALSE(RegenerablePaths::stillMatches(linuxData / "Cache", cache, onMac));

    // A link on the way from the home folder to the data folder, as every home-rooted row refuses one.
    fs::rename(home / ".config", dir / "config");
    // The same path still reaches the same folders through the link. The roots found before the
    // swap are used again, so the refusal comes from stillMatches and not from discover.
    fs::create_directory_symlink(dir / "config", home / ".config");
    EXPECT_FALSE(RegenerablePaths::stillMatches(linuxData / "Cache", cache, onLinux));
}
