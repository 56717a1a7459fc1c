/*
 * Checks that a list of moves is carried out as a whole or undone. Steps run in order; when one
 * fails, the earlier ones are moved back, last first, and the outcome is rolledBack with the
 * cause. If an undo fails too, the outcome is partiallyMoved and the remaining steps stay where
 * they are. The tests use real files and replace single functions of the live file system, move or
 * sameVolume, to cause faults at a chosen step.
 */
#include "actions/QuarantineTransfer.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

QString text(const fs::path& p)
{
    return QString::fromStdString(p.native());
}

// The third field is the source as text, the same form in which the expected errors name an item.
QuarantineStep step(const fs::path& source, const fs::path& target)
{
    return QuarantineStep{source, target, text(source)};
}

// Three files and the folder they go to.
struct Three {
    // Must stay the first member: the initializers below create their files in it, and steps in
    // turn needs all the paths before it.
    test::TempDir tmp;
    fs::path a = tmp.writeFile("items/a", "A");
    fs::path b = tmp.writeFile("items/b", "B");
    fs::path c = tmp.writeFile("items/c", "C");
    fs::path store = tmp.makeDir("store");
    std::vector<QuarantineStep> steps = {step(a, store / "0-a"), step(b, store / "1-b"), step(c, store / "2-c")};
};

} // namespace

TEST(QuarantineTransfer, AnEmptyListCompletes)
{
    // Only the volume question is filled in, and it fails the test if called; an empty list has to
    // complete without it.
    QuarantineFileSystem untouchable;
    untouchable.sameVolume = [](const fs::path&, const fs::path&) -> std::expected<bool, SystemCallError> {
        ADD_FAILURE() << "the disk was asked";
        return false;
    };
    EXPECT_EQ(QuarantineTransfer{untouchable}.perform({}), QuarantineTransferOutcome::completed());
}

TEST(QuarantineTransfer, MovesEveryStepInOrder)
{
    Three t;
    EXPECT_EQ(QuarantineTransfer{QuarantineFileSystem::live()}.perform(t.steps), QuarantineTransferOutcome::completed());
    EXPECT_EQ(test::fileContents(t.store / "0-a"), "A");
    EXPECT_EQ(test::fileContents(t.store / "2-c"), "C");
    EXPECT_FALSE(fs::exists(t.a));
}

TEST(QuarantineTransfer, AnOccupiedTargetUndoesTheEarlierStepsAndReplacesNothing)
{
    Three t;
    // Blocks the second step, so the first is already done and has to be undone.
    std::ofstream(t.store / "1-b") << "already here";
    const auto outcome = QuarantineTransfer{QuarantineFileSystem::live()}.perform(t.steps);
    EXPECT_EQ(outcome, QuarantineTransferOutcome::rolledBack(
                           QuarantineError{QuarantineError::Kind::moveFailed, text(t.b), EEXIST}));
    EXPECT_EQ(test::fileContents(t.a), "A");
    EXPECT_EQ(test::fileContents(t.b), "B");
    // The file in the way keeps its content, so the move refuses an occupied target instead of
    // overwriting it.
    EXPECT_EQ(test::fileContents(t.store / "1-b"), "already here");
    EXPECT_FALSE(fs::exists(t.store / "0-a"));
}

TEST(QuarantineTransfer, AnEmptyFolderAtTheTargetIsNeverReplaced)
{
    Three t;
    fs::create_directory(t.store / "0-a");
    const auto outcome = QuarantineTransfer{QuarantineFileSystem::live()}.perform(t.steps);
    // EEXIST shows that the target was refused for being occupied; a plain rename of a file onto a
    // folder would report EISDIR.
    EXPECT_EQ(outcome, QuarantineTransferOutcome::rolledBack(
                           QuarantineError{QuarantineError::Kind::moveFailed, text(t.a), EEXIST}));
    EXPECT_TRUE(fs::is_directory(t.store / "0-a"));
}

TEST(QuarantineTransfer, AVanishedSourceIsMoveFailedWithENOENT)
{
    Three t;
    // The last source is missing, so two finished steps have to be undone and the store ends up
    // empty.
    fs::remove(t.c);
    const auto outcome = QuarantineTransfer{QuarantineFileSystem::live()}.perform(t.steps);
    EXPECT_EQ(outcome, QuarantineTransferOutcome::rolledBack(
                           QuarantineError{QuarantineError::Kind::moveFailed, text(t.c), ENOENT}));
    EXPECT_TRUE(fs::exists(t.a) && fs::exists(t.b));
    EXPECT_TRUE(fs::is_empty(t.store));
}

