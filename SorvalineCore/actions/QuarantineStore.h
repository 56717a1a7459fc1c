#pragma once
// The owner of the quarantine manifest: quarantines items, restores and purges entries, and commits
// every change by merging it into what the file holds at that moment, under the manifest's own lock
// file and inside the cross-process store operation lease. All state sits behind one mutex.
#include "actions/MissingParents.h"
#include "actions/OperationCancelled.h"
#include "actions/QuarantineEntry.h"
#include "actions/QuarantineError.h"
#include "actions/QuarantineFileSystem.h"
#include "actions/QuarantineGuard.h"
#include "actions/QuarantineLayout.h"
#include "actions/QuarantinePurgeReport.h"
#include "actions/QuarantineRestoreReport.h"
#include "actions/QuarantineStoredStatus.h"
#include "actions/QuarantineSummary.h"
#include "actions/QuarantineTransfer.h"
#include "actions/StoreOperationError.h"
#include "actions/StoreOperationLock.h"
#include "model/ScanItem.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace sorvaline {

class QuarantineStore {
public:
    // What an operation that takes the store operation lease may fail with.
    using OperationError = std::variant<QuarantineError, StoreOperationError, OperationCancelled>;
    using Clock = std::function<QDateTime()>;
    using ManifestWriter = std::function<std::expected<void, SystemCallError>(const std::vector<QuarantineEntry>&,
                                                                              const std::filesystem::path&)>;

    // Stand-ins for tests that must make the disk fail; the application leaves both empty.
    struct Seams {
        std::optional<QuarantineFileSystem> fileSystem; // the live one when absent
        ManifestWriter writeManifest;                   // QuarantineManifest::write when empty
        // Called with a stored item's path once its entry folder is proven and held, just before the
        // item is deleted: the moment another process could swap a folder for a link.
        std::function<void(const std::filesystem::path&)> beforeDelete;
        // Called with a recorded stored path just before a purge looks for it.
        std::function<void(const std::filesystem::path&)> beforeLook;
    };

    // Loads the manifest and repairs unfinished entries when the store operation lock is free at once.
    // Without a lock, the one beside the manifest ("store-operation.lock") is used.
    static std::expected<std::shared_ptr<QuarantineStore>, QuarantineError>
    open(std::filesystem::path manifestURL, QuarantineRootFunction quarantineRoot, std::filesystem::path home,
         Clock now, std::shared_ptr<StoreOperationLock> operationLock = nullptr, Seams seams = {});

    static QuarantineRootFunction makeQuarantineRoot(const std::filesystem::path& home);

    QuarantineStore(const QuarantineStore&) = delete;
    QuarantineStore& operator=(const QuarantineStore&) = delete;

    // A lease on the store operation lock; a live outer lease of the same lock re-enters at once.
    std::expected<StoreOperationLock::Lease, OperationError> beginOperation(const StoreOperationLease* outer = nullptr,
                                                                            std::stop_token stop = {});

    // Moves every location of the item into the quarantine of its volume; answers the committed entry.
    std::expected<QuarantineEntry, OperationError> quarantine(const ScanItem& item,
                                                              const StoreOperationLease* outer = nullptr,
                                                              std::stop_token stop = {});

    // Puts a committed entry's files back and removes the entry.
    std::expected<QuarantineRestoreReport, OperationError> restoreEntry(const QUuid& entryID,
                                                                        const StoreOperationLease* outer = nullptr,
                                                                        std::stop_token stop = {});

    // Deletes committed entries moved before now minus `days` days (all of them), for good; an entry whose
    // purge began is finished whatever its age. Each entry is recorded as purging before its files go.
    std::expected<QuarantinePurgeReport, OperationError> purgeOlderThan(int days, std::stop_token stop = {});
    std::expected<QuarantinePurgeReport, OperationError> purgeAll(std::stop_token stop = {});
    // Deletes the committed entries among the ids, and those whose purge began, for good. An id the store
    // no longer lists, or whose entry is neither, is passed over: what the user agreed to empty is all that goes.
    std::expected<QuarantinePurgeReport, OperationError> purgeEntriesWithIDs(const QSet<QUuid>& ids,
                                                                            std::stop_token stop = {});

    // Reads re-read the file first, so that other processes' changes show at once; unfinished entries
    // are repaired then too, when the store operation lock is free at once.
    std::vector<QuarantineEntry> entries();
    std::vector<QuarantineEntry> incompleteEntries();
    std::int64_t totalBytes();

    // The file read directly, without a store, lease or lock; no file is an empty quarantine.
    static std::expected<QuarantineSummary, QuarantineError> summary(const std::filesystem::path& manifestURL);
    // Oldest first; equal times by the id's text.
    static std::expected<std::vector<QuarantineEntry>, QuarantineError>
    sortedEntries(const std::filesystem::path& manifestURL);

    const std::filesystem::path& manifestURL() const { return manifestURL_; }

private:
    struct EntryPurgeOutcome {
        std::optional<QUuid> removedID;
        std::int64_t freedBytes = 0;
        std::vector<QuarantinePurgeSkip> skipped;
        std::optional<std::int64_t> bytesLeft; // measured when a deletion failed part-way
    };
    // An entry looked at before anything of it is deleted: its items' statuses and why it must stay whole.
    struct ExaminedEntry {
        QuarantineEntry entry;
        std::vector<QuarantineStoredStatus> statuses;
        std::vector<QuarantinePurgeSkip> skipped;
    };

