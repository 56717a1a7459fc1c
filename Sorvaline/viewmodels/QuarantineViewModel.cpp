/*
 * Reads the quarantine and the archives through access_, keeps them as values and as rows, and
 * runs restores and purges on them. Work the user starts goes through runOperation, which allows
 * one run at a time, reloads both lists and only then sets the outcome message; the purge of
 * expired entries runs beside it and reports through its own notice. Loads may overlap, so each
 * takes a number at its start that decides whether its result is written. The setters emit only on
 * a real difference.
 */
#include "viewmodels/QuarantineViewModel.h"

#include "actions/QuarantinePurgeSkipReason.h"
#include "actions/QuarantineRetentionPeriod.h"
#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "sources/SimulatorSource.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/PropertyUpdate.h"
#include "viewmodels/QuarantineAgeChange.h"

#include <QFile>
#include <QGuiApplication>

namespace sorvaline {

namespace {

const QString& scanAgainText()
{
    // Looked up on the first call and kept, so later calls return the same string.
    static const QString text = AppText::text(QStringLiteral("Scan again to update the totals."));
    return text;
}

const QString& purgeFailedText()
{
    static const QString text = AppText::text(QStringLiteral("Couldn't finish emptying old items. Scan again to update the totals."));
    return text;
}

QString joined(const QStringList& parts)
{
    return parts.join(u' ');
}

// With nothing removed there is no line at all, rather than one that speaks of zero bytes.
QStringList freedLines(qint64 freedBytes, const std::vector<QUuid>& removed)
{
    if (removed.empty())
        return {};
    return {AppText::text(QStringLiteral("Freed %@."), {formatByteCount(freedBytes)})};
}

// Judges the entry by the original paths of all its moves together; the note is empty when the
// check says no.
QString simulatorNote(const QuarantineEntry& entry)
{
    std::vector<std::filesystem::path> originals;
    for (const auto& move : entry.moves)
        originals.push_back(move.original);
    return SimulatorSource::holdsDeviceFolder(originals) ? Copy::simulatorQuarantineNote() : QString();
}

std::vector<SafetyNetRowData> quarantineRows(const std::vector<QuarantineEntry>& entries)
{
    std::vector<SafetyNetRowData> rows;
    for (const auto& entry : entries) {
        // A purge that stopped part way matters more than the simulator note, so it takes the
        // note's place, and the last field of the row is false.
        const bool purging = entry.state == QuarantineEntryState::purging;
        rows.push_back({entry.id.toString(QUuid::WithoutBraces), entry.title, entry.movedAt, entry.bytes,
                        purging ? Copy::emptyingStoppedPartWay() : simulatorNote(entry), {}, !purging});
    }
    return rows;
}

// Archive rows carry the folder path that quarantine rows leave empty, and no note. decodeName
// turns the native path into a QString; showInFileManager goes the other way with encodeName.
std::vector<SafetyNetRowData> archiveRows(const std::vector<ArchiveEntry>& entries)
{
    std::vector<SafetyNetRowData> rows;
    for (const auto& entry : entries)
        rows.push_back({entry.id.toString(QUuid::WithoutBraces), entry.title, entry.createdAt, entry.bytesAfter, {},
                        QFile::decodeName(entry.archiveURL.c_str())});
    return rows;
}

// The report a failed save still carries: the files are gone even though the list was not written.
std::optional<QuarantinePurgeReport> unsavedPurgeReport(const ActionFailure& failure)
{
    const auto* error = std::get_if<QuarantineError>(&failure);
    // Other failures give none, and the callers then fall back to a plain error text.
    if (!error || error->kind != QuarantineError::Kind::manifestSaveFailed)
        return std::nullopt;
    return error->report;
}

} // namespace

namespace SafetyNetNotices {

// With 2 recreated folders and a folder left behind, the result is the recreated-folders text, the
// left-behind text and the scan-again text, joined by spaces. A count below 1 gives the plain
// "Restored." instead of the first.
QString restoreMessage(qint64 recreatedFolders, bool archiveFolderLeftBehind)
{
    static const QString restored = AppText::text(QStringLiteral("Restored."));
    static const QString leftBehind =
        AppText::text(QStringLiteral("The archive folder could not be removed. It still takes space."));
    QStringList lines;
    lines.append(recreatedFolders < 1 ? restored : Copy::restoredFoldersRecreated(recreatedFolders));
    if (archiveFolderLeftBehind)
        lines.append(leftBehind);
    lines.append(scanAgainText());
    return joined(lines);
}

QStringList skipMessages(const std::vector<QuarantinePurgeSkip>& skips)
{
    QStringList messages;
    for (const auto& skip : skips) {
        // Compared by text and kept in the order first seen: skips for reasons A, B and A give the
        // texts of A and B once each.
        const QString text = message(skip.reason);
        if (!messages.contains(text))
            messages.append(text);
    }
    return messages;
}

// With nothing removed and nothing skipped, only the scan-again sentence remains.
QString emptyNotice(const QuarantinePurgeReport& report)
{
    return joined(freedLines(report.freedBytes, report.removedEntryIDs) + skipMessages(report.skipped)
                  + QStringList{scanAgainText()});
}

QString listNotSavedNotice(const QuarantinePurgeReport& report)
{
    return joined(freedLines(report.freedBytes, report.removedEntryIDs)
                  + QStringList{Copy::quarantineDeletedListUnsaved()} + skipMessages(report.skipped)
                  + QStringList{scanAgainText()});
}

} // namespace SafetyNetNotices

QuarantineViewModel::QuarantineViewModel(std::shared_ptr<SafetyNetAccessing> access,
                                         std::shared_ptr<FileRevealing> revealer, QObject* parent)
    : QObject(parent), access_(std::move(access)), revealer_(std::move(revealer))
{
    // The notes have no storage of their own: they are put together from these three texts, so a
    // change of any of them must announce the notes too.
    connect(this, &QuarantineViewModel::messageChanged, this, &QuarantineViewModel::notesChanged);
    connect(this, &QuarantineViewModel::loadErrorChanged, this, &QuarantineViewModel::notesChanged);
    connect(this, &QuarantineViewModel::purgeNoticeChanged, this, &QuarantineViewModel::notesChanged);
}

QStringList QuarantineViewModel::notes() const
{
    QStringList texts;
    // Pointers, because an initializer list of the optionals themselves would copy them.
    for (const auto* note : {&loadError_, &purgeNotice_, &message_}) {
        if (*note)
            texts.append(**note);
    }
    return texts;
}

void QuarantineViewModel::setAnimatesEntryChanges(bool animates)
{
    if (updateField(animatesEntryChanges_, animates))
        Q_EMIT animatesEntryChangesChanged();
}

void QuarantineViewModel::keepEmptyConfirmationToEntries()
{
    if (!emptyConfirmation_)
        return;
    // Entries added since the question are not named by it, so they are neither counted nor emptied.
    EmptyConfirmation kept{emptyConfirmation_->id, 0, {}};
    // Asked about A (10 bytes) and B (5 bytes), then a load brings B and C (7 bytes): the question
    // now names B alone, with 5 bytes. The size is summed afresh from the entries, so it also
    // follows a changed entry.
    for (const auto& entry : entries_) {
        if (emptyConfirmation_->entryIDs.contains(entry.id)) {
            kept.entryIDs.insert(entry.id);
            kept.bytes += entry.bytes;
        }
    }
    setEmptyConfirmation(kept.entryIDs.isEmpty() ? std::nullopt : std::optional<EmptyConfirmation>(std::move(kept)));
}

void QuarantineViewModel::setEmptyConfirmation(std::optional<EmptyConfirmation> confirmation)
{
    if (updateField(emptyConfirmation_, std::move(confirmation)))
        Q_EMIT emptyConfirmationChanged();
}

// Sums entries_ only. Incomplete entries are left out, which is what partlyInQuarantineNote tells
// the user.
qint64 QuarantineViewModel::quarantinedBytes() const
{
    qint64 total = 0;
    for (const auto& entry : entries_)
        total += entry.bytes;
    return total;
}

QString QuarantineViewModel::inQuarantineText() const
{
    return AppText::text(QStringLiteral("In quarantine: %@"), {formatByteCount(quarantinedBytes())});
}

QString QuarantineViewModel::freesIfEmptiedText() const
{
    return AppText::text(QStringLiteral("Frees if emptied now: %@"), {formatByteCount(quarantinedBytes())});
}

// Empty lists alone are not enough: before the first load, or after a failed read, they are empty
// as well, and only the loaded flag tells these cases apart.
bool QuarantineViewModel::showsEmptyQuarantine() const
{
    return quarantineLoaded_ && entries_.empty() && incomplete_.empty();
}

QString QuarantineViewModel::emptyConfirmationMessage(qint64 bytes)
{
    return AppText::text(QStringLiteral("This deletes %@ in quarantine. This can't be undone."), {formatByteCount(bytes)});
}

QString QuarantineViewModel::pendingEmptyMessage() const
{
    return emptyConfirmation_ ? emptyConfirmationMessage(emptyConfirmation_->bytes) : QString();
}

// Reads the quarantine, then the archives, and writes both results together with no wait in
// between. Either read may fail without stopping the other.
QCoro::Task<> QuarantineViewModel::load()
{
    setMessage(std::nullopt);
    // Taken before the first wait, so the numbers follow the order in which loads start, not the
    // order in which they end.
    const quint64 generation = ++loadsStarted_;
    // The copy in the coroutine's frame keeps the accessor alive across the waits.
    const std::shared_ptr<SafetyNetAccessing> access = access_;
    QCoro::Task<Attempt<std::vector<QuarantineEntry>>> readingQuarantine = tasks_.guard(access->quarantineEntries());
    const Attempt<std::vector<QuarantineEntry>> quarantine = co_await readingQuarantine;
    QCoro::Task<Attempt<std::vector<ArchiveEntry>>> readingArchives = tasks_.guard(access->archiveEntries());
    const Attempt<std::vector<ArchiveEntry>> archives = co_await readingArchives;
    // The waits are over, so a later cancelQuietLoads must no longer find this number.
    quietLoads_.remove(generation);
    // remove says whether the number was there, so a cancelled load is noticed and forgotten in
    // one step. It leaves lastWrittenLoad_ alone, so an older load still under way may yet write
    // its lists.
    if (cancelledLoads_.remove(generation))
        co_return;
    // A load that started before the last one written read an older disk: its lists would go back in time.
    if (generation < lastWrittenLoad_)
        co_return;
    // If loads 1 and 2 overlap and 2 ends first, this becomes 2, and load 1 then fails the check
    // above.
    lastWrittenLoad_ = generation;
    // Taken before the flags and lists change, because the answer is computed from them; the
    // signal at the end goes out only if it flipped.
    const bool showedEmpty = showsEmptyQuarantine();
    // The flags go first, so their signals are sent while the lists still hold the previous read.
    setQuarantineLoaded(bool(quarantine.result));
    setArchivesLoaded(bool(archives.result));
    // A failed read is written as an empty list, not as the previous one. For the quarantine this
    // also drops a pending empty question, as none of its entries is left.
    writeLists(quarantine.result ? *quarantine.result : std::vector<QuarantineEntry>{},
               archives.result ? *archives.result : std::vector<ArchiveEntry>{});
    // Two reads share one error text. The quarantine's error wins, the archives' error shows only
    // when the quarantine was read, and two good reads clear it.
    if (!quarantine.result)
        setLoadError(actionErrorMessage(quarantine.result.error()));
    else if (!archives.result)
        setLoadError(actionErrorMessage(archives.result.error()));
    else
        setLoadError(std::nullopt);
    if (showedEmpty != showsEmptyQuarantine())
        Q_EMIT showsEmptyQuarantineChanged();
}

// Splits both lists by state; an entry in a state not tested here appears in no list. The vectors
// come by value, so that their entries can be moved out.
void QuarantineViewModel::writeLists(std::vector<QuarantineEntry> quarantine, std::vector<ArchiveEntry> archives)
{
    std::vector<QuarantineEntry> committed;
    std::vector<QuarantineEntry> incomplete;
    for (auto& entry : quarantine) {
        // An entry whose emptying stopped stays with the items, so that Empty Now can finish it.
        if (entry.state == QuarantineEntryState::committed || entry.state == QuarantineEntryState::purging)
            committed.push_back(std::move(entry));
        else if (entry.state == QuarantineEntryState::incomplete)
            incomplete.push_back(std::move(entry));
    }
    std::vector<ArchiveEntry> complete;
    std::vector<ArchiveEntry> incompleteArchives;
    for (auto& entry : archives) {
        if (entry.state == ArchiveEntryState::committed)
            complete.push_back(std::move(entry));
        else if (entry.state == ArchiveEntryState::incomplete)
            incompleteArchives.push_back(std::move(entry));
    }
    // Compares the whole list, so a reload that finds nothing new touches no rows and sends no
    // signal.
    if (updateField(entries_, std::move(committed))) {
        entryRows_.merge(quarantineRows(entries_));
        // Rows and question are brought in line before entriesChanged, so whoever listens to it
        // finds the totals, the rows and the question in agreement.
        keepEmptyConfirmationToEntries();
        Q_EMIT entriesChanged();
    }
    // This list and the two archive lists have no change signal in this class; their properties
    // are constant pointers to row lists, which take in the changes through merge.
    if (updateField(incomplete_, std::move(incomplete)))
        incompleteRows_.merge(quarantineRows(incomplete_));
    if (updateField(archives_, std::move(complete)))
        archiveRows_.merge(archiveRows(archives_));
    if (updateField(incompleteArchives_, std::move(incompleteArchives)))
        incompleteArchiveRows_.merge(archiveRows(incompleteArchives_));
}

// A call during another run returns at once, with no work done and no message. Otherwise the
// work's result, an error or a success text, is held back until the lists have been read again.
QCoro::Task<> QuarantineViewModel::runOperation(Work work)
{
    // Nothing waits between this check and setWorking, so on the one GUI thread two calls cannot
    // both get past it.
    if (isWorking_)
        co_return;
    setWorking(true);
    setMessage(std::nullopt);
    // The work is a lambda coroutine that reads its captures from the closure. The closure lives
    // in the work parameter, in this coroutine's frame, and so must stay until the wait is over.
    QCoro::Task<std::optional<QString>> working = tasks_.guard(work());
    std::optional<QString> outcome = co_await working;
    // Set before the load, so that the list change it writes is already marked as animated.
    setAnimatesEntryChanges(true);
    QCoro::Task<> loading = load();
    co_await loading;
    // load() clears the message when it starts, so the outcome must be set after it or it would be
    // lost.
    setMessage(std::move(outcome));
    // Last, so that no further run can begin while the lists are still being read again.
    setWorking(false);
}

QCoro::Task<> QuarantineViewModel::restore(QUuid entryID)
{
    const std::shared_ptr<SafetyNetAccessing> access = access_;
    QCoro::Task<> running = runOperation([access, entryID]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<Attempt<QuarantineRestoreReport>> restoring = access->restoreQuarantineEntry(entryID);
        const auto restored = co_await restoring;
        if (!restored.result)
            co_return actionErrorMessage(restored.result.error());
        // There is no archive folder in a quarantine restore, so that part of the message is
        // always off.
        co_return SafetyNetNotices::restoreMessage(qint64(restored.result->recreatedDirectories.size()), false);
    });
    co_await running;
}

