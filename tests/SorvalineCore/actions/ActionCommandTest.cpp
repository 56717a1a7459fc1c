#include "actions/ActionCommand.h"
#include "actions/ActionExecutor.h"
#include "actions/ActionOutcome.h"
#include "actions/RequireUnchangedPaths.h"
#include "texts/CopyActions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

const QString uuid = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;
const QString image = u"abcdef012345"_s;
const std::vector<std::filesystem::path> candidates{"/usr/local/bin/docker", "/opt/homebrew/bin/docker"};
const QString docker = u"/usr/local/bin/docker"_s;

struct ParseCase {
    const char* name;
    QStringList arguments;
    std::optional<ActionCommand> expected;
};

TEST(ActionCommandParse, AcceptsExactlyTheKnownShapes)
{
    using C = ActionCommand;
    const ParseCase cases[] = {
        {"snapshot", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-030405"_s},
         C{C::DeleteSnapshot{{u"com.apple.TimeMachine.2025-01-02-030405.local"_s, std::nullopt}}}},
        {"snapshot with absolute tmutil", {u"/usr/bin/tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-030405"_s}, {}},
        {"snapshot date of 16", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-03040"_s}, {}},
        {"snapshot date of 18", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-0304050"_s}, {}},
        {"snapshot date with a letter", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-03040a"_s}, {}},
        {"snapshot date with underscore", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025_01-02-030405"_s}, {}},
        {"snapshot extra argument", {u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-030405"_s, u"x"_s}, {}},
        {"snapshot other verb", {u"tmutil"_s, u"delete"_s, u"2025-01-02-030405"_s}, {}},
        {"snapshot verb in capitals", {u"tmutil"_s, u"DeleteLocalSnapshots"_s, u"2025-01-02-030405"_s}, {}},
        {"erase", {u"xcrun"_s, u"simctl"_s, u"erase"_s, uuid}, C{C::Simctl{{u"simctl"_s, u"erase"_s, uuid}}}},
        {"erase lower-case uuid", {u"xcrun"_s, u"simctl"_s, u"erase"_s, uuid.toLower()},
         C{C::Simctl{{u"simctl"_s, u"erase"_s, uuid.toLower()}}}},
        {"runtime delete", {u"xcrun"_s, u"simctl"_s, u"runtime"_s, u"delete"_s, uuid},
         C{C::Simctl{{u"simctl"_s, u"runtime"_s, u"delete"_s, uuid}}}},
        {"erase all", {u"xcrun"_s, u"simctl"_s, u"erase"_s, u"all"_s}, {}},
        {"erase uuid and more", {u"xcrun"_s, u"simctl"_s, u"erase"_s, uuid, u"x"_s}, {}},
        {"uuid alone", {u"xcrun"_s, uuid}, {}},
        {"xcrun alone", {u"xcrun"_s}, {}},
        {"delete without runtime", {u"xcrun"_s, u"simctl"_s, u"delete"_s, uuid}, {}},
        {"braced uuid", {u"xcrun"_s, u"simctl"_s, u"erase"_s, u"{"_s + uuid + u"}"_s}, {}},
        {"absolute xcrun", {u"/usr/bin/xcrun"_s, u"simctl"_s, u"erase"_s, uuid}, {}},
        {"worktree remove", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"remove"_s, u"/p"_s},
         C{C::RemoveWorktree{u"/r"_s, u"/p"_s}}},
        {"worktree remove same path", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"remove"_s, u"/r"_s}, {}},
        {"worktree remove relative", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"remove"_s, u"p"_s}, {}},
        {"worktree remove force", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"remove"_s, u"--force"_s, u"/p"_s}, {}},
        {"worktree prune", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"prune"_s}, C{C::PruneWorktrees{u"/r"_s}}},
        {"worktree prune relative", {u"git"_s, u"-C"_s, u"r"_s, u"worktree"_s, u"prune"_s}, {}},
        {"worktree list", {u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"list"_s}, {}},
        {"git status", {u"git"_s, u"status"_s}, {}},
        {"docker image", {docker, u"image"_s, u"rm"_s, image}, C{C::Docker{docker, {u"image"_s, u"rm"_s, image}}}},
        {"docker volume", {docker, u"volume"_s, u"rm"_s, u"v_1"_s}, C{C::Docker{docker, {u"volume"_s, u"rm"_s, u"v_1"_s}}}},
        {"docker builder prune", {u"/opt/homebrew/bin/docker"_s, u"builder"_s, u"prune"_s, u"--all"_s, u"--force"_s},
         C{C::Docker{u"/opt/homebrew/bin/docker"_s, {u"builder"_s, u"prune"_s, u"--all"_s, u"--force"_s}}}},
        {"bare docker", {u"docker"_s, u"volume"_s, u"rm"_s, u"v"_s}, {}},
        {"docker builder prune without force", {docker, u"builder"_s, u"prune"_s, u"--all"_s}, {}},
        {"docker image option", {docker, u"image"_s, u"rm"_s, u"-f"_s}, {}},
        {"docker image by name", {docker, u"image"_s, u"rm"_s, u"nginx:latest"_s}, {}},
        {"docker image by its tags", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"registry.local:5000/team/sorv-app:latest"_s},
         C{C::Docker{docker, {u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"registry.local:5000/team/sorv-app:latest"_s}}}},
        {"docker image by tags and id", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, image}, {}},
        {"docker image by an id read as a tag", {docker, u"image"_s, u"rm"_s, u"sha256:"_s + image, u"alpine:3.19"_s}, {}},
        {"docker image by one tag twice", {docker, u"image"_s, u"rm"_s, u"alpine:3.19"_s, u"alpine:3.19"_s}, {}},
        {"docker image by one tag in two spellings",
         {docker, u"image"_s, u"rm"_s, u"alpine:3.19"_s, u"docker.io/library/alpine:3.19"_s}, {}},
        {"docker image by one tag alone", {docker, u"image"_s, u"rm"_s, u"alpine:3.19"_s}, {}},
        {"docker image by tags at an IPv6 registry", {docker, u"image"_s, u"rm"_s, u"[::1]:5000/team/app:1"_s, u"[::1]:5000/team/app:2"_s},
         C{C::Docker{docker, {u"image"_s, u"rm"_s, u"[::1]:5000/team/app:1"_s, u"[::1]:5000/team/app:2"_s}}}},
        {"docker image by tags and option", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"--force"_s}, {}},
        {"docker image by an option as tag", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"-f:x"_s}, {}},
        {"docker image by an untagged name", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"sorv-app"_s}, {}},
        {"docker image by an upper-case name", {docker, u"image"_s, u"rm"_s, u"sorv-app:1"_s, u"Sorv-App:1"_s}, {}},
        {"docker two volumes", {docker, u"volume"_s, u"rm"_s, u"v_1"_s, u"v_2"_s}, {}},
        {"docker volume option", {docker, u"volume"_s, u"rm"_s, u"--force"_s}, {}},
        {"docker volume name as image", {docker, u"image"_s, u"rm"_s, u"v_1"_s}, {}},
        {"docker four arguments", {docker, u"image"_s, u"rm"_s, u"-f"_s, image}, {}},
        {"docker container", {docker, u"container"_s, u"rm"_s, image}, {}},
        {"docker alone", {docker}, {}},
        {"docker with trailing slash", {docker + u"/"_s, u"image"_s, u"rm"_s, image}, {}},
        {"empty", {}, {}},
        {"other program", {u"rm"_s, u"-rf"_s, u"/"_s}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionCommand::parse(c.arguments, candidates), c.expected) << c.name;
}

