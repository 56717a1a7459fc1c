// A sample of every table of the catalogue, chosen for placeholders, quotes, U+00B7 and the
// composed texts; each is compared with the English text as a person reads it.
#include "actions/ActionError.h"
#include "actions/ArchiveError.h"
#include "actions/DeletionLogError.h"
#include "actions/QuarantineError.h"
#include "actions/QuarantinePurgeSkipReason.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyCommandLine.h"
#include "texts/CopyDeveloperSources.h"
#include "texts/CopyEverydaySources.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

// One row of a table: a call that makes a catalogue text and the words it must give. The call is
// stored and not its result, so the text is made when check() reaches the row.
struct Sample {
    // Printed when the row fails and used for nothing else, so it may describe the case freely, as
    // in "safetyLabel locked irreversible".
    const char* entry;
    // Every lambda has a type of its own; std::function lets them stand together in one vector. A
    // lambda has to return a QString, which is why the row for worktreeIntegrationNote reads
    // through its optional first.
    std::function<QString()> text;
    // Written out in full instead of being put together from a key and values, so a changed word,
    // a lost sentence or a wrong number form shows up. The title for notShown is the exception: it
    // goes through PlatformLabels::keyHere and follows the label that gives.
    QString expected;
};

// Runs the samples under a fixed default locale and puts the former one back afterwards. QLocale's
// default is shared by the whole process, so a test that left it changed would affect the tests
// that run after it.
class CatalogueTextsTest : public ::testing::Test {
protected:
    // The expected texts hold sizes such as "13.5 GB" with a decimal point. Under the default
    // locale of a German machine, for example, the same number could be written with a comma and
    // the rows would fail for no fault of the texts.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // GoogleTest calls this after the test body even when expectations in it have failed, so the
    // former locale comes back in that case too.
    void TearDown() override { QLocale::setDefault(previous_); }

    // Takes the whole table at once. The rows are independent of each other, so a new sample can
    // go anywhere in its list.
    static void check(const std::vector<Sample>& samples)
    {
        // EXPECT_EQ notes a failure and goes on, so one run reports every wrong text of the table,
        // with its entry name.
        for (const Sample& s : samples)
            EXPECT_EQ(s.text(), s.expected) << s.entry;
    }

private:
    // Filled by QLocale's default constructor, which takes the default locale of that moment.
    // GoogleTest makes a new fixture for each test and constructs it before it calls SetUp, so
    // this holds the locale from before the change. Setting the default in an initializer above
    // this field would break that.
    QLocale previous_;
};

} // namespace

