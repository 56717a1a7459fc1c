// The executor: one action per key, refusals that change nothing, commands judged by their status,
// and a deletion record for every removal, also when an archive ends with some originals gone.
#include "actions/ActionExecutor.h"
#include "actions/QuarantineStore.h"
#include "system/ProcessShellRunner.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include "ArchiveFixture.h"
#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Ignores the program and arguments it is given and returns whatever answer holds, at first a
// default ShellResult. No test here can start a privileged command through it.
class FakeAdmin : public AdminRunning {
public:
    std::expected<ShellResult, AdminError> run(const QString&, const QStringList&) const override { return answer; }
    std::expected<ShellResult, AdminError> answer = ShellResult{};
};

// The fakes and the log belong to the fixture, not to the executor, so a test can read the calls
// and the records after run() has returned. The executor from make() holds a pointer back to the
// fixture, so the fixture has to outlive it.
struct ExecutorFixture : ArchiveFixture {
    std::shared_ptr<FakeShell> commands = std::make_shared<FakeShell>();
    std::shared_ptr<FakeAdmin> admin = std::make_shared<FakeAdmin>();
    DeletionLog log{support / "deletions.jsonl"};
    // Looked up at each call, not copied into the executor, so a test may set, replace or clear it
    // after make(). Left empty, it raises no objection to the item.
    ActionExecutor::Revalidate revalidate;
    // make() hands this to open(), so a test that wants a failing file system fills it in before
    // calling make().
    ArchiveStore::Seams archiveSeams;

    // Builds an executor around a real quarantine store, archive store and log below the temporary
    // folders. Only the shell, the administrator runner and the process inspector are fakes. The
    // executor's own clock is fixed at 1 May 2025, 09:00 UTC, while the quarantine store gets the
    // current time.
    std::unique_ptr<ActionExecutor> make()
    {
        auto quarantine = QuarantineStore::open(support / "quarantine-manifest.json",
                                                QuarantineStore::makeQuarantineRoot(home), home,
                                                [] { return QDateTime::currentDateTimeUtc(); });
        EXPECT_TRUE(quarantine);
        // If the store could not be opened, the EXPECT above has already failed the test. A null
        // store is passed on here because the value of an expected that holds an error must not be
        // read.
        return std::make_unique<ActionExecutor>(
            quarantine ? *quarantine : nullptr, open(archiveSeams), log, commands, admin,
            std::make_shared<FakeProcessInspector>(), [] { return QDateTime(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC); },
            home, [] { return ScanOptions::standard(); }, ToolLocator{}, [this](const ScanItem& item) {
                // Calling an empty std::function throws, so an unset hook is turned into nullopt,
                // which means that nothing speaks against the action.
                return revalidate ? revalidate(item) : std::nullopt;
            },
            RegenerableRoots{home, std::nullopt, std::nullopt});
    }

    // Reads the records back through the log's own reader. A failed read or an unreadable line
    // fails the test, so an empty result cannot hide a record that was written badly.
    std::vector<DeletionRecord> logged() const
    {
        auto contents = log.read();
        EXPECT_TRUE(contents);
        // The first half guards the second: a failed read has no contents to look into, and the
        // line above has already reported it.
        EXPECT_TRUE(!contents || contents->unreadableLines.empty());
        return contents ? contents->records : std::vector<DeletionRecord>{};
    }