TEST(ActionCommandParse, GitPathsCompareAsFoldersNotText)
{
    using C = ActionCommand;
    const auto remove = [](const QString& repo, const QString& path) {
        return ActionCommand::parse({u"git"_s, u"-C"_s, repo, u"worktree"_s, u"remove"_s, path}, candidates);
    };
    const auto prune = [](const QString& repo) {
        return ActionCommand::parse({u"git"_s, u"-C"_s, repo, u"worktree"_s, u"prune"_s}, candidates);
    };
    const QString nul(QChar(u'\0'));
    const struct {
        const char* name;
        QString repo;
        QString path;
        bool accepted;
    } removals[] = {
        {"worktree beside the repository", u"/src/app"_s, u"/src/app-wt"_s, true},
        {"worktree inside the repository", u"/src/app"_s, u"/src/app/.worktrees/x"_s, true},
        {"repository with a dot", u"/src/app"_s, u"/src/app/."_s, false},
        {"repository with a trailing slash", u"/src/app"_s, u"/src/app/"_s, false},
        {"repository with a doubled slash", u"/src/app"_s, u"/src//app"_s, false},
        {"repository by a way back", u"/src/app"_s, u"/src/x/../app"_s, false},
        {"the root", u"/src/app"_s, u"/"_s, false},
        {"a folder holding the repository", u"/src/app"_s, u"/src"_s, false},
        {"worktree leaving by a way back", u"/src/app"_s, u"/src/app/wt/../../.."_s, false},
        {"dot in the repository", u"/src/app/."_s, u"/src/wt"_s, false},
        {"way back in the repository", u"/src/app/.."_s, u"/src/wt"_s, false},
        {"NUL in the worktree", u"/src/app"_s, u"/src/wt"_s + nul + u"x"_s, false},
        {"NUL in the repository", u"/src/app"_s + nul, u"/src/wt"_s, false},
    };
    for (const auto& c : removals)
        EXPECT_EQ(remove(c.repo, c.path),
                  c.accepted ? std::optional(C{C::RemoveWorktree{c.repo, c.path}}) : std::nullopt)
            << c.name;

    EXPECT_EQ(prune(u"/src/app"_s), C{C::PruneWorktrees{u"/src/app"_s}});
    for (const QString& repo : {u"/src/app/."_s, u"/src/app/.."_s, u"/src/app"_s + nul + u"/x"_s})
        EXPECT_EQ(prune(repo), std::nullopt) << repo.toStdString();
}