QCoro::Task<> QuarantineViewModel::restoreArchive(QUuid entryID)
{
    const std::shared_ptr<SafetyNetAccessing> access = access_;
    QCoro::Task<> running = runOperation([access, entryID]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<Attempt<ArchiveRestoreReport>> restoring = access->restoreArchiveEntry(entryID);
        const auto restored = co_await restoring;
        if (!restored.result)
            co_return actionErrorMessage(restored.result.error());
        // A leftover folder does not make the restore a failure; it only adds the sentence that it
        // still takes space.
        co_return SafetyNetNotices::restoreMessage(qint64(restored.result->recreatedDirectories.size()),
                                                   restored.result->leftoverFolder.has_value());
    });
    co_await running;
}

// Runs outside runOperation, so it neither sets nor checks isWorking_. It reports through the
// purge notice, which the load at the end leaves alone, while it clears the message.
QCoro::Task<> QuarantineViewModel::purgeExpired()
{
    const std::shared_ptr<SafetyNetAccessing> access = access_;
    QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> purging = tasks_.guard(access->purgeExpiredEntries());
    const auto purged = co_await purging;
    if (purged.result) {
        // Success without a report leaves the earlier notice as it is and skips the reload.
        if (!*purged.result)
            co_return;
        // Only skips are worth a notice here; a purge that skipped nothing clears the old notice
        // and does not mention what it freed.
        const QStringList skips = SafetyNetNotices::skipMessages((*purged.result)->skipped);
        setPurgeNotice(skips.isEmpty() ? std::nullopt : std::optional<QString>(joined(skips)));
    } else if (const auto unsaved = unsavedPurgeReport(purged.result.error())) {
        setPurgeNotice(SafetyNetNotices::listNotSavedNotice(*unsaved));
    } else {
        setPurgeNotice(purgeFailedText());
    }
    // Reached after a failure as well: files may be gone even then, so the lists must be read
    // again, this time without animation.
    setAnimatesEntryChanges(false);
    QCoro::Task<> loading = load();
    co_await loading;
}

