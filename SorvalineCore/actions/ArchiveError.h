#pragma once
// The error of the archive store. Only originalsRemain and nothingDeleted put a value into their
// sentence: the number of their paths.
#include <QString>
#include <QStringList>

#include <utility>

namespace sorvaline {

struct ArchiveError {
    enum class Kind {
        // with path
        sourceMissing,
        protectedPath,
        symlinkSource,
        overlapsArchiveRoot,
        overlappingPaths,
        unsupportedFile,
        sourceUnreadable,
        rootUnavailable,
        zipFailed,
        verifyFailed,
        zipNotDurable,
        sourceChanged,
        sourceOnAnotherDisk,
        // with paths
        originalsRemain,
        nothingDeleted,
        // with path
        zipChanged,
        archiveChanged,
        archivedButNotRecorded,
        archiveMissing,
        extractFailed,
        restoreTargetExists,
        restoreTargetProtected,
        restoreFolderFailed,
        differentVolume,
        moveFailed,
        rollbackFailed,
        restoredButNotRecorded,
        // without payload
        itemLocked,
        notArchiveAction,
        noFiles,
        archiveIncomplete,
        busy,
        entryNotFound,
        entryNotRestorable,
        manifestUnreadable,
        manifestWriteFailed,
    };

    Kind kind = Kind::manifestUnreadable;
    QString path;
    QStringList paths;

    ArchiveError() = default;
    ArchiveError(Kind kind, QString path = {}) : kind(kind), path(std::move(path)) {}
    ArchiveError(Kind kind, QStringList paths) : kind(kind), paths(std::move(paths)) {}

    // The user-facing sentence of the case, in the user's language.
    QString description() const;

    bool operator==(const ArchiveError&) const = default;
};

} // namespace sorvaline
