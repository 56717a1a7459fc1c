#pragma once
// The owner of the archive manifest and the "Archives" folder: archives items into verified zip files,
// restores entries, and repairs entries an interrupted run left half done when it opens. Every change
// is committed by merging it into what the file holds at that moment, under the manifest's own lock file
// and inside the cross-process store operation lease. One archive or restore runs at a time; a second
// one is refused at once with `busy`.
#include "actions/ArchiveEntry.h"
#include "actions/ArchiveError.h"
#include "actions/ArchiveFileSystem.h"
#include "actions/ArchiveFolderChecks.h"
#include "actions/ArchiveGuard.h"
#include "actions/ArchiveRestoreReport.h"
#include "actions/ArchiveTool.h"
#include "actions/QuarantineTransfer.h"
#include "actions/StoreOperationError.h"
#include "actions/StoreOperationLock.h"
#include "model/ScanItem.h"

#include <QDateTime>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace sorvaline {

class ArchiveStore {
public:
    // What an operation that takes the store operation lease may fail with.
    using OperationError = std::variant<ArchiveError, StoreOperationError>;
    using Clock = std::function<QDateTime()>;

    // Stand-ins for tests that must make the disk fail; the application leaves them empty.
    struct Seams {
        std::optional<ArchiveFileSystem> fileSystem; // the live one when absent
    };

    static std::filesystem::path defaultRoot(const PlatformLayout& layout);

    // Reads the manifest strictly, then repairs interrupted entries when the store operation lock is free
    // at once. Without a lock, the one beside the manifest ("store-operation.lock") is used.
    static std::expected<std::shared_ptr<ArchiveStore>, ArchiveError>
    open(std::filesystem::path root, std::filesystem::path manifestURL, std::filesystem::path home,
         std::shared_ptr<const ShellRunning> shell, PlatformLayout::ArchivePrograms programs, Clock now,
         std::shared_ptr<StoreOperationLock> operationLock = nullptr, Seams seams = {});

    ArchiveStore(const ArchiveStore&) = delete;
    ArchiveStore& operator=(const ArchiveStore&) = delete;

    // Packs every location of the item into its own zip, verifies them, deletes the originals and
    // answers the committed entry.
    std::expected<ArchiveEntry, OperationError> archive(const ScanItem& item);
    // Puts a committed entry's files back where they were and removes the entry with its folder.
    std::expected<ArchiveRestoreReport, OperationError> restoreEntry(const QUuid& entryID);

    // Re-read from the file unless an archive or restore runs; in manifest order.
    std::vector<ArchiveEntry> entries();
    std::vector<ArchiveEntry> incompleteEntries();
    bool isBusy();

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& manifestURL() const { return manifestURL_; }

    // The folders on the way from "/" to `folder` that do not exist, outermost first.
    static std::vector<std::filesystem::path> missingDirectories(const std::filesystem::path& folder);
    // No absolute path, no NUL, one or two pieces, none of them empty, "." or "..".
    static bool isSafeContentPath(const QString& contentPath);

private:
    ArchiveStore(std::filesystem::path root, std::filesystem::path manifestURL, std::filesystem::path home,
                 std::shared_ptr<const ShellRunning> shell, PlatformLayout::ArchivePrograms programs, Clock now,
                 std::shared_ptr<StoreOperationLock> operationLock, Seams seams);

    // Clears `busy` when it goes.
    class BusyGuard {
    public:
        explicit BusyGuard(ArchiveStore* store) : store_(store) {}
        BusyGuard(BusyGuard&& other) noexcept : store_(std::exchange(other.store_, nullptr)) {}
        BusyGuard& operator=(BusyGuard&&) = delete;
        ~BusyGuard();

    private:
        ArchiveStore* store_;
    };
    std::expected<BusyGuard, OperationError> markBusy();

    std::expected<StoreOperationLock::Lease, OperationError> beginOperation();
    std::expected<void, ArchiveError> repairInterruptedEntries();
    std::vector<ArchiveEntry> recoverEntries(const std::vector<ArchiveEntry>& entries);
    std::optional<ArchiveEntry> recoverPendingEntry(const ArchiveEntry& entry);
    ArchiveEntry recoverDeletingEntry(const ArchiveEntry& entry) const;
    std::optional<ArchiveEntry> recoverRestoringEntry(const ArchiveEntry& entry);
    std::optional<ArchiveEntry> restampZips(const ArchiveEntry& entry) const;
    // Real folders in the root named as an entry's would be, that no entry of `entries` owns.
    std::vector<QUuid> unownedEntryFolders(const std::vector<ArchiveEntry>& entries) const;
    void removeUnownedEntryFolders();

    std::expected<ArchiveEntry, ArchiveError> archiveUnderLease(const ScanItem& item,
                                                                const std::vector<std::filesystem::path>& missingRoot);
    std::expected<ArchiveRestoreReport, ArchiveError> restoreUnderLease(const QUuid& entryID);
    void discardStaging(const std::filesystem::path& staging) const;

    // The manifest's entries as a refresh reads them: kept as they are when the file is unreadable.
    void refresh();
    std::vector<ArchiveEntry> snapshotEntries();
    std::vector<ArchiveEntry> replacingEntry(const ArchiveEntry& entry);
    std::vector<ArchiveEntry> withoutEntry(const QUuid& id);
    std::expected<void, ArchiveError> commitManifest(const std::vector<ArchiveEntry>& desired);
    void discardEntry(const ArchiveEntry& entry);
    bool entryFolderIsDisposable(const ArchiveEntry& entry) const;
    // None when the folder was removed or is not the entry's own; else the folder that stayed.
    std::optional<std::filesystem::path> removeArchiveFolder(const ArchiveEntry& entry) const;

    const std::filesystem::path root_;
    const std::filesystem::path manifestURL_;
    const Clock now_;
    const ArchiveTool tool_;
    const ArchiveFileSystem fileSystem_;
    const ArchiveGuard guardian_;
    const QuarantineTransfer transfer_;
    const ArchiveFolderChecks checks_;
    const std::shared_ptr<StoreOperationLock> operationLock_;

    std::mutex mutex_; // guards the two fields below; never held while a program runs
    std::vector<ArchiveEntry> allEntries_;
    bool busy_ = false;
};

} // namespace sorvaline
