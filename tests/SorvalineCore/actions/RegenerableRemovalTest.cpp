/*
 * Runs RegenerableRemoval and tallyTree against real trees in a temporary folder. A test builds a
 * Fixture, may swap in a hook, a clock or a fake process answer to force an event at a chosen
 * moment, then calls remove(). It checks the result, which is either a freed byte count or an
 * ActionError, and also what is left on disk, because a refusal must leave the data in place.
 * Hooks and clock have to be set before the call they should affect. Two tests run the removal in
 * a child process, where it can give up its privileges.
 */
#include "actions/QuarantineFileSystem.h"
#include "actions/RegenerableRemoval.h"
#include "model/FileURL.h"
#include "texts/CopyActions.h"

#include "ForkedChild.h"
#include "FakeProcessInspector.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

using namespace sorvaline;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// The glob takes in the direct children of home/Build, so a folder such as home/Elsewhere/out
// falls outside it. The id equals the one Fixture::item() puts into the action; change both
// together.
RegenerablePattern pattern(bool contentsOnly = false, std::optional<int> minimumAgeDays = std::nullopt)
{
    RegenerablePattern p;
    p.id = u"test.build"_s;
    p.root = RegenerablePattern::Root::home;
    p.relativePath = u"Build/*"_s;
    p.minimumAgeDays = minimumAgeDays;
    p.removesContentsOnly = contentsOnly;
    return p;
}

// Sorted because directory_iterator gives no fixed order. Names with a leading dot are listed too,
// so an empty result also proves that no hidden leftover remains.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at direct children only. That is enough because an item gets its hidden name inside its
// own parent folder.
std::vector<fs::path> hiddenIn(const fs::path& folder)
{
    std::vector<fs::path> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().native().starts_with(removalLeftoverPrefix))
            hidden.push_back(entry.path());
    return hidden;
}

// Member order matters: tmp must be built before home and build, which are created through it. The
// clock starts a year ahead, so files written by a test count as old unless the test sets the
// clock itself.
struct Fixture {
    test::TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path build = tmp.makeDir("home/Build");
    std::shared_ptr<test::FakeProcessInspector> processes = std::make_shared<test::FakeProcessInspector>();
    QDateTime now = QDateTime::currentDateTimeUtc().addDays(365);
    RemovalHooks hooks = RemovalHooks::live();

    // Built anew for each remove() call, so a hook changed between two calls takes effect in the
    // second. The clock lambda reads the fixture's current value of now whenever it is asked.
    RegenerableRemoval removal() const
    {
        return RegenerableRemoval(RegenerableRoots{home, std::nullopt, std::nullopt}, processes,
                                  [this] { return now; }, hooks);
    }
    ScanItem item(std::vector<fs::path> urls) const
    {
        ScanItem scanItem;
        scanItem.id = u"test.build"_s;
        scanItem.urls = std::move(urls);
        scanItem.action = ActionKind::removeRegenerable(u"test.build"_s);
        return scanItem;
    }
    std::expected<std::int64_t, ActionError> remove(std::vector<fs::path> urls, const RegenerablePattern& p = pattern()) const
    {
        return removal().remove(item(std::move(urls)), p);
    }
    // Makes three entries below the folder: data.bin with 10000 bytes, sub, and sub/more. Tests
    // that compare names or counts depend on exactly this shape.
    fs::path folder(const std::string& name) const
    {
        tmp.writeFile(fs::path("home/Build") / name / "data.bin", std::string(10000, 'x'));
        tmp.writeFile(fs::path("home/Build") / name / "sub/more", "y");
        return build / name;
    }
};

ActionError locked(const QString& reason)
{
    return ActionError::locked(reason);
}

