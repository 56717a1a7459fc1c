// The general texts: buckets and disk accounting, monitoring alerts, cleanup cards and alerts,
// the administrator prompt and running-application locks.
#include "texts/Copy.h"
#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::appName;
using detail::text;

// Maps each bucket to its heading. The switch has no default, so a compiler with switch warnings
// can point out a new bucket that lacks a text.
QString bucketTitle(Bucket bucket)
{
    switch (bucket) {
    case Bucket::needs: return text(u"Your Mac needs this"_s);
    case Bucket::safe: return text(u"Safe to remove"_s);
    case Bucket::comesBack: return text(u"Comes back"_s);
    case Bucket::yourCall: return text(u"Your call"_s);
    case Bucket::notShown: return text(u"Not shown by macOS"_s);
    }
    // Reached only with a value outside the listed buckets; the result is then a null QString and
    // no heading.
    return {};
}

// The explanation that goes with bucketTitle. A new bucket needs a case in both functions,
// otherwise one of the two comes back empty.
QString bucketDetail(Bucket bucket)
{
    switch (bucket) {
    case Bucket::needs: return text(u"macOS and your apps use this. Shown, never offered."_s);
    case Bucket::safe: return text(u"Rebuilt by its app when needed. Space frees right away."_s);
    case Bucket::comesBack: return text(u"Safe to remove, and it fills up again as you work."_s);
    case Bucket::yourCall:
        // The quarantine period is written here, in quarantineSpaceReturns and in
        // movedToQuarantineForDays as a number, and in restoreWithin7DaysHint as part of the
        // sentence. Change all of them together.
        return text(u"Single copies. Moved to Quarantine for %lld days if you remove them."_s, {qint64(7)});
    case Bucket::notShown: return text(u"Space macOS does not let apps measure."_s);
    }
    return {};
}

// Only the Full Disk Access and file system reserve cases use bytes; the other reasons ignore it,
// so its value does not matter there.
QString notShownReason(NotShownReason reason, qint64 bytes)
{
    switch (reason) {
    case NotShownReason::fullDiskAccessOff:
        return text(u"Up to %@ more with Full Disk Access."_s, {formatBytes(bytes)});
    case NotShownReason::adminOnlyFolders: return text(u"Some system folders only an administrator can read."_s);
    case NotShownReason::recoveryNotMeasured: return text(u"The recovery volume could not be measured."_s);
    case NotShownReason::otherUsers: return text(u"Other users' folders."_s);
    // Only Linux reads a reserve, so this text names its tools.
    case NotShownReason::fileSystemReserve:
        // Example: with 100 GB in total, 60 GB used and 5 GB in reserve, df shows 35 GB as Avail.
        // Used and Avail then add up to 95 GB, and this line accounts for the other 5 GB.
        return text(u"%@ that the file system keeps in reserve for the administrator (root). df counts it neither as Used nor as Avail."_s,
                    {formatBytes(bytes)});
    case NotShownReason::overheadAndCopies: return text(u"Disk format overhead and shared copies of files."_s);
    }
    return {};
}

QString purgeableNote()
{
    return text(u"macOS clears this itself when space runs low. If you remove it now, it comes back right away."_s);
}

QString snapshotsPurgeableLine(qint64 count, qint64 bytes)
{
    return text(u"%lld snapshots \u00B7 part of %@ purgeable space"_s, {count, formatBytes(bytes)});
}

QString nextBuildInstallRecreates() { return text(u"The next build or install recreates it."_s); }

// The month comes as finished text, and the arguments follow the sentence: count, project, month.
QString claudeSessionGroupWhat(qint64 count, const QString& project, const QString& month)
{
    return text(u"%lld Claude Code sessions from %@, last changed in %@, with their attachments."_s,
                {count, project, month});
}

// These 7 days are the period over which growth is measured. They are unrelated to the 7 days in
// quarantine and are fixed in the text, so the caller must measure over the same span.
QString grewFastBody(const QString& name, qint64 bytes)
{
    return text(u"%@ grew by %@ in the last 7 days."_s, {name, formatBytes(bytes)});
}

QString openListSeeHolds() { return text(u"Open it in the list to see what it holds."_s); }

// The doubled %% stands for one percent sign, so 12 gives "12% of the disk is free."
QString diskFreePercent(qint64 percent) { return text(u"%lld%% of the disk is free."_s, {percent}); }

QString runScanSeeCleaned() { return text(u"Run a scan to see what can be cleaned up."_s); }

QString untouchedLargeBody(const QString& name, qint64 days)
{
    return text(u"%@ has not been used for %lld days."_s, {name, days});
}

QString reviewInList(qint64 bytes) { return text(u"%@. Review it in the list."_s, {formatBytes(bytes)}); }

QString lastTimeMachineBackup(qint64 days)
{
    return text(u"Last Time Machine backup was %lld days ago."_s, {days});
}

QString backUpLargeCleanup() { return text(u"Back up before a large cleanup."_s); }

QString timeMachineNotSet() { return text(u"Time Machine is not set up."_s); }

QString setUpBackupDisk() { return text(u"Set up a backup disk in System Settings before a large cleanup."_s); }

QString comesBackOverTime() { return text(u"Comes back over time"_s); }

QString partInYourFolders() { return text(u"Part of it is in your folders"_s); }

// The space is not free right after the move, because quarantined files still occupy the disk
// until the period ends or quarantine is emptied.
QString quarantineSpaceReturns()
{
    return text(u"Moved to Quarantine \u00B7 space returns in %lld days or with Empty Now"_s, {qint64(7)});
}

QString removesFromFolders() { return text(u"Removes these files from their folders."_s); }

QString movedToQuarantineForDays() { return text(u"Moved to Quarantine for %lld days"_s, {qint64(7)}); }

QString rebuiltByApp() { return text(u"Rebuilt by its app when needed"_s); }

QString cleanupMovedBody(qint64 count, qint64 bytes)
{
    return text(u"Moved %lld items (%@) to quarantine."_s, {count, formatBytes(bytes)});
}

QString cleanupArchivedBody(qint64 count, qint64 bytes)
{
    return text(u"Archived %lld items (%@)."_s, {count, formatBytes(bytes)});
}

QString restoreWithin7DaysHint() { return text(u"You can restore them for 7 days."_s); }

// For archived items, which have no time limit in this text, unlike the quarantine hint above.
QString restoreFromArchivesHint() { return text(u"You can restore them from Archives."_s); }

// The purpose completes the sentence after "to", so it must start with a lowercase verb and have
// no full stop. snapshotAdminPurpose has that form and gives "... password to remove a local Time
// Machine snapshot."
QString adminPrompt(const QString& purpose)
{
    return text(u"%@ needs your administrator password to %@."_s, {appName(), purpose});
}

QString snapshotAdminPurpose() { return text(u"remove a local Time Machine snapshot"_s); }

QString appRunningLock(const QString& name) { return text(u"%@ is running. Close it to clean this up."_s, {name}); }

// For a check that gave no answer. The item stays locked as if the application were running, but
// asking the user to close it would be no help, so the text points to the next scan.
QString appRunningUnknownLock(const QString& name)
{
    return text(u"Could not check whether %@ is running. Locked until the next scan."_s, {name});
}

QString claudeDesktopSandboxNote()
{
    return text(u"Claude Desktop's sandbox image. %@ does not remove it."_s, {appName()});
}

} // namespace sorvaline::Copy