std::optional<QCoro::Task<>> QuarantineViewModel::confirmEmpty()
{
    if (!emptyConfirmation_ || isWorking_)
        return std::nullopt;
    // Copied out first, because the next line destroys the confirmation that owns the set. With
    // the question cleared, a second answer finds nothing pending.
    const QSet<QUuid> ids = emptyConfirmation_->entryIDs;
    setEmptyConfirmation(std::nullopt);
    return emptyNow(ids);
}

QCoro::Task<> QuarantineViewModel::emptyNow(QSet<QUuid> ids)
{
    const std::shared_ptr<SafetyNetAccessing> access = access_;
    // The work runs inside runOperation, which holds it until it ends.
    QCoro::Task<> running = runOperation([this, access, ids]() -> QCoro::Task<std::optional<QString>> {
        // Only the entries named in the question are passed on, so one that was added since then
        // stays.
        QCoro::Task<Attempt<QuarantinePurgeReport>> purging = tasks_.guard(access->purgeEntries(ids));
        const auto purged = co_await purging;
        if (purged.result) {
            // The outcome text lists its own skips, so the notice of an earlier purge goes. After
            // a plain failure, further down, that notice stays.
            setPurgeNotice(std::nullopt);
            co_return SafetyNetNotices::emptyNotice(*purged.result);
        }
        if (const auto unsaved = unsavedPurgeReport(purged.result.error())) {
            setPurgeNotice(std::nullopt);
            co_return SafetyNetNotices::listNotSavedNotice(*unsaved);
        }
        co_return actionErrorMessage(purged.result.error());
    });
    co_await running;
}