TEST(RegenerableRemoval, RemovesAWholeFolderThroughAHiddenName)
{
    Fixture f;
    const auto target = f.folder("out");
    const auto expected = tallyTree(target, TreeReader::live());
    // The tally counts data.bin, sub and sub/more, but not the folder it starts from.
    EXPECT_EQ(expected.entries, 3);
    std::vector<fs::path> renamedTo;
    // Notes the destination and still does the real rename, so the removal runs its normal course.
    f.hooks.rename = [&](const fs::path& from, const fs::path& to) {
        renamedTo.push_back(to);
        return renameExclusive(from, to);
    };
    EXPECT_EQ(f.remove({target}), expected.bytes);
    // Guards the comparison above, which would also hold if both sides were zero.
    EXPECT_GT(expected.bytes, 0);
    EXPECT_FALSE(fs::exists(target));
    // One rename for the whole tree: the folder leaves its visible name in a single step, before
    // its content is deleted. Staying in the same parent keeps the rename on one file system.
    ASSERT_EQ(renamedTo.size(), 1u);
    EXPECT_EQ(renamedTo[0].parent_path(), f.build);
    EXPECT_TRUE(namesIn(f.build).empty());
}

TEST(RegenerableRemoval, HiddenNameShape)
{
    const std::string name = RegenerableRemoval::hiddenName();
    // The prefix has 20 characters and the part after it 36, which makes 56. That is also why
    // substr(20) below yields the part that must be upper case.
    EXPECT_EQ(name.size(), 56u);
    EXPECT_TRUE(name.starts_with(".sorvaline-removing-"));
    EXPECT_EQ(QString::fromStdString(name.substr(20)).toUpper().toStdString(), name.substr(20));
    // Two calls must differ, or a leftover of one removal could block the rename of the next.
    EXPECT_NE(name, RegenerableRemoval::hiddenName());
}

TEST(RegenerableRemoval, RefusesEmptyAndDuplicateItemsBeforeTouchingAnything)
{
    Fixture f;
    const auto target = f.folder("out");
    EXPECT_EQ(f.remove({}).error(), locked(Copy::noActionForItem()));
    EXPECT_EQ(f.remove({target, target}).error(), locked(Copy::noActionForItem()));
    // On macOS /tmp and /var are links into /private, so /tmp/a and /private/tmp/a are one place.
    // The check applies only when the temporary folder lies under one of them.
    const auto under = [&](const char* top) { return target.native().starts_with(top); };
    if (under("/tmp/") || under("/var/")) {
        // relative_path() drops the leading slash; without that, joining an absolute path would
        // discard "/private". A missing path is otherwise refused with itemChangedSinceScan, so
        // this sentence shows that the pair was recognised as a duplicate.
        EXPECT_EQ(f.remove({target, fs::path("/private") / target.relative_path()}).error(),
                  locked(Copy::noActionForItem()))
            << "the /private form names the same place";
    }
    EXPECT_TRUE(fs::exists(target / "data.bin"));
}

TEST(RegenerableRemoval, ChecksRefuseWithTheirSentences)
{
    Fixture f;
    const auto target = f.folder("out");
    // Has the same last name as the target but lies outside the pattern's folder, so the name
    // alone must not be enough.
    const auto other = f.tmp.makeDir("home/Elsewhere/out");
    EXPECT_EQ(f.remove({other}).error(), locked(Copy::itemChangedSinceScan()));
    EXPECT_EQ(f.remove({f.build / "missing"}).error(), locked(Copy::itemChangedSinceScan()));
    // The link matches the pattern by its place and leads to a removable folder, yet it is
    // refused: the item itself has to be the folder.
    fs::create_directory_symlink(target, f.build / "link");
    EXPECT_EQ(f.remove({f.build / "link"}).error(), locked(Copy::itemChangedSinceScan()));

    f.processes->setPidsUsingAnswer(target, ProcessQuery<bool>::known(true));
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::somethingUsingRightNow()));
    f.processes->setPidsUsingAnswer(target, ProcessQuery<bool>::unknown());
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::couldNotCheckWhether()));
    // Set back to a clear "no", so that the refusals that follow can only come from the tree
    // itself.
    f.processes->setPidsUsingAnswer(target, ProcessQuery<bool>::known(false));

    // A named pipe inside the tree refuses the removal even though the process check has just said
    // that nothing uses the folder.
    ASSERT_EQ(::mkfifo((target / "sub" / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::somethingUsingRightNow()));
    fs::remove(target / "sub" / "pipe");

    // An empty optional stands for a folder that could not be listed. It must refuse the removal
    // and not pass for an empty folder.
    f.hooks.reader.list = [](const fs::path&) { return std::optional<std::vector<std::string>>{}; };
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::filesCouldNotRead()));
    f.hooks.reader = TreeReader::live();
    const auto realInspect = f.hooks.reader.inspect;
    // Gives sub a device number one higher than its real one, which looks like a mount point
    // without needing a mount. The real function is copied first, since the hook is replaced here
    // and must still call it.
    f.hooks.reader.inspect = [realInspect, sub = target / "sub"](const fs::path& p) {
        auto stat = realInspect(p);
        if (stat && p == sub)
            stat->identity.device += 1;
        return stat;
    };
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::folderHoldsAnotherDisk()));
    EXPECT_TRUE(fs::exists(target / "data.bin"));
}

