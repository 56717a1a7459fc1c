#pragma once
// One archived item as the archive manifest records it.
#include "actions/ArchiveEntryState.h"
#include "actions/ArchiveMember.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct ArchiveEntry {
    QUuid id;
    QString itemID;
    QString title;
    QDateTime createdAt; // whole seconds, UTC
    std::filesystem::path archiveURL; // the entry's folder: the archive root plus idText()
    std::int64_t bytesBefore = 0;
    std::int64_t bytesAfter = 0;
    std::vector<ArchiveMember> members; // in the item's order of locations
    ArchiveEntryState state = ArchiveEntryState::pending;
    std::vector<std::filesystem::path> remainingOriginals;
    std::vector<std::filesystem::path> createdDirectories;

    // Upper-case canonical UUID text, the name of the entry's folder.
    QString idText() const;
    std::vector<std::filesystem::path> originals() const;

    QJsonObject toJson() const;
    // Strict: every key but "createdDirectories" and the members' optional ones is required.
    static std::expected<ArchiveEntry, QString> fromJson(const QJsonValue& json);

    bool operator==(const ArchiveEntry&) const = default;
};

} // namespace sorvaline