// These loads leave the animation flag as the last run or quiet load set it.
void QuarantineViewModel::follow(const SafetyNetChanges& changes)
{
    connect(&changes, &SafetyNetChanges::entriesChanged, this, &QuarantineViewModel::startLoad);
}

void QuarantineViewModel::startQuietLoad()
{
    setAnimatesEntryChanges(false);
    // load() takes the next number before its first wait.
    quietLoads_.insert(loadsStarted_ + 1);
    startLoad();
}

// The reads themselves run to their end; load() finds its number in cancelledLoads_ and leaves
// before writing. Loads that were not started as quiet are not affected.
void QuarantineViewModel::cancelQuietLoads()
{
    cancelledLoads_.unite(quietLoads_);
    quietLoads_.clear();
}

void QuarantineViewModel::startLoad()
{
    tasks_.start(load(), "loading the safety net");
}

void QuarantineViewModel::startRestore(const QString& entryID)
{
    // Takes the form without braces that the rows carry. Text that is not a UUID becomes the null
    // id and is passed on as such.
    tasks_.start(restore(QUuid::fromString(entryID)), "restoring a quarantine entry");
}

void QuarantineViewModel::startRestoreArchive(const QString& entryID)
{
    tasks_.start(restoreArchive(QUuid::fromString(entryID)), "restoring an archive");
}

