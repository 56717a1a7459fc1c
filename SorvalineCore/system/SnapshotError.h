#pragma once
// Why listing or deleting local snapshots failed, as far as the snapshot code itself can tell.
#include <QString>

#include <cstdint>

namespace sorvaline {

struct SnapshotError {
    enum class Kind { invalidName, listFailed, deleteFailed };
    Kind kind = Kind::invalidName;
    QString name;            // invalidName
    std::int32_t status = 0; // listFailed, deleteFailed
    QString message;         // listFailed, deleteFailed: the tool's error output

    static SnapshotError invalidName(QString name) { return {Kind::invalidName, std::move(name), 0, {}}; }
    static SnapshotError listFailed(std::int32_t status, QString message)
    {
        return {Kind::listFailed, {}, status, std::move(message)};
    }
    static SnapshotError deleteFailed(std::int32_t status, QString message)
    {
        return {Kind::deleteFailed, {}, status, std::move(message)};
    }

    bool operator==(const SnapshotError&) const = default;
};

} // namespace sorvaline