// An open-file check that could not be made refuses with the sentence, then says what stood in its way: a
// process it could not read is named by its command name and id, so that the user can close it.
TEST(RegenerableRemoval, ACheckThatCouldNotBeMadeSaysWhy)
{
    Fixture f;
    const auto target = f.folder("out");
    using Kind = UnknownReason::Kind;
    const QString refused = u"Could not check whether something is using this. Nothing was removed. "_s;
    struct Row {
        UnknownReason reason;
        QString sentence;
    };
    // The kinds that concern a process appear with and without a command name: without one, the
    // sentence falls back to the bare process number.
    const Row rows[] = {
        {UnknownReason::of(Kind::process, 4242, "bash"),
         refused + u"Sorvaline may not look into \"bash\" (process 4242), which may be using it. Close it and try again."_s},
        {UnknownReason::of(Kind::process, 31337, "Web Content"),
         refused + u"Sorvaline may not look into \"Web Content\" (process 31337), which may be using it. Close it and try again."_s},
        {UnknownReason::of(Kind::process, 4242),
         refused + u"Sorvaline may not look into process 4242, which may be using it. Close it and try again."_s},
        {UnknownReason::of(Kind::processHolding, 4242, "tmux"),
         refused + u"Sorvaline could not tell where a file that \"tmux\" (process 4242) holds lies, so it may be using it. Close it and try again."_s},
        {UnknownReason::of(Kind::processHolding, 4242),
         refused + u"Sorvaline could not tell where a file that process 4242 holds lies, so it may be using it. Close it and try again."_s},
        {UnknownReason::of(Kind::hiddenProcesses),
         refused + u"This system hides some running programs from Sorvaline, and one of them may be using it."_s},
        {UnknownReason::of(Kind::changing),
         refused + u"It, or the programs and mounts around it, kept changing during the check. Try again."_s},
    };
    for (const auto& row : rows) {
        // Replaces the previous answer for the same target. That works in a loop because each
        // refusal leaves the folder in place for the next row.
        f.processes->setPidsUsingAnswer(target, ProcessQuery<bool>::unknown(row.reason));
        EXPECT_EQ(f.remove({target}).error(), locked(row.sentence)) << row.reason.command;
    }
    EXPECT_TRUE(fs::exists(target / "data.bin"));
}

TEST(RegenerableRemoval, AgeCutoffIsInclusive)
{
    Fixture f;
    const auto target = f.folder("out");
    const auto survey = TreeReader::live().survey(target);
    ASSERT_TRUE(survey.result());
    // The clock is set relative to the newest time the survey itself reports, so the test does not
    // depend on when the files were written.
    const QDateTime newest = survey.result()->newest;
    // Seven days are 7 * 86400 = 604800 seconds. At an age of 604799 the folder is refused, at
    // 604800 it goes. The refusal has to be tried first, as the second call deletes the folder.
    f.now = newest.addSecs(7 * 86400 - 1);
    EXPECT_EQ(f.remove({target}, pattern(false, 7)).error(), locked(Copy::itemChangedSinceScan()));
    EXPECT_TRUE(fs::exists(target));
    f.now = newest.addSecs(7 * 86400);
    EXPECT_TRUE(f.remove({target}, pattern(false, 7)));
    EXPECT_FALSE(fs::exists(target));
}

