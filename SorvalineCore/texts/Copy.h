#pragma once
// The core's text catalogue: every user-facing sentence of the core, keyed by its English text.
// The texts of actions and stores, of the command-line tool and of the scan sources are declared
// in the other Copy*.h headers of this folder, in the same namespace.
#include "model/Bucket.h"
#include "model/NotShownReason.h"
#include "texts/LocalizationValue.h"
#include "texts/StringTables.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace sorvaline::Copy {

// ---- Mechanism -------------------------------------------------------------------------------

// The text of a value in the current language: the override of this thread if set, else the
// process locale. A counted text takes the plural form that its first count selects in the table's
// language. A missing translation, or one whose placeholders differ from the key's, gives the
// English key; arguments are inserted in one pass and never read as a format.
QString localized(const LocalizationValue& value);
// The same with explicit string tables and language (the seam for tables from a given folder).
QString localized(const LocalizationValue& value, const StringTables& tables, const QLocale& locale);

// A plain text without arguments as its own key.
QString localizedLabel(const QString& text);

// A byte count in the system's file-size style. Follows the process locale, never the override.
QString formatBytes(qint64 bytes);

// The string tables compiled into the core, found once per process.
const StringTables& coreBundle();

// The language override of the calling thread (none by default).
std::optional<QLocale> localeOverride();

// Sets the calling thread's language override for its lifetime and restores the previous one
// afterwards. Worker threads do not inherit it: read localeOverride() before starting one and
// open a LocaleOverride with that value inside it.
class LocaleOverride {
public:
    explicit LocaleOverride(std::optional<QLocale> locale);
    ~LocaleOverride();
    LocaleOverride(const LocaleOverride&) = delete;
    LocaleOverride& operator=(const LocaleOverride&) = delete;

private:
    std::optional<QLocale> previous_;
};

// ---- Buckets and disk accounting --------------------------------------------------------------

QString bucketTitle(Bucket bucket);
QString bucketDetail(Bucket bucket);
// The byte count is used by fullDiskAccessOff (what more access would show) and fileSystemReserve (the
// reserve's size) only.
QString notShownReason(NotShownReason reason, qint64 bytes);
QString purgeableNote();
QString snapshotsPurgeableLine(qint64 count, qint64 bytes);
QString nextBuildInstallRecreates();

// ---- Monitoring alerts and Claude Code session groups -----------------------------------------

QString claudeSessionGroupWhat(qint64 count, const QString& project, const QString& month);
QString grewFastBody(const QString& name, qint64 bytes);
QString openListSeeHolds();
QString diskFreePercent(qint64 percent);
QString runScanSeeCleaned();
QString untouchedLargeBody(const QString& name, qint64 days);
QString reviewInList(qint64 bytes);
QString lastTimeMachineBackup(qint64 days);
QString backUpLargeCleanup();
QString timeMachineNotSet();
QString setUpBackupDisk();

// ---- Cleanup cards and cleanup alerts ---------------------------------------------------------

QString comesBackOverTime();
QString partInYourFolders();
QString quarantineSpaceReturns();
QString removesFromFolders();
QString movedToQuarantineForDays();
QString rebuiltByApp();
QString cleanupMovedBody(qint64 count, qint64 bytes);
QString cleanupArchivedBody(qint64 count, qint64 bytes);
QString restoreWithin7DaysHint();
QString restoreFromArchivesHint();

// ---- Administrator prompt and running-application locks ---------------------------------------

QString adminPrompt(const QString& purpose);
QString snapshotAdminPurpose();
QString appRunningLock(const QString& name);
QString appRunningUnknownLock(const QString& name);
QString claudeDesktopSandboxNote();

} // namespace sorvaline::Copy
