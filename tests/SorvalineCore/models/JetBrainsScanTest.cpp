/*
 * Checks how version folders of JetBrains IDEs and Android Studio are recognised, ranked and
 * turned into scan items. Two table-driven tests pin the building blocks: splitting a folder name
 * into product and version, and comparing versions number by number. The remaining tests lay out
 * cache and log roots in a temporary home and run JetBrainsScan::scan, looking at older-version
 * notes, family roots, locks by process and unreadable roots. Versions are ranked per product
 * across caches and logs together, so a folder in one root can change the text of an item from
 * another.
 */
#include "ModelsFixtures.h"

#include "sources/JetBrainsScan.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// The tail expected on an item whose product also has a 2024.1 folder. It names the newest version
// found, not the item's own.
const QString olderNote2024_1 = "This is an older version. Version 2024.1 keeps its own files.";

} // namespace

TEST(JetBrainsScan, VersionsCompareNumericallyPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        bool aNewer;
    };
    // Pairs are listed in both orders where versions are equal, because false one way alone could
    // also mean older. A missing part counts as 0, so 2024.1.0 equals 2024.1, and leading zeros do
    // not matter. 2024.10 beats 2024.9 since 10 > 9, although as text it would sort first.
    const std::vector<Case> cases = {
        {"2024.1", "2023.3.6", true},
        {"2023.3.6", "2024.1", false},
        {"2024.10", "2024.9", true},
        {"2024.1.0", "2024.1", false},
        {"2024.1", "2024.1.0", false},
        {"2024.1", "2024.01", false},
        {"2024.01", "2024.1", false},
        {"2024.1.1", "2024.1", true},
        // A part too large for a 64-bit number counts as 0.
        {"2024.99999999999999999999", "2024.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JetBrainsScan::isNewer(c.a, c.b), c.aNewer) << c.a << " vs " << c.b;
}

TEST(JetBrainsScan, FolderNamesSplitIntoTheWholeLetterPrefixAndADottedVersion)
{
    // An empty expected value means the name is not a version folder at all. Otherwise the three
    // parts are the full name, the letter prefix and the version.
    struct Case {
        const char* name;
        std::optional<JetBrainsFolder> expected;
    };
    // The whole name must fit: letters, then numbers joined by single dots. A suffix, a trailing
    // dot, a doubled dot, or a missing prefix or version rejects it rather than yielding a
    // shortened version.
    const std::vector<Case> cases = {
        {"IntelliJIdea2024.1", JetBrainsFolder{"IntelliJIdea2024.1", "IntelliJIdea", "2024.1"}},
        {"WebStorm2024.1.2", JetBrainsFolder{"WebStorm2024.1.2", "WebStorm", "2024.1.2"}},
        {"AndroidStudioPreview2024.2", JetBrainsFolder{"AndroidStudioPreview2024.2", "AndroidStudioPreview", "2024.2"}},
        {"IntelliJIdea2024.1-backup", std::nullopt},
        {"WebStorm2024.1.", std::nullopt},
        {"IntelliJIdea", std::nullopt},
        {"Chrome", std::nullopt},
        {"2024.1", std::nullopt},
        {"PyCharm2024..1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JetBrainsScan::splitFolderName(c.name), c.expected) << c.name;
}

TEST(JetBrainsScan, OlderVersionFoldersSayWhichVersionIsNewest)
{
    TempDir home;
    home.makeDir("Library/Caches/JetBrains/IntelliJIdea2023.3.6");
    home.makeDir("Library/Caches/JetBrains/IntelliJIdea2024.1");
    // Starts like a valid folder but does not split, so it must give no item even though it sits
    // in the right root.
    home.makeDir("Library/Caches/JetBrains/IntelliJIdea2024.1-backup");
    home.makeDir("Library/Logs/JetBrains/IntelliJIdea2024.1");
    const ScanResult result = JetBrainsScan::scan(contextFor(home.path()));

    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"editors.jetbrains.caches.IntelliJIdea2023.3.6",
                                                         "editors.jetbrains.caches.IntelliJIdea2024.1",
                                                         "editors.jetbrains.logs.IntelliJIdea2024.1"}));
    const ScanItem& old = itemNamed(result, "editors.jetbrains.caches.IntelliJIdea2023.3.6");
    EXPECT_EQ(old.title, "IntelliJ IDEA 2023.3.6 caches");
    // Caches go to quarantine instead of being deleted as regenerable, because the folder also
    // holds Local History, which no rebuild brings back.
    EXPECT_EQ(old.action, ActionKind::quarantine());
    EXPECT_EQ(old.explanation.what, "Temporary files that IntelliJ IDEA keeps to load faster.");
    EXPECT_EQ(old.explanation.ifRemoved,
              "IntelliJ IDEA rebuilds its indexes the next time it opens a project. This folder also keeps its Local "
              "History of your changes, which does not come back. " + olderNote2024_1);
    EXPECT_EQ(old.explanation.howToRegain, std::nullopt);

    const ScanItem& current = itemNamed(result, "editors.jetbrains.caches.IntelliJIdea2024.1");
    // The newest version of a product must not carry the note, or the user would be told that the
    // version in use is outdated.
    EXPECT_FALSE(current.explanation.ifRemoved.contains("older version"));
    const ScanItem& logs = itemNamed(result, "editors.jetbrains.logs.IntelliJIdea2024.1");
    EXPECT_EQ(logs.title, "IntelliJ IDEA 2024.1 logs");
    EXPECT_EQ(logs.explanation.ifRemoved, "The editor starts new log files the next time it runs.");
    // The item id ends in the folder name but the pattern id does not: one logs pattern serves the
    // different versions.
    EXPECT_EQ(logs.action, ActionKind::removeRegenerable("editors.jetbrains.logs"));
    for (const ScanItem& item : result.items) {
        EXPECT_EQ(item.source, SourceID::editors);
        EXPECT_EQ(item.safety, SafetyLevel::green);
    }
    EXPECT_EQ(result.errors, std::vector<QString>{});
}