TEST(RegenerableRemoval, ContentsOnlyKeepsTheFolder)
{
    Fixture f;
    const auto empty = f.tmp.makeDir("home/Build/empty");
    // Nothing to remove is a success with zero bytes, not an error.
    EXPECT_EQ(f.remove({empty}, pattern(true)), 0);
    EXPECT_TRUE(fs::is_directory(empty));

    const auto target = f.folder("out");
    f.tmp.writeFile("home/Build/out/vanishing", "z");
    // The entry that vanishes between the survey and its own removal is skipped; the rest still goes.
    f.hooks.beforeRename = [&](const fs::path& url) {
        // With contentsOnly the entries are renamed one by one, so the hook sees each child's
        // path. When data.bin is due, its sibling is deleted behind the removal's back.
        if (url.filename() == "data.bin")
            fs::remove(target / "vanishing");
    };
    const auto removed = f.remove({target}, pattern(true));
    ASSERT_TRUE(removed);
    EXPECT_GT(*removed, 0);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(namesIn(target).empty());
}

TEST(RegenerableRemoval, ContentsOfAReplacedFolderAreNotRemoved)
{
    Fixture f;
    const auto target = f.folder("out");
    // Swaps the folder when data.bin is about to be renamed. The test for "old" makes this happen
    // once. The new folder repeats the old names, so only its identity can tell the two apart.
    f.hooks.beforeRename = [&](const fs::path& url) {
        if (url.filename() != "data.bin" || fs::exists(f.build / "old"))
            return;
        fs::rename(target, f.build / "old");
        f.tmp.writeFile("home/Build/out/data.bin", "new");
        f.tmp.writeFile("home/Build/out/sub/more", "new");
    };
    EXPECT_EQ(f.remove({target}, pattern(true)).error(), locked(Copy::itemChangedSinceScan()));
    // Both trees must be complete, in the old place and the new. This relies on data.bin being the
    // first entry taken: had sub gone before the swap, "old" would lack it.
    EXPECT_EQ(namesIn(target), (std::vector<std::string>{"data.bin", "sub"}));
    EXPECT_EQ(namesIn(f.build / "old"), (std::vector<std::string>{"data.bin", "sub"}));
}

TEST(RegenerableRemoval, ATargetSwappedBeforeTheRenameIsMovedBack)
{
    Fixture f;
    const auto target = f.folder("out");
    // Runs after the checks have passed on the real folder, so the rename that follows picks up
    // the intruder. Only a second look at the object under the hidden name can notice that.
    f.hooks.beforeRename = [&](const fs::path& url) {
        fs::rename(url, f.build / "checked");
        f.tmp.writeFile("home/Build/out/intruder", "i");
    };
    EXPECT_EQ(f.remove({target}).error(), locked(Copy::itemChangedSinceScan()));
    // The intruder is back under the visible name and no hidden name is left, so the swapped
    // object was returned and not deleted.
    EXPECT_EQ(namesIn(target), std::vector<std::string>{"intruder"});
    EXPECT_EQ(namesIn(f.build / "checked"), (std::vector<std::string>{"data.bin", "sub"}));
    EXPECT_TRUE(hiddenIn(f.build).empty());
}