// Texts about disk space, snapshots and the fate of removed items. A reason may ignore its size:
// otherUsers is given 5 bytes and its text has no number, while fullDiskAccessOff turns
// 5'000'000'000 into "Up to 5 GB more".
TEST_F(CatalogueTextsTest, GeneralTexts)
{
    // Sizes use decimal units: 13'500'000'000 bytes divided by 1'000'000'000 gives 13.5 GB; in
    // units of 1024 it would be about 12.6. Zero reads as "0 bytes". In cleanupArchivedBody(1, 0)
    // the count of 1 also selects "1 item" instead of "1 items".
    check({
        {"bucketDetail yourCall", [] { return Copy::bucketDetail(Bucket::yourCall); },
         u"Single copies. Moved to Quarantine for 7 days if you remove them."_s},
        {"bucketTitle notShown", [] { return Copy::bucketTitle(Bucket::notShown); },
         PlatformLabels::keyHere(u"Not shown by macOS"_s)},
        {"notShownReason fullDiskAccessOff", [] { return Copy::notShownReason(NotShownReason::fullDiskAccessOff, 5'000'000'000); },
         u"Up to 5 GB more with Full Disk Access."_s},
        {"notShownReason fileSystemReserve", [] { return Copy::notShownReason(NotShownReason::fileSystemReserve, 13'500'000'000); },
         u"13.5 GB that the file system keeps in reserve for the administrator (root). df counts it neither as Used nor as Avail."_s},
        {"notShownReason otherUsers", [] { return Copy::notShownReason(NotShownReason::otherUsers, 5); }, u"Other users' folders."_s},
        {"snapshotsPurgeableLine", [] { return Copy::snapshotsPurgeableLine(3, 2'500'000'000); },
         u"3 snapshots \u00B7 part of 2.5 GB purgeable space"_s},
        {"quarantineSpaceReturns", [] { return Copy::quarantineSpaceReturns(); },
         u"Moved to Quarantine \u00B7 space returns in 7 days or with Empty Now"_s},
        {"grewFastBody", [] { return Copy::grewFastBody(u"DerivedData"_s, 2'000'000'000); },
         u"DerivedData grew by 2 GB in the last 7 days."_s},
        {"reviewInList", [] { return Copy::reviewInList(1'000'000'000); }, u"1 GB. Review it in the list."_s},
        {"cleanupArchivedBody", [] { return Copy::cleanupArchivedBody(1, 0); }, u"Archived 1 item (0 bytes)."_s},
        {"adminPrompt", [] { return Copy::adminPrompt(Copy::snapshotAdminPurpose()); },
         u"Sorvaline needs your administrator password to remove a local Time Machine snapshot."_s},
        {"appRunningUnknownLock", [] { return Copy::appRunningUnknownLock(u"Xcode"_s); },
         u"Could not check whether Xcode is running. Locked until the next scan."_s},
        {"claudeDesktopSandboxNote", [] { return Copy::claudeDesktopSandboxNote(); },
         u"Claude Desktop's sandbox image. Sorvaline does not remove it."_s},
    });
}

// Goes through description() of the error types, or message() for a skip reason, so the choice of
// text for each kind is checked along with the words. Two kinds may share one text:
// restoreTargetExists of the archive expects the sentence about a file that already exists at the
// original location.
TEST_F(CatalogueTextsTest, ActionAndStoreTextsThroughTheirErrors)
{
    using QK = QuarantineError::Kind;
    using AK = ArchiveError::Kind;
    // Details that a person cannot use stay out: commandFailed shows the exit code but not the
    // output "boom %@", partiallyRemoved does not show its 10, and moveFailed shows neither the
    // path nor code 13. The code still selects the text, as ENOSPC and EDQUOT give the same words
    // as diskFull. Where a value is shown it comes out untouched, so the path /a/100%@ b and the
    // reason "Held by %@ 100%" keep their percent signs. For originalsRemain the two paths are
    // counted, not listed.
    check({
        {"noActionForItem", [] { return Copy::noActionForItem(); }, u"Sorvaline has no action for this item. Nothing was changed."_s},
        {"commandFailed", [] { return ActionError::commandFailed(-9, u"boom %@"_s).description(); },
         u"The command ended with exit code -9."_s},
        {"locked keeps its reason", [] { return ActionError::locked(u"Held by %@ 100%"_s).description(); }, u"Held by %@ 100%"_s},
        {"partiallyRemoved", [] { return ActionError::partiallyRemoved(10).description(); },
         u"Part of this was removed. The rest could not be removed."_s},
        {"originalsRemain counts paths", [] { return ArchiveError(AK::originalsRemain, QStringList{u"/a"_s, u"/b"_s}).description(); },
         u"The archive is saved and holds a full copy. 2 locations are still on disk, in full or in part. You can keep them. To restore from the archive later, first move them out of these locations."_s},
        {"archive restoreTargetExists shares the quarantine text", [] { return ArchiveError(AK::restoreTargetExists, u"/x"_s).description(); },
         u"A file already exists at the original location. Nothing was moved."_s},
        {"archivedButNotRecorded", [] { return ArchiveError(AK::archivedButNotRecorded, u"/x"_s).description(); },
         u"The archives were created, but the archive list could not be saved. Sorvaline corrects the list the next time it opens."_s},
        {"itemMovedAsideTo keeps a path with a percent sign", [] { return Copy::itemMovedAsideTo(u"/a/100%@ b"_s); },
         u"This item changed after the scan. It was moved aside to /a/100%@ b and could not be moved back. Nothing was removed."_s},
        {"corruptLine", [] { return DeletionLogError::corruptLine(12).description(); },
         u"Line 12 of the deletion log could not be read. Nothing was changed."_s},
        {"quarantine moveFailed hides path and code", [] { return QuarantineError(QK::moveFailed, u"/p"_s, 13).description(); },
         u"1 file could not be moved. All files of this item are in their place."_s},
        {"quarantine moveFailed for want of space says the disk is full", [] { return QuarantineError(QK::moveFailed, u"/p"_s, ENOSPC).description(); },
         u"The disk is full. Nothing was moved."_s},
        {"quarantine moveFailed over quota says the disk is full", [] { return QuarantineError(QK::moveFailed, u"/p"_s, EDQUOT).description(); },
         u"The disk is full. Nothing was moved."_s},
        {"quarantine diskFull", [] { return QuarantineError(QK::diskFull, u"/p"_s).description(); },
         u"The disk is full. Nothing was moved."_s},
        {"archive sourceOnAnotherDisk", [] { return ArchiveError(AK::sourceOnAnotherDisk, u"/x"_s).description(); },
         u"This location is on another disk than the archive folder. Nothing was archived."_s},
        {"manifestSaveFailed", [] { return QuarantineError::manifestSaveFailed({}).description(); },
         u"The files were deleted, but the quarantine list could not be saved. Sorvaline corrects the list the next time it opens."_s},
        {"invalidAge", [] { return QuarantineError(QK::invalidAge).description(); }, u"The number of days must be 0 or more."_s},
        {"skip rootUnusable", [] { return message(QuarantinePurgeSkipReason::rootUnusable); },
         u"The quarantine folder on this disk cannot be used: the disk is read-only or access is not allowed. The entry stays in the list."_s},
        {"restoredFoldersRecreated of 1", [] { return Copy::restoredFoldersRecreated(1); },
         u"Restored. 1 folder that was no longer there was created again."_s},
    });
}

// Labels, lines and input errors of the command line. What the user typed is quoted back in the
// errors, as with "5XB" and "abc", and the limits of --days come from the arguments 7 and 365.
TEST_F(CatalogueTextsTest, CommandLineTexts)
{
    // Kilobytes are shown without decimals: 1'500 bytes are 1.5 KB and read "2 KB", while
    // gigabytes keep one, as in "3.4 GB". For safetyLabel the order of the checks matters: locked
    // wins over irreversible, and irreversible wins over green, so (locked, true) is "Locked" and
    // (green, true) is "Irreversible". The reason "50% (%@)" in failedLabel has to survive as it
    // is, because it is a value and not part of the format.
    check({
        {"cliCanBeFreedLine", [] { return Copy::cliCanBeFreedLine(3'400'000'000, u"5 items"_s); }, u"3.4 GB can be freed (5 items)"_s},
        {"cliLockedLabel of 0", [] { return Copy::cliLockedLabel(0); }, u"Locked: 0 bytes"_s},
        {"couldNotReadSize", [] { return Copy::couldNotReadSize(u"5XB"_s); },
         u"Could not read \"5XB\" as a size. Use bytes or a unit, for example 500MB."_s},
        {"notQuarantineEntryId", [] { return Copy::notQuarantineEntryId(u"abc"_s); },
         u"\"abc\" is not a quarantine entry id. Run quarantine list to see them."_s},
        {"daysMustWholeNumber", [] { return Copy::daysMustWholeNumber(7, 365); }, u"--days must be a whole number from 7 to 365."_s},
        {"sourceTitle appCaches", [] { return Copy::sourceTitle(SourceID::appCaches); }, u"App caches"_s},
        {"sourceTitle packageCaches", [] { return Copy::sourceTitle(SourceID::packageCaches); }, u"Package Caches"_s},
        {"safetyLabel locked irreversible", [] { return Copy::safetyLabel(SafetyLevel::locked, true); }, u"Locked"_s},
        {"safetyLabel green irreversible", [] { return Copy::safetyLabel(SafetyLevel::green, true); }, u"Irreversible"_s},
        {"safetyLabel yellow", [] { return Copy::safetyLabel(SafetyLevel::yellow, false); }, u"Recoverable"_s},
        {"wouldRemoveDirectly", [] { return Copy::wouldRemoveDirectly(); }, u"Would remove directly \u00B7 rebuilt by its app when needed"_s},
        {"failedLabel", [] { return Copy::failedLabel(u"npm cache"_s, u"50% (%@)"_s); }, u"Failed: npm cache (50% (%@))"_s},
        {"itemsCleanedLine", [] { return Copy::itemsCleanedLine(2, 1'500); }, u"Items cleaned: 2 (2 KB)"_s},
        {"cleaningThroughAgentsOff", [] { return Copy::cleaningThroughAgentsOff(); },
         u"Cleaning through agents is off. Turn it on in Settings > Agents."_s},
    });
}

// The longest text here is worktreeIfRemoved, which is put together from sentences in a fixed
// order: the deletion, the branch, the commit, the integration, the ignored files and the kept
// files. A sentence is left out when it has nothing to say, so the rows differ in which ones they
// switch on.
TEST_F(CatalogueTextsTest, AgentEditorModelAndWorktreeTexts)
{
    // Means that no branch is checked out. The lambdas that use it capture by value with [=], so
    // each holds its own copy.
    const auto none = std::optional<QString>();
    // The second argument of worktreeIfRemoved shows only without a branch: with branch x it is
    // true and adds nothing, with none it adds the sentence about a branch or tag. Kept files
    // change the opening too: with 2 of them "without quarantine" is dropped, since those files do
    // go to quarantine. Pull request 12345 is an identifier, so it has no group separator,
    // although U.S. English writes the quantity as 12,345. In worktreeUncommittedLock a count of 0
    // is still named and takes the plural.
    check({
        {"editorExtensionDownloadsTitle", [] { return Copy::editorExtensionDownloadsTitle(u"VS Code"_s); }, u"VS Code extension downloads"_s},
        {"jetBrainsCachesSuffix", [] { return Copy::jetBrainsCachesSuffix(u"PyCharm"_s, u"2024.1"_s); }, u"PyCharm 2024.1 caches"_s},
        {"sharedBlobStays", [] { return Copy::sharedBlobStays(4'100'000'000); }, u"4.1 GB is shared with other models and stays."_s},
        {"databaseArchivedNotDeleted", [] { return Copy::databaseArchivedNotDeleted(); },
         u"The database is archived, not deleted. Restore the archive in Sorvaline to bring it back."_s},
        {"worktreeTitle without branch", [=] { return Copy::worktreeTitle(u"feat"_s, none); }, u"Worktree feat, no branch"_s},
        {"worktreeWhat", [] { return Copy::worktreeWhat(u"main"_s); },
         u"A git worktree: a second checkout of the repository. Branch main."_s},
        {"squash-merged pull request keeps plain digits", [] { return *Copy::worktreeIntegrationNote(Integration::squashMerged(12345)); },
         u"Its commits were merged on GitHub in pull request #12345."_s},
        {"ifRemoved, nothing ignored, not integrated", [] { return Copy::worktreeIfRemoved(u"x"_s, true, Integration::notIntegrated(), 0, 0, 0); },
         u"git worktree remove deletes this folder directly, without quarantine. The branch x and its commits stay in the repository."_s},
        {"ifRemoved, ignored items", [=] { return Copy::worktreeIfRemoved(none, false, Integration::pushed(u"origin/x"_s), 3, 2'000'000, 0); },
         u"git worktree remove deletes this folder directly, without quarantine. No branch is checked out here. Its commits are also on origin/x. 3 ignored files and folders (2 MB) are deleted with it."_s},
        {"ifRemoved, kept files", [=] { return Copy::worktreeIfRemoved(none, true, Integration::merged(u"main"_s), 0, 0, 2); },
         u"git worktree remove deletes this folder directly. No branch is checked out here. Its commit is on a branch or tag, so it stays in the repository. Its commits are already on main. 2 files that are not build output (like .env) go to quarantine for 7 days. Build output is deleted."_s},
        {"worktreeArtifactsFate with output", [] { return Copy::worktreeArtifactsFate(1, 4, 3'000'000'000); },
         u"1 file that is not build output (like .env) goes to quarantine for 7 days. Build output (4 items, 3 GB) is deleted."_s},
        {"worktreeUncommittedLock", [] { return Copy::worktreeUncommittedLock(0, 3); },
         u"0 changed tracked files and 3 untracked files are not committed. Commit them to make this worktree available."_s},
        {"staleWorktreeRecordsTitle", [] { return Copy::staleWorktreeRecordsTitle(2, u"app"_s); }, u"2 stale worktree records in app"_s},
    });
    // No note is an empty optional and not an empty text, so a caller has to test it before
    // reading through it. The squash-merged row may skip the test because that state has a note.
    EXPECT_EQ(Copy::worktreeIntegrationNote(Integration::unknown()), std::nullopt);
    // This agrees with the worktreeIfRemoved row for branch x, which is not integrated either and
    // gets no sentence about where its commits are.
    EXPECT_EQ(Copy::worktreeIntegrationNote(Integration::notIntegrated()), std::nullopt);
}

// Names of tools, profiles, versions and images are put into the texts as given: "arm64-v8a",
// "redis:7" and "2024-05-01-101010" must come out letter for letter, without being read as numbers
// or dates.
TEST_F(CatalogueTextsTest, DeveloperToolAndEverydaySourceTexts)
{
    // An empty kind needs a text of its own: putting it in front of "build output" would leave a
    // leading space and a small first letter. The functions whose names end in Prefix return the
    // whole title with the name already in it, so nothing has to be appended. In
    // localSnapshotsNotListedDetail the cause follows the sentence in brackets.
    check({
        {"buildOutputWhat with empty kind", [] { return Copy::buildOutputWhat(QString(), u"web"_s); },
         u"Build output for web. Rebuilt by the next build."_s},
        {"buildOutputWhat with kind", [] { return Copy::buildOutputWhat(u"Rust"_s, u"web"_s); },
         u"Rust build output for web. Rebuilt by the next build."_s},
        {"androidImageTitle", [] { return Copy::androidImageTitle(u"34"_s, u"google_apis"_s, u"arm64-v8a"_s); },
         u"Android system image 34, google_apis, arm64-v8a"_s},
        {"dockerImageTitlePrefix", [] { return Copy::dockerImageTitlePrefix(u"redis:7"_s); }, u"Docker image redis:7"_s},
        {"simctlRuntimeDeleteDeletes", [] { return Copy::simctlRuntimeDeleteDeletes(u"iOS 17.2"_s); },
         u"simctl runtime delete deletes this image directly, without quarantine. iOS 17.2 simulators, Xcode Previews and test devices that use it stop working until Xcode downloads it again."_s},
        {"xcodeDownloadsNeededDownload", [] { return Copy::xcodeDownloadsNeededDownload(7'300'000'000); },
         u"Xcode downloads it again when needed: a 7.3 GB download."_s},
        {"simulatorQuarantineNote", [] { return Copy::simulatorQuarantineNote(); },
         u"Xcode keeps listing this simulator until it restarts. Don't open it while it's in quarantine."_s},
        {"showsSizeOnlyNote", [] { return Copy::showsSizeOnlyNote(); }, u"Sorvaline only shows this size. It does not remove anything here."_s},
        {"browserProfileCacheTitle", [] { return Copy::browserProfileCacheTitle(u"Chrome"_s, u"Work"_s); }, u"Chrome cache (Work)"_s},
        {"localSnapshotsNotListedDetail", [] { return Copy::localSnapshotsNotListedDetail(u"tmutil failed"_s); },
         u"Local snapshots could not be listed. (tmutil failed)"_s},
        {"localSnapshotTitlePrefix", [] { return Copy::localSnapshotTitlePrefix(u"2024-05-01-101010"_s); },
         u"Local snapshot 2024-05-01-101010"_s},
        {"diskImagesInstallersArchives", [] { return Copy::diskImagesInstallersArchives(); },
         u"Disk images, installers and archives (.dmg, .pkg, .zip) in your Downloads folder."_s},
    });
}