    // Only the id depends on the argument. An item made with the ".delete" id still carries the
    // erase command and the same alternativeGroup, so two such items are different choices for one
    // simulator.
    ScanItem simulatorErase(QString id = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.erase")) const
    {
        ScanItem item;
        item.id = std::move(id);
        item.source = SourceID::simulators;
        item.title = QStringLiteral("iPhone");
        item.size = 77;
        item.safety = SafetyLevel::yellow;
        // This makes the item need consent, so run() with false as its second argument refuses it.
        item.irreversible = true;
        item.alternativeGroup = QStringLiteral("simulator.AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        item.action = ActionKind::command({QStringLiteral("xcrun"), QStringLiteral("simctl"), QStringLiteral("erase"),
                                           QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")});
        return item;
    }
};

// run() can fail with more than one error type. Another type is recorded as a failure and replaced
// by a default ActionError, so the comparison that follows still runs instead of throwing.
ActionError actionErrorOf(const ActionExecutor::Error& error)
{
    const auto* found = std::get_if<ActionError>(&error);
    EXPECT_TRUE(found) << "not an action error";
    return found ? *found : ActionError{};
}

TEST(ActionExecutor, SecondActionOnTheSameKeyIsRefusedWhileTheFirstRuns)
{
    ExecutorFixture f;
    f.commands->setFallback(FakeShell::result({}));
    auto executor = f.make();
    const auto erase = f.simulatorErase();
    auto remove = f.simulatorErase(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.delete"));
    std::optional<std::expected<ActionOutcome, ActionExecutor::Error>> second;
    // The hook is called inside the first run(), which makes it the place to start a second action
    // while the first is under way, without threads. The tests on the id and on second keep it
    // from starting again, both for the nested run and for the later one.
    f.revalidate = [&](const ScanItem& item) -> std::optional<QString> {
        if (item.id == erase.id && !second)
            second = executor->run(remove, true);
        return std::nullopt;
    };

    auto first = executor->run(erase, true);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second && !*second);
    // The two items have different ids but one alternativeGroup, and still the second is refused.
    // Comparing ids alone would have let both through.
    EXPECT_EQ(actionErrorOf(second->error()),
              ActionError::locked(QStringLiteral("An action for this item is already running. Nothing else was changed.")));
    // One call means that the erase reached the shell and the nested item did not.
    EXPECT_EQ(f.commands->callCount(), 1u);

    // Once the first has ended the key is free again.
    auto later = executor->run(remove, true);
    EXPECT_TRUE(later);
    // One record for the erase and one for the later run. The refused attempt in between left
    // none.
    EXPECT_EQ(f.logged().size(), 2u);
}

TEST(ActionExecutor, IrreversibleItemWithoutConsentIsRefused)
{
    ExecutorFixture f;
    auto executor = f.make();
    // The fixture's item is irreversible and the second argument withholds consent. The call count
    // below shows that the refusal comes before the command is started, not after.
    auto result = executor->run(f.simulatorErase(), false);
    ASSERT_FALSE(result);
    EXPECT_EQ(actionErrorOf(result.error()), ActionError::irreversibleNotConfirmed());
    EXPECT_EQ(f.commands->callCount(), 0u);
    EXPECT_TRUE(f.logged().empty());
}

TEST(ActionExecutor, ChangedItemIsRefusedBeforeTheStoreIsCalled)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/Library/Caches/thing/x", "x").parent_path();
    auto executor = f.make();
    for (const auto& action : {ActionKind::quarantine(), ActionKind::archive()}) {
        // One path exists and the other does not. An executor that took the paths one after the
        // other would move the folder before it noticed the gap, which the check on folder / "x"
        // would reveal.
        auto item = f.item({folder, f.home / "gone"});
        item.action = action;
        auto result = executor->run(item, false);
        ASSERT_FALSE(result);
        const auto error = actionErrorOf(result.error());
        EXPECT_EQ(error.kind, ActionError::Kind::locked);
        // Only the kind and the last sentence are fixed here, so the wording before it may change.
        // The promise it ends on is tested by the three checks that follow.
        EXPECT_TRUE(error.description().endsWith(QStringLiteral("Nothing was changed."))) << error.description().toStdString();
        EXPECT_TRUE(somethingAt(folder / "x"));
    }
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_TRUE(f.logged().empty());
}

// Between the scan and the apply, a folder above the item is swapped for a link to a look-alike: the
// action is refused, and neither the item nor the look-alike is taken.
TEST(ActionExecutor, AnItemWhoseFolderBecameALinkIsRefused)
{
    for (const auto& action : {ActionKind::quarantine(), ActionKind::archive()}) {
        for (const char* swapped : {"proj", "proj/sub"}) {
            SCOPED_TRACE(std::string(swapped) + (action == ActionKind::archive() ? " archive" : " quarantine"));
            ExecutorFixture f;
            const auto item = f.tmp.writeFile("home/proj/sub/build/out.o", "mine").parent_path();
            // The look-alike has the same layout below outside, so after the swap the scanned path
            // still leads to a file, but to the wrong one. A check for mere existence would pass.
            f.tmp.writeFile("outside/proj/sub/build/out.o", "theirs");
            // The real folder is moved aside first because the link needs its name. With
            // "proj/sub" the link is the item's direct parent, with "proj" it sits one level
            // higher, so looking only at the parent would miss the second case.
            fs::rename(f.home / swapped, f.tmp / "away");
            fs::create_directory_symlink(f.tmp / "outside" / swapped, f.home / swapped);
            auto scanned = f.item({item});
            scanned.action = action;
            auto result = f.make()->run(scanned, false);
            ASSERT_FALSE(result);
            EXPECT_EQ(actionErrorOf(result.error()), ActionError::locked(Copy::itemChangedSinceScan()));
            EXPECT_TRUE(somethingAt(f.tmp / "outside/proj/sub/build/out.o"));
            // Both paths now resolve through the link, but what lies between them is unchanged:
            // "sub/build" for "proj" and "build" for "proj/sub". That is where the original file
            // sits below away.
            EXPECT_TRUE(somethingAt(f.tmp / "away" / fs::relative(item, f.home / swapped) / "out.o"));
            EXPECT_TRUE(f.onDisk().empty());
            EXPECT_TRUE(f.logged().empty());
        }
    }
}

TEST(ActionExecutor, RevalidationReasonIsTheRefusalAndFreesTheKey)
{
    ExecutorFixture f;
    f.commands->setFallback(FakeShell::result({}));
    f.revalidate = [](const ScanItem&) { return std::optional<QString>(QStringLiteral("Xcode is running.")); };
    auto executor = f.make();
    auto refused = executor->run(f.simulatorErase(), true);
    ASSERT_FALSE(refused);
    // The hook's text arrives unchanged as the reason of the refusal.
    EXPECT_EQ(actionErrorOf(refused.error()), ActionError::locked(QStringLiteral("Xcode is running.")));
    // The executor stays the same and only the hook is cleared. The next run can succeed only if
    // the refused one released its key on the way out.
    f.revalidate = nullptr;
    EXPECT_TRUE(executor->run(f.simulatorErase(), true));
}

TEST(ActionExecutor, FailedCommandIsNotLogged)
{
    ExecutorFixture f;
    // The arguments are standard output, standard error and exit status. The last two come back in
    // the commandFailed error below.
    f.commands->setFallback(FakeShell::result({}, QStringLiteral("e"), 3));
    auto executor = f.make();
    auto result = executor->run(f.simulatorErase(), true);
    ASSERT_FALSE(result);
    EXPECT_EQ(actionErrorOf(result.error()), ActionError::commandFailed(3, QStringLiteral("e")));
    // The item names plain "xcrun", while the shell receives a full path: the executor settles
    // which program is meant before it runs anything.
    EXPECT_EQ(f.commands->calls()[0].program, QStringLiteral("/usr/bin/xcrun"));
    EXPECT_TRUE(f.logged().empty());
}

TEST(ActionExecutor, ArchiveIsLoggedWithTheScannedSize)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/old/report.pdf", "pdf").parent_path();
    auto executor = f.make();
    auto result = executor->run(f.item({folder}), false);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->is<ActionOutcome::Archived>());
    const auto records = f.logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, QStringLiteral("archive"));
    // The file on disk holds 3 bytes, so 4242 cannot come from measuring it. It is the size the
    // item carried.
    EXPECT_EQ(records[0].bytes, 4242);
}