// Another process swaps a folder for a link to a look-alike at the worst moment: the parent just after
// the target went to its hidden name (the identity check and the deletion follow), or the target itself
// just before its rename. Nothing outside is touched either way.
TEST(RegenerableRemoval, ALinkSwappedInOnTheWayNeverSendsTheRemovalElsewhere)
{
    enum class Swap { parentAfterRename, itemBeforeRename };
    const struct {
        Swap swap;
        bool removed; // the checked folder goes; otherwise it stays and the removal is refused
    } cases[] = {{Swap::parentAfterRename, true}, {Swap::itemBeforeRename, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.swap));
        Fixture f;
        const auto target = f.folder("out");
        const auto outside = f.tmp.makeDir("outside");
        f.tmp.writeFile("outside/out/keep", "k");
        // Moves the real object aside and puts a symbolic link in its place, so the old path now
        // leads to the look-alike.
        const auto swapIn = [&](const fs::path& what, const fs::path& lookAlike) {
            fs::rename(what, f.tmp / "moved-away");
            fs::create_directory_symlink(lookAlike, what);
        };
        if (c.swap == Swap::itemBeforeRename)
            f.hooks.beforeRename = [&](const fs::path& url) { swapIn(url, outside / "out"); };
        if (c.swap == Swap::parentAfterRename) {
            f.hooks.rename = [&](const ItemLocation& from, const ItemLocation& to) {
                const std::int32_t result = renameExclusive(from, to);
                // Swaps once, after the first rename that succeeded. Without the second condition
                // a later rename would try to move another object to "moved-away".
                if (result == 0 && !fs::exists(f.tmp / "moved-away")) {
                    // The look-alike even bears the hidden name.
                    f.tmp.writeFile(outside / to.path.filename() / "keep", "k");
                    // From here on the path home/Build leads to outside, where a folder with the
                    // same hidden name waits. A deletion that followed the path again would
                    // destroy that folder's "keep".
                    swapIn(f.build, outside);
                }
                return result;
            };
        }
        const auto result = f.remove({target});
        EXPECT_EQ(bool(result), c.removed) << (result ? "" : result.error().reason.toStdString());
        EXPECT_TRUE(fs::exists(outside / "out/keep"));
        // Covers outside/out and, in the parent case, the look-alike with the hidden name: each
        // must still hold its file.
        for (const auto& entry : fs::directory_iterator(outside))
            EXPECT_TRUE(fs::exists(entry.path() / "keep")) << entry.path();
        // Where the checked folder is now. If the parent was swapped it sits one level down in
        // "moved-away"; if the item was swapped, it is "moved-away" itself.
        const auto checked = c.swap == Swap::parentAfterRename ? f.tmp / "moved-away" / "out" : f.tmp / "moved-away";
        EXPECT_EQ(fs::exists(checked / "data.bin"), !c.removed);
        if (c.swap == Swap::parentAfterRename) {
            // The missing data.bin alone would prove little, since the folder had already left the
            // name "out". No hidden name in the real parent shows that it was deleted.
            EXPECT_TRUE(hiddenIn(f.tmp / "moved-away").empty()) << "the checked folder was not deleted";
        }
    }
}

TEST(RegenerableRemoval, AFailedMoveBackSaysWhereTheObjectWent)
{
    Fixture f;
    const auto target = f.folder("out");
    f.hooks.beforeRename = [&](const fs::path& url) {
        fs::rename(url, f.build / "checked");
        f.tmp.writeFile("home/Build/out/intruder", "i");
    };
    f.hooks.rename = [&](const fs::path& from, const fs::path& to) {
        // A successful rename to a hidden name is the way out, not the way back. Filling the free
        // name at that moment makes the move back fail, because renameExclusive does not replace
        // an existing object.
        const std::int32_t result = renameExclusive(from, to);
        // A third object takes the name as soon as the swapped one has left it.
        if (result == 0 && to.filename().native().starts_with(removalLeftoverPrefix))
            f.tmp.writeFile("home/Build/out", "third");
        return result;
    };
    const auto result = f.remove({target});
    const auto hidden = hiddenIn(f.build);
    // Stops the test here if it fails, since the lines below read hidden[0].
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(result.error(), locked(Copy::itemMovedAsideTo(pathText(hidden[0]))));
    EXPECT_TRUE(result.error().reason.contains(pathText(hidden[0])));
    EXPECT_EQ(namesIn(hidden[0]), std::vector<std::string>{"intruder"}) << "moved aside, never deleted";
    EXPECT_EQ(namesIn(f.build / "checked"), (std::vector<std::string>{"data.bin", "sub"}));
}

TEST(RegenerableRemoval, RenameFailures)
{
    Fixture f;
    const auto target = f.folder("out");
    // The hook hands back the error code as its result. Missing permission gets the sentence about
    // macOS; a taken name or another file system is reported as a change since the scan.
    for (const auto& [code, reason] : {std::pair{EACCES, Copy::macOSNotAllowRemoved()},
                                       std::pair{EPERM, Copy::macOSNotAllowRemoved()},
                                       std::pair{EEXIST, Copy::itemChangedSinceScan()},
                                       std::pair{EXDEV, Copy::itemChangedSinceScan()}}) {
        f.hooks.rename = [code](const fs::path&, const fs::path&) { return std::int32_t(code); };
        EXPECT_EQ(f.remove({target}).error(), locked(reason)) << code;
    }
    EXPECT_TRUE(fs::exists(target / "data.bin"));
}

