/*
 * Checks what AppActivity reports about a running app: whether it runs, its process ids, its open
 * paths and working directories, and the text that locks an item. The answers build on each other,
 * since ids are found from process fragments and paths are then asked per id. Each answer is known
 * or unknown, and an unknown one locks the item instead of passing as false. A
 * FakeProcessInspector supplies the answers and counts the questions, which shows that results are
 * kept between reads.
 */
#include "system/AppActivity.h"
#include "texts/Copy.h"

#include "FakeProcessInspector.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sorvaline;
using test::FakeProcessInspector;
using Question = FakeProcessInspector::Question;
using Paths = std::vector<std::filesystem::path>;
using Pids = std::vector<std::int32_t>;

namespace {

// Two fragments and one bundle id, so the tests can give each fragment its own answer and let the
// bundle id settle what the fragments leave open.
const AgentApp cursor{QStringLiteral("Cursor"),
                      {QStringLiteral("/Cursor.app/Contents/MacOS/"), QStringLiteral("/Cursor Helper")},
                      {QStringLiteral("com.todesktop.cursor")}};

// The texts are spelled out here, so a change in wording or in how the name is filled in makes
// these tests fail.
const QString runningText = QStringLiteral("Cursor is running. Close it to clean this up.");
const QString unknownText = QStringLiteral("Could not check whether Cursor is running. Locked until the next scan.");

} // namespace

TEST(AppActivity, AnAppWithNothingToLookForIsKnownNotToRun)
{
    auto processes = std::make_shared<FakeProcessInspector>();
    AppActivity activity(AgentApp{QStringLiteral("Nothing"), {}, {}}, processes);
    EXPECT_EQ(activity.isRunning(), ProcessQuery<bool>::known(false));
    EXPECT_EQ(activity.pids(), ProcessQuery<Pids>::known({}));
    EXPECT_EQ(activity.openPaths(), ProcessQuery<Paths>::known({}));
    EXPECT_EQ(activity.workingDirectories(), ProcessQuery<Paths>::known({}));
    EXPECT_EQ(activity.runningLockReason(), std::nullopt);
    // With neither fragments nor bundle ids, the answer is reached without asking for the list of
    // running apps.
    EXPECT_EQ(processes->count(Question::runningApps), 0);
}

TEST(AppActivity, RunningStateWeighsTrueOverUnknownAndBundleIdsOverBoth)
{
    struct Case {
        const char* name;
        ProcessQuery<bool> first;
        ProcessQuery<bool> second;
        std::optional<QString> runningBundle;
        ProcessQuery<bool> expected;
        std::optional<QString> reason;
    };
    // One true outweighs an unknown, whether it comes from a fragment or from a running bundle id.
    // An unknown is final only when no bundle id matches, and a foreign bundle id does not turn it
    // into false. A plain false gives no lock reason.
    const Case cases[] = {
        {"one fragment true, other unknown", ProcessQuery<bool>::unknown(), ProcessQuery<bool>::known(true), std::nullopt,
         ProcessQuery<bool>::known(true), runningText},
        {"unknown, bundle running", ProcessQuery<bool>::known(false), ProcessQuery<bool>::unknown(),
         QStringLiteral("com.todesktop.cursor"), ProcessQuery<bool>::known(true), runningText},
        {"unknown, other bundle", ProcessQuery<bool>::known(false), ProcessQuery<bool>::unknown(),
         QStringLiteral("com.other"), ProcessQuery<bool>::unknown(), unknownText},
        {"all false", ProcessQuery<bool>::known(false), ProcessQuery<bool>::known(false), QStringLiteral("com.other"),
         ProcessQuery<bool>::known(false), std::nullopt},
    };
    for (const auto& c : cases) {
        auto processes = std::make_shared<FakeProcessInspector>();
        processes->setProcessPathsAnswer(cursor.processFragments[0], c.first);
        processes->setProcessPathsAnswer(cursor.processFragments[1], c.second);
        if (c.runningBundle)
            processes->setRunningApps({{c.runningBundle, QStringLiteral("App"), 5}});
        AppActivity activity(cursor, processes);
        EXPECT_EQ(activity.isRunning(), c.expected) << c.name;
        EXPECT_EQ(activity.runningLockReason(), c.reason) << c.name;
        // Every fragment is asked once, and nothing again on a second read.
        EXPECT_EQ(activity.runningLockReason(), c.reason) << c.name;
        EXPECT_EQ(processes->count(Question::processPaths), 2) << c.name;
        // Zero is allowed as well as one, because a fragment that is already true can settle the
        // answer without the app list.
        EXPECT_LE(processes->count(Question::runningApps), 1) << c.name;
    }
}