ScanItem item(ActionKind action)
{
    ScanItem scanItem;
    scanItem.id = u"test.item"_s;
    scanItem.action = std::move(action);
    scanItem.urls = {"/nowhere/at/all"};
    return scanItem;
}

ActionError locked(const QString& reason) { return ActionError::locked(reason); }

TEST(ActionPlanning, PlansEachActionKind)
{
    const auto plan = [](const ActionKind& kind) { return ActionExecutor::plan(kind, candidates); };
    EXPECT_EQ(plan(ActionKind::command({})).error(), locked(Copy::noActionForItem()));
    EXPECT_EQ(plan(ActionKind::command({u"rm"_s})).error(), locked(Copy::commandNotRun()));
    EXPECT_EQ(*plan(ActionKind::command({u"git"_s, u"-C"_s, u"/r"_s, u"worktree"_s, u"prune"_s})),
              ActionPlan{ActionPlan::Command{ActionCommand{ActionCommand::PruneWorktrees{u"/r"_s}}}});
    EXPECT_EQ(plan(ActionKind::removeRegenerable(u"no.such.pattern"_s)).error(), locked(Copy::noActionForItem()));
    const auto regenerable = plan(ActionKind::removeRegenerable(u"xcode.moduleCache"_s));
    ASSERT_TRUE(regenerable);
    ASSERT_TRUE(regenerable->is<ActionPlan::RemoveRegenerable>());
    EXPECT_EQ(regenerable->get<ActionPlan::RemoveRegenerable>()->pattern.id, u"xcode.moduleCache"_s);
    EXPECT_EQ(*plan(ActionKind::quarantine()), ActionPlan{ActionPlan::Quarantine{}});
    EXPECT_EQ(*plan(ActionKind::archive()), ActionPlan{ActionPlan::Archive{}});
    EXPECT_EQ(plan(ActionKind::directDelete()).error(), locked(Copy::noActionForItem()));
    EXPECT_EQ(plan(ActionKind::showOnly()).error(), locked(Copy::shownForInformation()));
    EXPECT_TRUE(Copy::noActionForItem().startsWith(u"Sorvaline has no action"_s));
}

TEST(ActionPlanning, DeletionLogKindFollowsThePlan)
{
    EXPECT_EQ(ActionPlan{ActionPlan::Command{}}.deletionLogKind(), u"command"_s);
    EXPECT_EQ(ActionPlan{ActionPlan::RemoveRegenerable{}}.deletionLogKind(), u"direct"_s);
    EXPECT_EQ(ActionPlan{ActionPlan::Quarantine{}}.deletionLogKind(), u"quarantine"_s);
    EXPECT_EQ(ActionPlan{ActionPlan::Archive{}}.deletionLogKind(), u"archive"_s);
}

TEST(ActionPlanning, RefusalChecksRunInOrder)
{
    const auto check = [](const ScanItem& i, bool confirmed, const QSet<QString>& running = {}) {
        return ActionExecutor::check(i, confirmed, running, candidates);
    };
    ScanItem lockedItem = item(ActionKind::quarantine());
    lockedItem.safety = SafetyLevel::locked;
    EXPECT_EQ(check(lockedItem, true).error(), locked(Copy::itemLockedNothingChanged()));
    lockedItem.lockReason = u"Held."_s;
    EXPECT_EQ(check(lockedItem, true).error(), locked(u"Held."_s));

    ScanItem reasoned = item(ActionKind::quarantine());
    reasoned.safety = SafetyLevel::yellow;
    reasoned.lockReason = u"Busy."_s;
    EXPECT_EQ(check(reasoned, true).error(), locked(u"Busy."_s));

    ScanItem refusedCommand = item(ActionKind::command({u"rm"_s}));
    refusedCommand.irreversible = true;
    EXPECT_EQ(check(refusedCommand, false).error(), locked(Copy::commandNotRun()));

    ScanItem running = item(ActionKind::quarantine());
    running.irreversible = true;
    EXPECT_EQ(check(running, false, {u"test.item"_s}).error(), locked(Copy::actionItemAlreadyRunning()));
    running.alternativeGroup = u"group"_s;
    EXPECT_EQ(check(running, false, {u"test.item"_s}).error(), ActionError::irreversibleNotConfirmed());
    EXPECT_EQ(check(running, true, {u"group"_s}).error(), locked(Copy::actionItemAlreadyRunning()));
    EXPECT_EQ(*check(running, true, {u"test.item"_s}), ActionPlan{ActionPlan::Quarantine{}});
}