TEST(JetBrainsScan, CachesAndLogsOfOneProductCountTogetherButProductsStayApart)
{
    TempDir home;
    home.makeDir("Library/Caches/JetBrains/WebStorm2024.1");
    // There is no 2024.2 cache folder. This log folder alone has to make the 2024.1 caches count
    // as older.
    home.makeDir("Library/Logs/JetBrains/WebStorm2024.2");
    home.makeDir("Library/Caches/JetBrains/IdeaIC2024.1");
    // IdeaIC2024.1 has a higher version but is a different product, so IntelliJIdea2023.1 remains
    // the newest of its own kind and gets no note.
    home.makeDir("Library/Caches/JetBrains/IntelliJIdea2023.1");
    const ScanResult result = JetBrainsScan::scan(contextFor(home.path()));

    EXPECT_TRUE(itemNamed(result, "editors.jetbrains.caches.WebStorm2024.1")
                    .explanation.ifRemoved.endsWith("This is an older version. Version 2024.2 keeps its own files."));
    for (const char* id : {"editors.jetbrains.logs.WebStorm2024.2", "editors.jetbrains.caches.IdeaIC2024.1",
                           "editors.jetbrains.caches.IntelliJIdea2023.1"})
        EXPECT_FALSE(itemNamed(result, id).explanation.ifRemoved.contains("older version")) << id;
}