// When archiving ends after originals may have gone, the removal is logged and the error passed on.
TEST(ActionExecutor, ArchiveFailureAfterDeletingIsStillLogged)
{
    ExecutorFixture f;
    const auto first = f.tmp.writeFile("home/a/1", "1").parent_path();
    const auto second = f.tmp.writeFile("home/b/2", "2").parent_path();
    f.archiveSeams.fileSystem = ArchiveFileSystem::live();
    // The working remove is copied out before the member is replaced. If the lambda called the
    // member instead, it would call itself without end.
    auto remove = f.archiveSeams.fileSystem->remove;
    f.archiveSeams.fileSystem->remove = [remove, second](const fs::path& p) -> std::expected<void, SystemCallError> {
        // Only the second folder fails, so the archive ends half done: home/a is gone and home/b
        // is still there.
        if (p == second)
            return std::unexpected(SystemCallError{"unlinkat", EBUSY});
        return remove(p);
    };
    auto executor = f.make();

    auto result = executor->run(f.item({first, second}), false);
    ASSERT_FALSE(result);
    // The archive's own error is passed through as it is, not wrapped in an ActionError, so
    // actionErrorOf() would not fit here.
    const auto* error = std::get_if<ArchiveError>(&result.error());
    ASSERT_TRUE(error);
    // The error lists just the folder that is left, not both sources.
    EXPECT_EQ(*error, ArchiveError(ArchiveError::Kind::originalsRemain, QStringList{pathText(second)}));
    const auto records = f.logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, QStringLiteral("archive"));
    // The whole scanned size is logged although one of the two folders stayed. The record does not
    // split the bytes by path.
    EXPECT_EQ(records[0].bytes, 4242);
    EXPECT_FALSE(somethingAt(first));
}