TEST(RegenerableRemoval, AFailureAfterAnEarlierTargetIsPartial)
{
    Fixture f;
    const auto first = f.folder("a");
    const auto second = f.folder("b");
    // Measured before the removal, as the folder is gone afterwards.
    const auto firstBytes = tallyTree(first, TreeReader::live()).bytes;
    f.hooks.rename = [second](const fs::path& from, const fs::path& to) {
        return from == second ? std::int32_t(EACCES) : renameExclusive(from, to);
    };
    // Once something has been deleted, the error must carry the bytes already freed, not just the
    // reason why the second target failed.
    EXPECT_EQ(f.remove({first, second}).error(), ActionError::partiallyRemoved(firstBytes));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second / "data.bin"));
}

// Deletion failures need a tree its owner cannot delete: run as an unprivileged user in a child.
TEST(RegenerableRemoval, DeletionFailuresLeaveAHiddenLeftover)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it hands the tree to another user";
    Fixture f;
    // The child process gives up root and must still be able to pass through the temporary folder.
    ASSERT_EQ(::chmod(f.tmp.path().c_str(), 0755), 0);
    const auto partly = f.folder("partly");
    f.tmp.writeFile("home/Build/partly/held/x", "held");
    const auto none = f.tmp.makeDir("home/Build/none");
    f.tmp.writeFile("home/Build/none/held/x", "held");
    // The two "held" folders are left out and stay with root, so user 65534 cannot delete the file
    // inside them. That is what makes the deletion fail after the rename has worked.
    for (const auto& path : {f.home, f.build, partly, partly / "data.bin", partly / "sub", partly / "sub" / "more", none})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

    // Dropping privileges would spoil the later tests, so it happens in a child. The child reports
    // through a string: empty means success, otherwise it names the step that failed.
    const auto verdict = test::runInChild([&]() -> std::string {
        if (!test::dropToNobody())
            return "could not drop privileges";
        const auto before = tallyTree(partly, TreeReader::live());
        const auto partial = f.remove({partly});
        if (partial || partial.error().kind != ActionError::Kind::partiallyRemoved)
            return "partly: not partiallyRemoved";
        // data.bin could be deleted, so the count is above zero, and it cannot exceed what the
        // tree held before.
        if (partial.error().bytes <= 0 || partial.error().bytes > before.bytes)
            return "partly: bytes out of range";
        if (hiddenIn(f.build).size() != 1)
            return "partly: no hidden leftover";
        const auto refused = f.remove({none});
        // Nothing in this folder could be deleted, so the result is a plain refusal and not a
        // partial removal of zero bytes.
        if (refused || refused.error() != locked(Copy::macOSNotAllowRemoved()))
            return "none: not refused as not allowed";
        // Two, because the leftover of the first removal is still there. The refused folder has
        // already lost its visible name by now.
        if (hiddenIn(f.build).size() != 2 || fs::exists(none))
            return "none: content is not under the hidden name";
        return {};
    });
    EXPECT_FALSE(verdict.skipped);
    EXPECT_EQ(verdict.failure, "");
}