TEST(AppActivity, PidsJoinEveryFragmentSortedWithoutDuplicates)
{
    auto processes = std::make_shared<FakeProcessInspector>();
    // Process 12 matches both fragments and must be listed once. Process 7 matches the helper
    // fragment alone, since its path goes through Frameworks, 30 matches the first alone, and 99
    // matches neither. The ids come out as 7, 12, 30 despite the order of the table.
    processes->setProcessTable({{30, QStringLiteral("/Applications/Cursor.app/Contents/MacOS/Cursor")},
                                {7, QStringLiteral("/Applications/Cursor.app/Contents/Frameworks/Cursor Helper.app/Contents/MacOS/Cursor Helper")},
                                {12, QStringLiteral("/Applications/Cursor.app/Contents/MacOS/Cursor Helper")},
                                {99, QStringLiteral("/usr/bin/other")}});
    AppActivity activity(cursor, processes);
    EXPECT_EQ(activity.pids(), ProcessQuery<Pids>::known({7, 12, 30}));
}

TEST(AppActivity, UnknownProcessIdsMakeEverythingAfterThemUnknown)
{
    auto processes = std::make_shared<FakeProcessInspector>();
    // A single fragment without an answer is enough: the ids found through the other one would be
    // an incomplete list, and an open file could be missed.
    processes->setProcessesAnswer(cursor.processFragments[1], ProcessQuery<Pids>::unknown());
    AppActivity activity(cursor, processes);
    EXPECT_EQ(activity.pids(), ProcessQuery<Pids>::unknown());
    EXPECT_EQ(activity.openPaths(), ProcessQuery<Paths>::unknown());
    EXPECT_EQ(activity.workingDirectories(), ProcessQuery<Paths>::unknown());
    EXPECT_EQ(activity.openFilesLockReason({"/anything"}, QStringLiteral("in use")), unknownText);
    // Even an empty list of items gets the lock reason, so the unknown state is looked at before
    // the paths are compared.
    EXPECT_EQ(activity.openFilesLockReason({}, QStringLiteral("in use")), unknownText);
    // Five reads cost one question per fragment, so the unknown result is kept too. Without ids
    // there is no process to ask for open paths.
    EXPECT_EQ(processes->count(Question::processes), 2);
    EXPECT_EQ(processes->count(Question::openPaths), 0);
}

TEST(AppActivity, OpenPathsAreResolvedAndCheckedAgainstTheItem)
{
    test::TempDir dir;
    // The temporary folder may itself lie behind a symbolic link, so the expected paths start from
    // its canonical form.
    const auto cache = std::filesystem::canonical(dir.makeDir("real/Cache"));
    std::filesystem::create_symlink(dir / "real", dir / "linked");
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{3, QStringLiteral("/Cursor.app/Contents/MacOS/Cursor")},
                                {4, QStringLiteral("/Cursor Helper")}});
    processes->setOpenPaths(3, ProcessQuery<Paths>::known({dir / "linked/Cache/data.db", "/dev/null"}));
    // This file does not exist, as when a process holds a deleted file open. Its path must still
    // resolve through the part that does exist.
    processes->setOpenPaths(4, ProcessQuery<Paths>::known({dir / "real/Cache/gone-file"}));
    AppActivity activity(cursor, processes);

    EXPECT_EQ(activity.openPaths(),
              ProcessQuery<Paths>::known({cache / "data.db", "/dev/null", cache / "gone-file"}));
    // The item is named through the link while the open paths are resolved, so the item has to be
    // resolved too before they can match.
    EXPECT_EQ(activity.openFilesLockReason({dir / "linked/Cache"}, QStringLiteral("in use")), QStringLiteral("in use"));
    // "Cach" is a prefix of "Cache" as text but names another folder, so nothing is locked.
    EXPECT_EQ(activity.openFilesLockReason({dir / "real/Cach"}, QStringLiteral("in use")), std::nullopt);
    EXPECT_EQ(processes->count(Question::processes), 2);
    // One question for each of the two processes covers the read above and both lock checks.
    EXPECT_EQ(processes->count(Question::openPaths), 2);

    auto failing = std::make_shared<FakeProcessInspector>();
    failing->setProcessTable({{3, QStringLiteral("/Cursor.app/Contents/MacOS/Cursor")}});
    failing->setOpenPaths(3, ProcessQuery<Paths>::unknown());
    AppActivity unsure(cursor, failing);
    // Open paths that cannot be read give the unknown text and not the "in use" text passed in,
    // because use was not proven.
    EXPECT_EQ(unsure.openFilesLockReason({cache}, QStringLiteral("in use")), unknownText);
}

