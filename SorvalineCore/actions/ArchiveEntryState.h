#pragma once
// Where an archive entry stands; pending, deleting and restoring are left only by an interruption.
#include <QString>

#include <optional>

namespace sorvaline {

enum class ArchiveEntryState { pending, deleting, committed, restoring, incomplete };

QString rawValue(ArchiveEntryState state);
std::optional<ArchiveEntryState> archiveEntryStateFromRaw(const QString& raw);

} // namespace sorvaline