void QuarantineViewModel::requestEmpty()
{
    if (entries_.empty() || isWorking_)
        return;
    // Ids and bytes come from the same entries_, so the size in the question belongs to exactly
    // the entries it names.
    QSet<QUuid> ids;
    for (const auto& entry : entries_)
        ids.insert(entry.id);
    setEmptyConfirmation(EmptyConfirmation{QStringLiteral("empty"), quarantinedBytes(), std::move(ids)});
}

// False means that no run was started, because nothing was pending or another run was going on.
bool QuarantineViewModel::answerEmptyNow()
{
    std::optional<QCoro::Task<>> started = confirmEmpty();
    if (!started)
        return false;
    tasks_.start(std::move(*started), "emptying the quarantine");
    return true;
}

void QuarantineViewModel::cancelEmpty()
{
    setEmptyConfirmation(std::nullopt);
}

void QuarantineViewModel::showInFileManager(const QString& path)
{
    // An empty path, as in the quarantine rows, is ignored.
    if (revealer_ && !path.isEmpty())
        revealer_->reveal({std::filesystem::path(QFile::encodeName(path).toStdString())});
}

int QuarantineViewModel::daysLeft(const QDateTime& movedAt, const QDateTime& now) const
{
    return QuarantineRetentionPeriod::daysLeft(movedAt, now);
}