TEST(JetBrainsScan, FoldersCountOnlyUnderTheirFamilysRootsAndInTheirShape)
{
    TempDir home;
    home.makeDir("Library/Caches/JetBrains/AndroidStudio2024.1"); // wrong family here
    home.makeDir("Library/Caches/Google/AndroidStudio2024.1");
    home.makeDir("Library/Caches/Google/AndroidStudioPreview2024.2");
    home.makeDir("Library/Caches/Google/GoLand2024.1");          // wrong family here
    home.makeDir("Library/Caches/Google/Chrome");
    // A regular file with a perfectly valid folder name: the entry type is checked as well as the
    // name.
    home.writeFile("Library/Caches/JetBrains/PyCharm2024.1", "a file");
    home.makeDir("Library/Caches/JetBrains/.PyCharm2024.1");
    home.makeDir("Library/Caches/JetBrains/PyCharm");
    home.makeDir("Library/Caches/JetBrains/WebStorm2024.1.");
    home.makeDir("Library/Caches/JetBrains/Pycharm2024.1");      // case matters
    const ScanResult result = JetBrainsScan::scan(contextFor(home.path()));

    // Two of the nine entries survive. The others fail on family, type, a leading dot, shape or
    // letter case.
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"editors.androidStudio.caches.AndroidStudio2024.1",
                                                         "editors.androidStudio.caches.AndroidStudioPreview2024.2"}));
    EXPECT_EQ(itemNamed(result, "editors.androidStudio.caches.AndroidStudio2024.1").action, ActionKind::quarantine());
    EXPECT_EQ(itemNamed(result, "editors.androidStudio.caches.AndroidStudioPreview2024.2").title,
              "Android Studio Preview 2024.2 caches");
    // Skipped entries are not read failures, so the result still counts as complete.
    EXPECT_FALSE(result.partial);
}

TEST(JetBrainsScan, ARunningEditionLocksBothEditionsThatShareItsProcess)
{
    TempDir home;
    home.makeDir("Library/Caches/JetBrains/IntelliJIdea2024.1");
    home.makeDir("Library/Caches/JetBrains/IdeaIC2024.1");
    home.makeDir("Library/Caches/JetBrains/GoLand2024.1");
    // Both editions run a binary called "idea", so the path cannot tell which one is open. Both
    // get locked, each with its own name in the reason, while GoLand stays free.
    const auto processes = running({"/Applications/IntelliJ IDEA CE.app/Contents/MacOS/idea"});
    const ScanResult result = JetBrainsScan::scan(contextFor(home.path(), processes));

    EXPECT_EQ(itemNamed(result, "editors.jetbrains.caches.IntelliJIdea2024.1").lockReason,
              "IntelliJ IDEA is running. Close it to clean this up.");
    EXPECT_EQ(itemNamed(result, "editors.jetbrains.caches.IdeaIC2024.1").lockReason,
              "IntelliJ IDEA Community is running. Close it to clean this up.");
    EXPECT_EQ(itemNamed(result, "editors.jetbrains.caches.GoLand2024.1").lockReason, std::nullopt);

    // The same home scanned again without a usable process table: now even GoLand, which was free
    // a moment ago, must be locked.
    const ScanResult unknown = JetBrainsScan::scan(contextFor(home.path(), processTableUnknown()));
    EXPECT_EQ(itemNamed(unknown, "editors.jetbrains.caches.GoLand2024.1").lockReason,
              "Could not check whether GoLand is running. Locked until the next scan.");
}

TEST(JetBrainsScan, UnlistableRootsAddOneErrorAndKeepTheOthersItems)
{
    TempDir home;
    home.makeDir("Library/Caches/JetBrains/GoLand2024.1");
    home.makeDir("Library/Logs/JetBrains");
    home.makeDir("Library/Caches/Google");
    home.makeDir("Library/Logs/Google/AndroidStudio2024.1");
    FaultPlan plan;
    // Two roots fail, one with the plan's default error and one with EIO. Either kind is treated
    // as a root that could not be listed.
    plan.refuse(home / "Library/Logs/JetBrains");
    plan.refuse(home / "Library/Caches/Google", EIO);
    const auto scope = plan.install();

    const ScanResult result = JetBrainsScan::scan(contextFor(home.path()));
    // One root of each family still works, and its items must survive the failure of its sibling.
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"editors.androidStudio.logs.AndroidStudio2024.1",
                                                         "editors.jetbrains.caches.GoLand2024.1"}));
    EXPECT_TRUE(result.partial);
    // Two failed roots still give a single message, so the user does not see the same sentence
    // repeated.
    EXPECT_EQ(result.errors, std::vector<QString>{"Some folders could not be read."});
}