// Folders the user made read-only inside the item are no reason to leave part of it behind: their owner
// may open them up, as a purge does. As root, permissions never stop a deletion, so the tree is handed
// to an unprivileged user who runs the removal.
TEST(RegenerableRemoval, ReadOnlyFoldersOfTheUserAreOpenedUpAndRemovedWhole)
{
    Fixture f;
    const auto target = f.folder("readonly");
    f.tmp.writeFile("home/Build/readonly/locked/deeper/file", std::string(5000, 'z'));
    const auto verdict = test::runInChild([&]() -> std::string {
        // Only root can and needs to hand the tree over. An ordinary user already owns it.
        if (test::mayActAsAnotherUser()) {
            if (::chmod(f.tmp.path().c_str(), 0755) != 0)
                return "chmod failed";
            // lchown changes a link itself and not what it points to. The iterator leaves out its
            // starting folder, which therefore follows separately.
            for (const auto& e : fs::recursive_directory_iterator(f.tmp.path()))
                (void)!::lchown(e.path().c_str(), 65534, 65534);
            (void)!::lchown(f.tmp.path().c_str(), 65534, 65534);
        }
        // None of these modes has a write bit, so the owner cannot delete an entry in these
        // folders until the removal changes the mode.
        for (const auto& [folder, mode] : {std::pair{target / "locked/deeper", 0500}, std::pair{target / "locked", 0555},
                                           std::pair{target / "sub", 0555}, std::pair{target, 0555}})
            if (::chmod(folder.c_str(), mode) != 0)
                return "chmod failed";
        if (!test::dropToNobody())
            return "could not drop privileges";
        const auto before = tallyTree(target, TreeReader::live());
        const auto removed = f.remove({target});
        if (!removed)
            return "not removed: kind " + std::to_string(int(removed.error().kind)) + " " + removed.error().reason.toStdString();
        if (*removed != before.bytes)
            return "reported " + std::to_string(*removed) + " bytes of " + std::to_string(before.bytes);
        if (fs::exists(target) || !hiddenIn(f.build).empty())
            return "something of the item is left";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

// A file's blocks are freed once, and only when its last link goes: the freed bytes leave out a file
// whose other link stays outside the item, and count a file linked twice inside it once.
TEST(RegenerableRemoval, FreedBytesCountAHardLinkedFileOnlyWhenAllItsLinksGo)
{
    Fixture f;
    const std::string big(200000, 'b');
    const auto outside = f.tmp.writeFile("home/kept/big.bin", big);
    struct stat st {};
    ASSERT_EQ(::lstat(outside.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes and gives the space used, not the length. With 4096-byte
    // blocks, 200000 bytes take 49 blocks, which is 392 units or 200704 bytes.
    const std::int64_t bigBytes = std::int64_t(st.st_blocks) * 512;
    ASSERT_GT(bigBytes, 0);

    // The same small tree, alone: what removing it frees.
    const auto plain = f.remove({f.folder("plain")});
    ASSERT_TRUE(plain);

    const auto sharing = f.folder("sharing");
    // The file now has one link inside the item and one in home/kept, so removing the item does
    // not free its blocks.
    ASSERT_EQ(::link(outside.c_str(), (sharing / "big.bin").c_str()), 0);
    const auto twice = f.folder("twice");
    f.tmp.writeFile("home/Build/twice/big.bin", big);
    ASSERT_EQ(::link((twice / "big.bin").c_str(), (twice / "sub/big-again.bin").c_str()), 0);
    const auto lone = f.tmp.makeDir("home/Build/lone");
    ASSERT_EQ(::link(outside.c_str(), (lone / "big.bin").c_str()), 0);

    // value_or(-1) turns a refusal into a count that can never be right, so the comparison fails
    // instead of reading a missing value.
    EXPECT_EQ(f.remove({sharing}).value_or(-1), *plain) << "a file whose other link stays frees nothing";
    EXPECT_EQ(f.remove({twice}).value_or(-1), *plain + bigBytes) << "a file linked twice inside is freed once";
    EXPECT_EQ(f.remove({lone}, pattern(true)).value_or(-1), 0) << "a lone file whose other link stays frees nothing";
    EXPECT_FALSE(fs::exists(sharing));
    EXPECT_FALSE(fs::exists(twice));
    EXPECT_TRUE(fs::is_empty(lone));
    std::ifstream kept(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), big);
}

TEST(TreeTally, OnlyNoSuchFileIsAnEmptyCompleteTree)
{
    test::TempDir tmp;
    EXPECT_EQ(tallyTree(tmp / "missing", TreeReader::live()), (TreeTally{0, 0, true}));
    const auto file = tmp.writeFile("file", "x");
    // A path below a plain file fails with "not a directory", not "no such file". The tally must
    // then be incomplete, or an unreadable place would pass for an empty one.
    EXPECT_EQ(tallyTree(file / "below", TreeReader::live()), (TreeTally{0, 0, false}));
    const auto tally = tallyTree(file, TreeReader::live());
    EXPECT_EQ(tally.entries, 0);
    EXPECT_TRUE(tally.complete);
}

} // namespace
