#pragma once
// The safety net as the application shows it: quarantine entries and archives as last read, their
// totals, the restore and "Empty Now" runs, and the notes that say what happened. GUI thread only;
// the stores are reached through the SafetyNetAccessing it is given.
#include "viewmodels/SafetyNetRowList.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "actions/ArchiveEntry.h"
#include "async/OwnedTasks.h"
#include "actions/QuarantineEntry.h"
#include "actions/QuarantinePurgeReport.h"
#include "services/FileRevealing.h"
#include "viewmodels/EmptyConfirmation.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/SafetyNetChanges.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class QuarantineViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::SafetyNetRowList* entries READ entryList CONSTANT)
    Q_PROPERTY(sorvaline::SafetyNetRowList* incomplete READ incompleteList CONSTANT)
    Q_PROPERTY(sorvaline::SafetyNetRowList* archives READ archiveList CONSTANT)
    Q_PROPERTY(sorvaline::SafetyNetRowList* incompleteArchives READ incompleteArchiveList CONSTANT)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY loadErrorChanged)
    Q_PROPERTY(QString purgeNotice READ purgeNoticeText NOTIFY purgeNoticeChanged)
    // The set notes in their fixed order: load error, purge notice, outcome.
    Q_PROPERTY(QStringList notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(bool quarantineLoaded READ quarantineLoaded NOTIFY quarantineLoadedChanged)
    Q_PROPERTY(bool archivesLoaded READ archivesLoaded NOTIFY archivesLoadedChanged)
    Q_PROPERTY(bool animatesEntryChanges READ animatesEntryChanges WRITE setAnimatesEntryChanges NOTIFY
                   animatesEntryChangesChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    Q_PROPERTY(qint64 quarantinedBytes READ quarantinedBytes NOTIFY entriesChanged)
    Q_PROPERTY(QString inQuarantineText READ inQuarantineText NOTIFY entriesChanged)
    Q_PROPERTY(QString freesIfEmptiedText READ freesIfEmptiedText NOTIFY entriesChanged)
    Q_PROPERTY(bool showsEmptyQuarantine READ showsEmptyQuarantine NOTIFY showsEmptyQuarantineChanged)
    Q_PROPERTY(bool hasEmptyConfirmation READ hasEmptyConfirmation NOTIFY emptyConfirmationChanged)
    Q_PROPERTY(QString pendingEmptyMessage READ pendingEmptyMessage NOTIFY emptyConfirmationChanged)
    // The page's fixed sentences, looked up once.
    Q_PROPERTY(QString nothingInQuarantine READ nothingInQuarantineText CONSTANT)
    Q_PROPERTY(QString nothingArchived READ nothingArchivedText CONSTANT)
    Q_PROPERTY(QString partlyInQuarantine READ partlyInQuarantineNote CONSTANT)
    Q_PROPERTY(QString archiveIncomplete READ archiveIncompleteNote CONSTANT)
    Q_PROPERTY(QString footer READ footerText CONSTANT)

public:
    // `revealer` shows an archive's folder in the file manager; without one the request does nothing.
    QuarantineViewModel(std::shared_ptr<SafetyNetAccessing> access, std::shared_ptr<FileRevealing> revealer = nullptr,
                        QObject* parent = nullptr);

    const std::vector<QuarantineEntry>& entryValues() const { return entries_; }
    const std::vector<QuarantineEntry>& incompleteValues() const { return incomplete_; }
    const std::vector<ArchiveEntry>& archiveValues() const { return archives_; }
    const std::vector<ArchiveEntry>& incompleteArchiveValues() const { return incompleteArchives_; }
    SafetyNetRowList* entryList() { return &entryRows_; }
    SafetyNetRowList* incompleteList() { return &incompleteRows_; }
    SafetyNetRowList* archiveList() { return &archiveRows_; }
    SafetyNetRowList* incompleteArchiveList() { return &incompleteArchiveRows_; }

    bool isWorking() const { return isWorking_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<QString>& purgeNotice() const { return purgeNotice_; }
    QString messageText() const { return message_.value_or(QString()); }
    QString loadErrorText() const { return loadError_.value_or(QString()); }
    QString purgeNoticeText() const { return purgeNotice_.value_or(QString()); }
    QStringList notes() const;
    bool quarantineLoaded() const { return quarantineLoaded_; }
    bool archivesLoaded() const { return archivesLoaded_; }
    bool animatesEntryChanges() const { return animatesEntryChanges_; }
    void setAnimatesEntryChanges(bool animates);
    const std::optional<EmptyConfirmation>& emptyConfirmation() const { return emptyConfirmation_; }
    void setEmptyConfirmation(std::optional<EmptyConfirmation> confirmation);
    bool hasEmptyConfirmation() const { return emptyConfirmation_.has_value(); }

    int entryCount() const { return int(entries_.size()); }
    qint64 quarantinedBytes() const;
    QString inQuarantineText() const;
    QString freesIfEmptiedText() const;
    bool showsEmptyQuarantine() const;
    static QString emptyConfirmationMessage(qint64 bytes);
    QString pendingEmptyMessage() const;

    // Reads both lists again. A load that started before the last one written is dropped.
    QCoro::Task<> load();
    QCoro::Task<> restore(QUuid entryID);
    QCoro::Task<> restoreArchive(QUuid entryID);
    QCoro::Task<> purgeExpired();
    // The user's "Empty Now": the started run, or none when nothing is pending or a run is going on.
    std::optional<QCoro::Task<>> confirmEmpty();

    // Reads the lists again whenever the stores behind the safety net announce a change.
    void follow(const SafetyNetChanges& changes);

    // For QML: the same operations, started and kept by this model.
    Q_INVOKABLE void startLoad();
    // Reads the lists again without animating the change.
    void startQuietLoad();
    // The quiet reads still under way change nothing when they end.
    void cancelQuietLoads();
    Q_INVOKABLE void startRestore(const QString& entryID);
    Q_INVOKABLE void startRestoreArchive(const QString& entryID);
    // The totals row's "Empty Now…": asks the question for what the quarantine holds now.
    Q_INVOKABLE void requestEmpty();
    Q_INVOKABLE bool answerEmptyNow();
    Q_INVOKABLE void cancelEmpty();
    // Asks the file manager to show the folder selected, whether or not it is still there.
    Q_INVOKABLE void showInFileManager(const QString& path);
    Q_INVOKABLE int daysLeft(const QDateTime& movedAt, const QDateTime& now) const;
    // Seconds until the next change of any entry's days left, at least 1; -1 when none is due.
    Q_INVOKABLE double secondsUntilNextAgeChange(const QDateTime& now) const;

    static const QString& nothingInQuarantineText();
    static const QString& nothingArchivedText();
    static const QString& partlyInQuarantineNote();
    static const QString& footerText();
    static const QString& archiveIncompleteNote();

Q_SIGNALS:
    void entriesChanged();
    void isWorkingChanged();
    void messageChanged();
    void loadErrorChanged();
    void purgeNoticeChanged();
    void notesChanged();
    void quarantineLoadedChanged();
    void archivesLoadedChanged();
    void animatesEntryChangesChanged();
    void showsEmptyQuarantineChanged();
    void emptyConfirmationChanged();

private:
    // A pending question follows the store: it counts only the entries it named that are still there,
    // and goes when none is left, so it never names bytes its answer would not delete.
    void keepEmptyConfirmationToEntries();
    using Work = std::function<QCoro::Task<std::optional<QString>>()>;
    QCoro::Task<> runOperation(Work work);
    QCoro::Task<> emptyNow(QSet<QUuid> ids);

    void setWorking(bool working);
    void setMessage(std::optional<QString> text);
    void setLoadError(std::optional<QString> text);
    void setPurgeNotice(std::optional<QString> text);
    void setQuarantineLoaded(bool loaded);
    void setArchivesLoaded(bool loaded);
    void writeLists(std::vector<QuarantineEntry> quarantine, std::vector<ArchiveEntry> archives);

    std::shared_ptr<SafetyNetAccessing> access_;
    std::shared_ptr<FileRevealing> revealer_;
    std::vector<QuarantineEntry> entries_;
    std::vector<QuarantineEntry> incomplete_;
    std::vector<ArchiveEntry> archives_;
    std::vector<ArchiveEntry> incompleteArchives_;
    SafetyNetRowList entryRows_;
    SafetyNetRowList incompleteRows_;
    SafetyNetRowList archiveRows_;
    SafetyNetRowList incompleteArchiveRows_;
    bool isWorking_ = false;
    std::optional<QString> message_;
    std::optional<QString> loadError_;
    std::optional<QString> purgeNotice_;
    std::optional<EmptyConfirmation> emptyConfirmation_;
    bool quarantineLoaded_ = false;
    bool archivesLoaded_ = false;
    bool animatesEntryChanges_ = false;
    quint64 loadsStarted_ = 0;
    quint64 lastWrittenLoad_ = 0;
    // Numbers of the quiet loads under way, and of those cancelled meanwhile.
    QSet<quint64> quietLoads_;
    QSet<quint64> cancelledLoads_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

// What a purge or a restore freed, kept or recreated, in the user's words.
namespace SafetyNetNotices {
QString restoreMessage(qint64 recreatedFolders, bool archiveFolderLeftBehind);
QStringList skipMessages(const std::vector<QuarantinePurgeSkip>& skips);
QString emptyNotice(const QuarantinePurgeReport& report);
QString listNotSavedNotice(const QuarantinePurgeReport& report);
} // namespace SafetyNetNotices

} // namespace sorvaline