double QuarantineViewModel::secondsUntilNextAgeChange(const QDateTime& now) const
{
    std::vector<QDateTime> dates;
    for (const auto& entry : entries_)
        dates.push_back(entry.movedAt);
    const auto next = nextQuarantineAgeChange(dates, now);
    // A real delay is at least 1, so -1 cannot be taken for a wait.
    return next ? quarantineRefreshDelay(*next, now) : -1.0;
}

const QString& QuarantineViewModel::nothingInQuarantineText()
{
    static const QString text = AppText::text(QStringLiteral("Nothing in quarantine."));
    return text;
}

const QString& QuarantineViewModel::nothingArchivedText()
{
    static const QString text = AppText::text(QStringLiteral("Nothing archived yet."));
    return text;
}

const QString& QuarantineViewModel::partlyInQuarantineNote()
{
    static const QString text = AppText::text(QStringLiteral(
        "Some files of these items are still at their original location. They are not counted and are not emptied."));
    return text;
}

// The application's display name is filled in on the first call and then kept, so it has to be set
// before that.
const QString& QuarantineViewModel::footerText()
{
    static const QString text = AppText::text(
        QStringLiteral("Items older than 7 days are removed when %@ opens and during the daily check."),
        {QGuiApplication::applicationDisplayName()});
    return text;
}

const QString& QuarantineViewModel::archiveIncompleteNote()
{
    static const QString text = Copy::archiveIncomplete();
    return text;
}

void QuarantineViewModel::setWorking(bool working)
{
    if (updateField(isWorking_, working))
        Q_EMIT isWorkingChanged();
}

// Through the connection made in the constructor, a change here announces the notes as well.
void QuarantineViewModel::setMessage(std::optional<QString> text)
{
    if (updateField(message_, std::move(text)))
        Q_EMIT messageChanged();
}

void QuarantineViewModel::setLoadError(std::optional<QString> text)
{
    if (updateField(loadError_, std::move(text)))
        Q_EMIT loadErrorChanged();
}

void QuarantineViewModel::setPurgeNotice(std::optional<QString> text)
{
    if (updateField(purgeNotice_, std::move(text)))
        Q_EMIT purgeNoticeChanged();
}

void QuarantineViewModel::setQuarantineLoaded(bool loaded)
{
    if (updateField(quarantineLoaded_, loaded))
        Q_EMIT quarantineLoadedChanged();
}

void QuarantineViewModel::setArchivesLoaded(bool loaded)
{
    if (updateField(archivesLoaded_, loaded))
        Q_EMIT archivesLoadedChanged();
}

} // namespace sorvaline