TEST(AppActivity, WorkingDirectoriesGiveEveryEquivalentForm)
{
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{3, QStringLiteral("/Cursor.app/Contents/MacOS/Cursor")},
                                {4, QStringLiteral("/Cursor Helper")},
                                {5, QStringLiteral("/Cursor Helper")}});
    processes->setWorkingDirectory(3, ProcessQuery<std::optional<std::filesystem::path>>::known(std::filesystem::path("/tmp")));
    processes->setWorkingDirectory(5, ProcessQuery<std::optional<std::filesystem::path>>::known(std::filesystem::path("/home")));
    AppActivity activity(cursor, processes);
    // Process 4 has no directory set and adds nothing. For /tmp both the private and the short
    // form are listed, so a comparison works with either, while /home has one form.
    EXPECT_EQ(activity.workingDirectories(), ProcessQuery<Paths>::known({"/private/tmp", "/tmp", "/home"}));

    processes->setWorkingDirectory(4, ProcessQuery<std::optional<std::filesystem::path>>::unknown());
    // A fresh AppActivity puts its questions to the changed fake. One process with an unknown
    // directory then makes the whole answer unknown, although 3 and 5 still have theirs.
    AppActivity unsure(cursor, processes);
    EXPECT_EQ(unsure.workingDirectories(), ProcessQuery<Paths>::unknown());
}

TEST(AppActivity, ContainsOpenPathComparesWholeComponents)
{
    // The first list holds the folders and the second the open paths. A match is the same path or
    // one below it, and one matching pair is enough; an empty list on either side gives no match.
    EXPECT_FALSE(containsOpenPath({"/a/b"}, {"/a/bc"}));
    EXPECT_TRUE(containsOpenPath({"/a/b"}, {"/a/b/c"}));
    EXPECT_TRUE(containsOpenPath({"/x", "/a/b"}, {"/a/b"}));
    EXPECT_FALSE(containsOpenPath({}, {"/a/b"}));
    EXPECT_FALSE(containsOpenPath({"/a/b"}, {}));
}

TEST(AppActivity, EquivalentPathsAddThePrivateFormSortedAndUnique)
{
    test::TempDir dir;
    std::filesystem::create_symlink("/var", dir / "var-link");
    Paths viaLink{"/private/var", dir / "var-link", "/var"};
    // Where the link falls in the order depends on the temporary folder's name, so the expected
    // list is sorted at run time. It is sorted by native string because path's own comparison goes
    // component by component and can order differently.
    std::ranges::sort(viaLink, {}, [](const std::filesystem::path& p) { return p.native(); });
    EXPECT_EQ(equivalentPaths(dir / "var-link"), viaLink);
    EXPECT_EQ(equivalentPaths("/etc"), (Paths{"/etc", "/private/etc"}));
    // The short name has to end at a component boundary, so /tmpdata gets no private form.
    EXPECT_EQ(equivalentPaths("/tmpdata/x"), (Paths{"/tmpdata/x"}));
    // The path need not exist for its private form to be added.
    EXPECT_EQ(equivalentPaths("/tmp/sorvaline-missing/x"), (Paths{"/private/tmp/sorvaline-missing/x", "/tmp/sorvaline-missing/x"}));
}