TEST(ActionExecutor, ArchiveThatDeletedNothingIsNotLogged)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/kept/1", "1").parent_path();
    f.archiveSeams.fileSystem = ArchiveFileSystem::live();
    // Here every removal fails, so no original is lost. That yields nothingDeleted instead of
    // originalsRemain, and it decides that no record is written.
    f.archiveSeams.fileSystem->remove = [](const fs::path&) -> std::expected<void, SystemCallError> {
        return std::unexpected(SystemCallError{"unlinkat", EBUSY});
    };
    auto executor = f.make();

    auto result = executor->run(f.item({folder}), false);
    ASSERT_FALSE(result);
    const auto* error = std::get_if<ArchiveError>(&result.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ArchiveError::Kind::nothingDeleted);
    EXPECT_TRUE(f.logged().empty());
    EXPECT_TRUE(somethingAt(folder / "1"));
}

} // namespace

// An image removal is judged by what Docker printed, whatever its exit status: the image went, or it
// stayed and the sentence says which tags went and which stayed, and why, in Docker's words.
TEST(ActionExecutor, AnImageRemovalIsWhatDockerDid)
{
    const QString id = QStringLiteral("sha256:3f57d9401f8d42f986df300f0c69192fc41da28ccc8d797829467780db3dd741");
    // The output of a successful removal: a Deleted line with the image's own id, then one with
    // another digest. The image counts as gone because its own id is among them.
    const QString deleted = QStringLiteral("Deleted: ") + id + QStringLiteral("\nDeleted: sha256:") + QString(64, u'9') + u'\n';
    const QString inUse = QStringLiteral("Error response from daemon: conflict: unable to remove repository reference "
                                         "\"run:latest\" (must force) - container 0f1e2d3c4b5a is using its referenced image 3f57d9401f8d\n");
    // One answer from Docker and what the executor has to make of it. An empty kept means that the
    // image went and the run succeeds.
    struct Case {
        const char* name;
        QStringList tags;
        ShellResult printed;
        std::optional<QString> kept; // the sentence, when the image stayed
        // Expected in the error when the image stayed but at least one tag was removed, so that
        // something did change. Cases in which the image went leave it at false, since it is not
        // compared there.
        bool tagsWent = false;
    };
    // The exit status misleads in both directions. With "a tag had gone" the status is 1, yet the
    // image's id is printed as deleted, so the run succeeds. With "a tag was added" it is 0, yet
    // no Deleted line follows, so the image stayed. In "another image went" there is a Deleted
    // line, but with a digest of eights, which must not count as this image. Only when nothing was
    // printed does the sentence fall back on the exit code, 125.
    const Case cases[] = {
        {"a container came: one tag went", {QStringLiteral("run:1"), QStringLiteral("run:latest")},
         ShellResult(1, QStringLiteral("Untagged: run:1\n"), inUse),
         QStringLiteral("Docker removed the tag run:1. Docker kept run:latest: a container uses it."), true},
        {"a tag had gone: the image went", {QStringLiteral("hand:1"), QStringLiteral("hand:2"), QStringLiteral("hand:3")},
         ShellResult(1, QStringLiteral("Untagged: hand:1\nUntagged: hand:2\n") + deleted, QStringLiteral("Error: No such image: hand:3\n")),
         std::nullopt},
        {"a tag was added: the image stayed", {QStringLiteral("stop:1"), QStringLiteral("stop:2")},
         ShellResult(0, QStringLiteral("Untagged: stop:1\nUntagged: stop:2\n"), {}),
         QStringLiteral("Docker removed the tags stop:1, stop:2. The image stays: Docker still holds it under another tag."), true},
        {"the engine stopped", {QStringLiteral("stop:1"), QStringLiteral("stop:2")},
         ShellResult(1, {}, QStringLiteral("Cannot connect to the Docker daemon at unix:///run/docker.sock. Is the docker daemon running?\n")),
         QStringLiteral("Docker did not remove it: Cannot connect to the Docker daemon at unix:///run/docker.sock. Is the docker daemon running?")},
        {"another image went", {QStringLiteral("a:1"), QStringLiteral("a:2")},
         ShellResult(0, QStringLiteral("Untagged: a:1\nUntagged: a:2\nDeleted: sha256:") + QString(64, u'8') + u'\n', {}),
         QStringLiteral("Docker removed the tags a:1, a:2. The image stays: Docker still holds it under another tag."), true},
        {"by its id", {id}, ShellResult(0, QStringLiteral("Untagged: alpine:3.19\n") + deleted, {}), std::nullopt},
        {"nothing said", {id}, ShellResult(125, {}, {}), QStringLiteral("The command ended with exit code 125.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because the call count and the log are checked from zero.
        ExecutorFixture f;
        f.commands->setFallback(c.printed);
        ScanItem image;
        image.id = QStringLiteral("docker.image.") + id;
        image.source = SourceID::docker;
        image.title = QStringLiteral("Docker image ") + c.tags.join(QStringLiteral(", "));
        image.size = 7800000;
        image.safety = SafetyLevel::yellow;
        image.irreversible = true;
        // The tags become the last arguments of the command. In the two cases that remove by id,
        // the id itself stands in that place.
        image.action = ActionKind::command(QStringList{QStringLiteral("/usr/local/bin/docker"), QStringLiteral("image"),
                                                       QStringLiteral("rm")} + c.tags);
        const auto outcome = f.make()->run(image, true);
        // Checked before the branches: the verdict has to come from this one command's output,
        // without a second question to the shell.
        ASSERT_EQ(f.commands->callCount(), 1u);
        if (c.kept) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(actionErrorOf(outcome.error()), ActionError::keptByDocker(*c.kept, c.tagsWent));
            EXPECT_TRUE(f.logged().empty());
            continue;
        }
        ASSERT_TRUE(outcome);
        // The size is the item's own. Nothing in Docker's printed lines gives a number of bytes.
        EXPECT_EQ(*outcome, ActionOutcome{ActionOutcome::Deleted{7800000}});
        const auto records = f.logged();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].itemID, image.id);
        EXPECT_EQ(records[0].bytes, 7800000);
    }
}