TEST(ActionPlanning, PreviewNeverSeesRunningActions)
{
    test::TempDir home;
    ScanItem snapshot = item(ActionKind::command({u"tmutil"_s, u"deletelocalsnapshots"_s, u"2025-01-02-030405"_s}));
    EXPECT_EQ(ActionExecutor::preview(snapshot, false, home.path()), ActionPreview::needsAdministrator());

    ScanItem erase = item(ActionKind::command({u"xcrun"_s, u"simctl"_s, u"erase"_s, uuid}));
    erase.irreversible = true;
    EXPECT_EQ(ActionExecutor::preview(erase, true, home.path()), ActionPreview::allowed());
    EXPECT_EQ(ActionExecutor::preview(erase, false, home.path()),
              ActionPreview::refused(ActionError::irreversibleNotConfirmed()));
    EXPECT_EQ(ActionExecutor::preview(item(ActionKind::showOnly()), true, home.path()),
              ActionPreview::refused(locked(Copy::shownForInformation())));
}

TEST(ActionErrorEquality, LogFailedComparesTheOutcomeByValue)
{
    const ActionOutcome deleted{ActionOutcome::Deleted{5}};
    EXPECT_EQ(ActionError::logFailed(deleted), ActionError::logFailed(ActionOutcome{ActionOutcome::Deleted{5}}));
    EXPECT_NE(ActionError::logFailed(deleted), ActionError::logFailed(ActionOutcome{ActionOutcome::Deleted{6}}));
    EXPECT_NE(ActionError::logFailed(deleted), ActionError::partiallyRemoved(5));
    EXPECT_EQ(ActionError::logFailed(deleted).description(),
              u"The action finished, but the deletion log could not be saved."_s);
}

TEST(ActionErrorText, CommandFailedShowsOnlyTheStatus)
{
    EXPECT_EQ(ActionError::commandFailed(1, u"secret detail"_s).description(), u"The command ended with exit code 1."_s);
    EXPECT_NE(ActionError::commandFailed(1, u"a"_s), ActionError::commandFailed(1, u"b"_s));
}

TEST(RequireUnchangedPaths, RefusesMissingLinkedAndUnreadablePaths)
{
    test::TempDir dir;
    const auto file = dir.writeFile("file", "x");
    const auto folder = dir.makeDir("folder");
    std::filesystem::create_symlink(folder, dir / "link");
    EXPECT_TRUE(requireUnchangedPaths({file, folder}));
    EXPECT_TRUE(requireUnchangedPaths({}));
    EXPECT_EQ(requireUnchangedPaths({file, dir / "gone"}).error(), locked(Copy::itemChangedSinceScan()));
    EXPECT_EQ(requireUnchangedPaths({file / "below"}).error(), locked(Copy::itemChangedSinceScan()));
    EXPECT_EQ(requireUnchangedPaths({dir / "link"}).error(), locked(Copy::itemChangedSinceScan()));
    // A name too long to look up is not proof that the path is gone.
    const std::filesystem::path tooLong = dir / std::string(300, 'a');
    EXPECT_EQ(requireUnchangedPaths({tooLong}).error(), locked(Copy::filesCouldNotRead()));
}

TEST(RequireUnchangedPaths, RefusesAPathThatNowLeadsThroughALinkAnywhereOnTheWay)
{
    test::TempDir dir;
    dir.writeFile("home/proj/build/out.o", "x");
    // The look-alike a racing process points the link at: the same names, another place.
    dir.writeFile("outside/proj/build/out.o", "x");
    const auto item = dir / "home/proj/build";
    ASSERT_TRUE(requireUnchangedPaths({item}));

    const struct {
        const char* swapped; // replaced by a link to its look-alike under "outside"
        const char* lookAlike;
    } cases[] = {
        {"home/proj", "outside/proj"}, // the parent
        {"home", "outside"},           // the grandparent
        {"home/proj/build", "outside/proj/build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swapped);
        std::filesystem::rename(dir / c.swapped, dir / "moved-away");
        std::filesystem::create_directory_symlink(dir / c.lookAlike, dir / c.swapped);
        EXPECT_EQ(requireUnchangedPaths({item}).error(), locked(Copy::itemChangedSinceScan()));
        std::filesystem::remove(dir / c.swapped);
        std::filesystem::rename(dir / "moved-away", dir / c.swapped);
        EXPECT_TRUE(requireUnchangedPaths({item}));
    }
}

} // namespace
