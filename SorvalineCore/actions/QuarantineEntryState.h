#pragma once
// Where a quarantine entry's files are, as far as the manifest knows.
#include <QString>

#include <optional>

namespace sorvaline {

// `purging`: its deletion began, so part of it may be gone already; it can only be emptied.
enum class QuarantineEntryState { pending, committed, incomplete, purging };

QString rawValue(QuarantineEntryState state);
std::optional<QuarantineEntryState> quarantineEntryStateFromRaw(const QString& raw);

} // namespace sorvaline