// git prunes every stale record there is when it runs. A worktree whose disk was unmounted after the scan
// (mounted where the system's table says, not below /media or /mnt) keeps its record: the executor asks
// git again just before and refuses, and the worktree works again once its disk is back.
TEST(ActionExecutor, APruneIsRefusedWhenAStaleWorktreeLiesOnADiskThatIsNotMounted)
{
    ExecutorFixture f;
    const fs::path backing = f.tmp.makeDir("backing");
    const fs::path disk = f.tmp.makeDir("disk");
    const fs::path root = f.tmp.makeDir("root");
    // This table lies below the test's own root, which is passed to PlatformLayout further down.
    // It names the disk's real temporary path, so the folder is known as a mount point even while
    // nothing is mounted there.
    f.tmp.writeFile("root/etc/fstab", "/dev/sdz1 " + disk.native() + " ext4 defaults 0 2\n");
    const fs::path repo = f.tmp.makeDir("home/repo");
    // The work runs in a child process, so the changed HOME does not reach the other tests. Test
    // macros that fail in a child are not seen by the parent, so each step returns a sentence
    // instead, and an empty string means success.
    const auto verdict = runInChild(
        [&]() -> std::string {
            ::setenv("HOME", f.home.c_str(), 1);
            auto shell = std::make_shared<ProcessShellRunner>();
            // Git lets variables such as GIT_DIR override the folder given with -C, so values
            // inherited from the caller could lead it to another repository. The two set here keep
            // the system-wide configuration out and stop git from waiting for a password.
            const EnvironmentChange change{{"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"},
                                           {"GIT_CONFIG"},
                                           {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_TERMINAL_PROMPT", "0"}}};
            // Gives nullopt both when git cannot be started and when it ends with an error.
            // Success without output is still a value, so callers can test the result directly.
            // The name and the address are passed on each call because a commit needs them and
            // HOME holds no configuration.
            const auto git = [&](const fs::path& dir, const QStringList& arguments) -> std::optional<QString> {
                const QStringList line = QStringList{"-C", QString::fromStdString(dir.native()), "-c", "user.name=T", "-c",
                                                     "user.email=t@example.invalid"} + arguments;
                const auto outcome = shell->runWithEnvironment("/usr/bin/git", line, change);
                if (!outcome || outcome->status != 0)
                    return std::nullopt;
                return outcome->stdout_;
            };
            // A bind mount turns an ordinary folder into a mounted disk without a device. What is
            // written below disk lands in backing and survives the unmount.
            if (::mount(backing.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("bind mount failed: ") + std::strerror(errno);
            // The empty commit comes first because the new branch of the worktree needs a commit
            // to start from.
            if (!git(repo, {"init", "-q", "-b", "main"}) || !git(repo, {"commit", "-q", "--allow-empty", "-m", "first"})
                || !git(repo, {"worktree", "add", "-q", "-b", "feature", QString::fromStdString((disk / "wt").native())}))
                return "the repository and its worktree could not be made";
            // After this, disk is an empty folder again. The repository's record points to
            // disk/wt, which can no longer be found, although its files are intact in backing.
            if (::umount(disk.c_str()) != 0)
                return "the disk could not be unmounted";
            const auto listed = git(repo, {"worktree", "list", "--porcelain"});
            // Makes sure that git itself would prune the record. Without that, a refusal below
            // would prove nothing.
            if (!listed || !listed->contains("prunable"))
                return "git does not call the record stale";

            const auto quarantine = QuarantineStore::open(f.support / "quarantine-manifest.json",
                                                          QuarantineStore::makeQuarantineRoot(f.home), f.home,
                                                          [] { return QDateTime::currentDateTimeUtc(); });
            if (!quarantine)
                return "no quarantine store";
            // Built by hand and not with make(), because this test needs the real shell, so that
            // git can be asked, and a layout that reads the table below root. The empty braces
            // leave out the revalidation hook.
            ActionExecutor executor(*quarantine, f.open(), f.log, shell, f.admin, std::make_shared<FakeProcessInspector>(),
                                    [] { return QDateTime::currentDateTimeUtc(); }, f.home,
                                    [] { return ScanOptions::standard(); }, ToolLocator{}, {},
                                    RegenerableRoots{f.home, std::nullopt, std::nullopt},
                                    PlatformLayout::forLinux(f.home, root));
            ScanItem prune;
            prune.id = "worktrees." + QString::fromStdString(repo.native()) + ".prune";
            prune.source = SourceID::worktrees;
            prune.title = "1 stale worktree record in repo";
            // The item is green and not marked irreversible, so the missing consent in run() is
            // not what stops it.
            prune.safety = SafetyLevel::green;
            prune.action = ActionKind::command({"git", "-C", QString::fromStdString(repo.native()), "worktree", "prune"});
            const auto outcome = executor.run(prune, false);
            if (outcome)
                return "the prune ran";
            // The reason is compared too, since a refusal for any other cause would look like
            // success here.
            if (actionErrorOf(outcome.error()) != ActionError::locked(Copy::listedWorktreeDiskNot()))
                return "refused for another reason: " + actionErrorOf(outcome.error()).description().toStdString();
            if (::mount(backing.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "the disk could not be mounted again";
            // The worktree finds its branch and index through the record inside the repository.
            // Had the prune removed that record, git status would fail even with the files back.
            if (!git(disk / "wt", {"status", "--porcelain"}))
                return "the worktree no longer works with its disk back";
            return {};
        },
        true);
    // A skipped child gives its reason in the same field that otherwise holds the failure, so this
    // has to be asked before the comparison below.
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}