    QuarantineStore(std::filesystem::path manifestURL, QuarantineRootFunction quarantineRoot,
                    std::filesystem::path home, Clock now, std::shared_ptr<StoreOperationLock> operationLock,
                    Seams seams);

    // Everything below runs with mutex_ held.
    std::expected<void, QuarantineError> load();
    bool hasUnfinishedEntries(bool countPurging) const;
    // With the store operation lock free at once: settles pending entries, then rolls unfinished ones
    // back, and measures what is left of entries whose purge stopped when asked.
    std::expected<void, QuarantineError> repairWhenFree(bool measurePurging);
    std::expected<void, QuarantineError> measurePurgingEntries();
    // Moves what an unfinished entry holds back to its original places, as a restore would, and drops the
    // entry; false, the entry unchanged, when any of it cannot go back.
    bool rollBackToOriginals(const QuarantineEntry& entry);
    void reloadEntries();
    std::vector<QuarantineEntry> replacingEntry(const QuarantineEntry& entry) const;
    std::expected<std::vector<QuarantineEntry>, QuarantineError> commitManifest(const std::vector<QuarantineEntry>& desired);
    // A successful commit becomes the store's view.
    std::expected<void, QuarantineError> commitAndKeep(const std::vector<QuarantineEntry>& desired);
    std::expected<void, SystemCallError> writeManifest(const std::vector<QuarantineEntry>& entries) const;

    // An entry folder of a quarantine with its root and day folder, each held open as far as it was made.
    struct PreparedFolder {
        std::filesystem::path path;
        std::shared_ptr<const HeldFolder> root;
        std::shared_ptr<const HeldFolder> day;
        std::shared_ptr<const HeldFolder> entry;
    };

    QuarantineEntry planMoves(const ScanItem& item, const std::vector<std::filesystem::path>& roots) const;
    // The folders holding an item's originals, by path, each held once however many originals it holds.
    using HeldSourceFolders = std::map<std::filesystem::path, std::shared_ptr<const HeldFolder>>;
    // The folder holding an original, held open, when it still holds the item as checked.
    std::expected<std::shared_ptr<const HeldFolder>, QuarantineError>
    holdSource(const std::filesystem::path& original, const FileIdentity& checked, HeldSourceFolders& held) const;
    // Makes and holds the entry folders and points each step's target at its folder.
    std::expected<std::vector<PreparedFolder>, QuarantineError>
    prepareFolders(const QuarantineEntry& pending, const std::vector<std::filesystem::path>& entryFolders,
                   std::vector<QuarantineStep>& steps) const;

    // Entry folders already held for an entry, by path, so its moves share one descriptor per folder.
    using HeldEntryFolders = std::map<std::filesystem::path, std::shared_ptr<const HeldFolder>>;
    QuarantineStoredStatus storedStatus(const QuarantineMove& move, const QuarantineEntry& entry,
                                        HeldEntryFolders& held) const;
    std::optional<QuarantineMove> rebasedMove(const QuarantineMove& move) const;
    QuarantineStoredStatus missingStoredStatus(int errorNumber, const QuarantineMove& move) const;
    // The stored item is missing from the folders that must hold it, each looked at without links.
    bool isProvenGone(const std::filesystem::path& stored) const;
    bool isVerifiedRoot(const std::filesystem::path& folder, const QString& volumeUUID) const;
    bool isRemovedRoot(const std::filesystem::path& folder, const QString& volumeUUID) const;
    std::expected<std::vector<QuarantineStep>, QuarantineError> restoreSteps(const QuarantineEntry& entry) const;
    std::expected<void, QuarantineError> checkRestoreTarget(const std::filesystem::path& target) const;
    std::expected<void, QuarantineError> moveBack(const QuarantineEntry& entry, const std::vector<QuarantineStep>& steps,
                                                  const TargetParents& parents);

    std::expected<QuarantinePurgeReport, QuarantineError> purgeEntries(const std::vector<QuarantineEntry>& candidates);
    // Purges the committed entries `chosen` picks, and those whose purge began, under one operation lease.
    std::expected<QuarantinePurgeReport, OperationError>
    purgeCommittedWhere(const std::function<bool(const QuarantineEntry&)>& chosen, std::stop_token stop);
    ExaminedEntry examineEntry(const QuarantineEntry& entry) const;
    EntryPurgeOutcome purgeEntry(const ExaminedEntry& examined) const;
    std::expected<void, SystemCallError> deleteStoredItem(const QuarantineStoredStatus::Present& present) const;

    const std::filesystem::path manifestURL_;
    const QuarantineRootFunction quarantineRoot_;
    const std::filesystem::path home_;
    const Clock now_;
    const QuarantineFileSystem fileSystem_;
    const QuarantineGuard guardian_;
    const QuarantineTransfer transfer_;
    const std::shared_ptr<StoreOperationLock> operationLock_;
    const ManifestWriter manifestWriter_;
    const std::function<void(const std::filesystem::path&)> beforeDelete_;
    const std::function<void(const std::filesystem::path&)> beforeLook_;

    std::mutex mutex_;
    std::vector<QuarantineEntry> allEntries_;
    QSet<QUuid> unsavedRemovals_;
};

} // namespace sorvaline
