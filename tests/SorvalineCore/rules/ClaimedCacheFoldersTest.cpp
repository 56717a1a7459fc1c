/*
 * Pins down which cache and log folders count as claimed by specific rules, in the three forms
 * callers get: relative paths, lower-cased folder names and full paths under a home. The lists are
 * derived from a pattern table, so a change to that table shows up here as a changed expectation.
 */
#include "rules/ClaimedCacheFolders.h"

#include <gtest/gtest.h>

using namespace sorvaline;
namespace fs = std::filesystem;

TEST(ClaimedCacheFolders, DerivedFromThePatternsPlusTheTwoFixedFolders)
{
    // Sorted by character code, so capitals come before small letters: "Yarn" stands ahead of
    // "com.apple.Safari".
    const QStringList expected = {
        "Library/Caches/BraveSoftware/Brave-Browser", "Library/Caches/CocoaPods", "Library/Caches/Firefox/Profiles",
        "Library/Caches/Google", "Library/Caches/Google/Chrome", "Library/Caches/Homebrew", "Library/Caches/JetBrains",
        "Library/Caches/Microsoft Edge", "Library/Caches/Yarn", "Library/Caches/com.apple.Safari",
        "Library/Caches/com.operasoftware.Opera", "Library/Caches/com.todesktop.230313mzl4w4u92",
        "Library/Caches/company.thebrowser.Browser", "Library/Caches/go-build", "Library/Caches/org.swift.swiftpm",
        "Library/Caches/pip"};
    EXPECT_EQ(claimedCacheFolderPaths(), expected);

    // Each name is the first folder below Library/Caches in lower case, so "Firefox/Profiles"
    // gives "firefox". The sixteen paths give fifteen names because Google and Google/Chrome share
    // one.
    const QSet<QString> names = {
        "bravesoftware", "cocoapods", "com.apple.safari", "com.operasoftware.opera", "com.todesktop.230313mzl4w4u92",
        "company.thebrowser.browser", "firefox", "go-build", "google", "homebrew", "jetbrains", "microsoft edge",
        "org.swift.swiftpm", "pip", "yarn"};
    EXPECT_EQ(claimedCacheFolderNameSet(), names);

    const auto urls = claimedCacheFolderURLs("/Users/a");
    // Stops the test on a wrong size, since front() on an empty list would be undefined.
    ASSERT_EQ(urls.size(), std::size_t(expected.size()));
    EXPECT_EQ(urls.front(), fs::path("/Users/a/Library/Caches/BraveSoftware/Brave-Browser"));
}

TEST(ClaimedCacheFolders, NamesKeepTableOrderAndURLsAreSorted)
{
    // The same two folders come back in table order as names, JetBrains first, but sorted as full
    // paths, Google first.
    EXPECT_EQ(claimedFolderNames("Library/Logs/", "logs."),
              (QStringList{"Library/Logs/JetBrains", "Library/Logs/Google"}));
    EXPECT_EQ(claimedFolderURLs("/Users/a", "Library/Logs/", "logs."),
              (std::vector<fs::path>{"/Users/a/Library/Logs/Google", "/Users/a/Library/Logs/JetBrains"}));

    const QStringList caches = claimedFolderNames("Library/Caches/", "appCaches.");
    EXPECT_TRUE(caches.contains("Library/Caches/Firefox/Profiles"));
    EXPECT_FALSE(caches.contains("Library/Caches"));
    EXPECT_FALSE(caches.contains("Library/Caches/Google")); // claimed only through the fixed list

    // Without the identifier filter the general pattern claims its own folder.
    EXPECT_TRUE(claimedFolderNames("Library/Caches/", "nothing.").contains("Library/Caches"));
}

TEST(ClaimedCacheFolders, AppleCacheFolderNamesIgnoreCase)
{
    struct Case {
        const char* name;
        bool apple;
    };
    // Plain names must match whole, so "cloudkit2" fails, while the "com.apple." prefix needs its
    // final dot, so "com.applesauce" fails.
    const std::vector<Case> cases = {
        {"CloudKit", true}, {"GeoServices", true}, {"FamilyCircleD", true}, {"com.apple.Safari", true},
        {"COM.APPLE.x", true}, {"com.applesauce", false}, {"cloudkit2", false}, {"Homebrew", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAppleCacheFolderName(c.name), c.apple) << c.name;
    // The set holds lower-case names only, so a caller has to lower-case a folder's name before
    // looking it up.
    for (const char* name : {"Homebrew", "homebrew", "HOMEBREW"})
        EXPECT_TRUE(claimedCacheFolderNameSet().contains(QString::fromLatin1(name).toLower())) << name;
}