TEST(QuarantineTransfer, AnotherVolumeUndoesTheEarlierSteps)
{
    // The volume problem can show up in two places, in the rename itself or in the question asked
    // before it; both must lead to the same error and the same undo.
    for (const bool renameSaysSo : {false, true}) {
        Three t;
        auto files = QuarantineFileSystem::live();
        // Outlives the branch below: the counting question is asked later, by perform().
        int calls = 0;
        if (renameSaysSo) {
            auto liveMove = files.move;
            files.move = [liveMove, c = t.c](const fs::path& s, const fs::path& d) -> std::expected<void, SystemCallError> {
                // Matches only the third step. The undo moves start in the store folder, so they
                // still reach the live move.
                if (s == c)
                    return std::unexpected(SystemCallError{"renameat2", EXDEV});
                return liveMove(s, d);
            };
        } else {
            // Every step has the same folders: fail only the third question, as a lookup error.
            files.sameVolume = [&calls](const fs::path&, const fs::path&) -> std::expected<bool, SystemCallError> {
                // Questions one and two answer yes, so a and b move before the third fails. A
                // failed lookup is treated like a different volume, and its EIO does not appear in
                // the error.
                if (++calls == 3)
                    return std::unexpected(SystemCallError{"statx", EIO});
                return true;
            };
        }
        const auto outcome = QuarantineTransfer{files}.perform(t.steps);
        EXPECT_EQ(outcome, QuarantineTransferOutcome::rolledBack(
                               QuarantineError{QuarantineError::Kind::differentVolume, text(t.c)}));
        EXPECT_TRUE(fs::exists(t.a) && fs::exists(t.b) && fs::exists(t.c));
        EXPECT_TRUE(fs::is_empty(t.store));
    }
}

TEST(QuarantineTransfer, AFailedUndoLeavesTheStepsUpToItMoved)
{
    Three t;
    auto files = QuarantineFileSystem::live();
    auto liveMove = files.move;
    int undoAttempts = 0;
    // The third step fails after something took the second step's source location.
    files.move = [&, liveMove](const fs::path& s, const fs::path& d) -> std::expected<void, SystemCallError> {
        // Puts a new file at b's old place and then fails, so the undo of the second step finds
        // its target occupied.
        if (s == t.c) {
            std::ofstream(t.b) << "new file";
            return std::unexpected(SystemCallError{"renameat2", EACCES});
        }
        // Forward moves go into the store folder, so a target of a or b can only be an undo.
        if (d == t.a || d == t.b)
            ++undoAttempts;
        return liveMove(s, d);
    };
    const auto outcome = QuarantineTransfer{files}.perform(t.steps);
    // The failed undo is reported, naming b, and takes the place of the EACCES that started it.
    EXPECT_EQ(outcome, QuarantineTransferOutcome::partiallyMoved(
                           QuarantineError{QuarantineError::Kind::rollbackFailed, text(t.b)}));
    EXPECT_EQ(undoAttempts, 1); // the first step's undo is not attempted
    // Undoing runs backwards and stops at b, so both moved files stay in the store and the new
    // file at b is not overwritten.
    EXPECT_EQ(test::fileContents(t.store / "0-a"), "A");
    EXPECT_EQ(test::fileContents(t.store / "1-b"), "B");
    EXPECT_EQ(test::fileContents(t.b), "new file");
    EXPECT_EQ(test::fileContents(t.c), "C");
}

TEST(QuarantineTransfer, ARenameAcrossABindMountIsADifferentVolume)
{
    test::TempDir tmp;
    const auto item = tmp.writeFile("home/item", "x");
    const auto bound = tmp.makeDir("bound");
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            // The same file system under a second mount: st_dev is equal, but a rename crosses mounts.
            if (::mount(tmp.path().c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            const auto live = QuarantineFileSystem::live();
            // Both paths lead to the same directory, one through each mount, so comparing device
            // numbers would wrongly say yes.
            const auto same = live.sameVolume(item.parent_path(), bound / "home");
            // A failed lookup counts as a failure here too, not only a yes.
            if (!same || *same)
                return "a bind mount counted as the same volume";
            QuarantineFileSystem files = live;
            // Forces the early question to yes, so the rename itself has to discover the mount
            // boundary.
            files.sameVolume = [](const fs::path&, const fs::path&) -> std::expected<bool, SystemCallError> { return true; };
            const auto outcome = QuarantineTransfer{files}.perform({step(item, bound / "moved")});
            if (outcome != QuarantineTransferOutcome::rolledBack(
                               QuarantineError{QuarantineError::Kind::differentVolume, text(item)}))
                return "the rename across mounts was not a different volume";
            // An empty text means success; any other text is the failure reported by the parent.
            return fs::exists(item) ? "" : "the item moved";
        },
        true);
    // A child that could not run the check skips the test instead of failing it.
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}
