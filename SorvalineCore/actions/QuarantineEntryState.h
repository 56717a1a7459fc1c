#pragma once
// Where a quarantine entry's files are, as far as the manifest knows.
#include <QString>

#include <optional>

namespace sorvaline {

enum class QuarantineEntryState { pending, committed, incomplete };

QString rawValue(QuarantineEntryState state);
std::optional<QuarantineEntryState> quarantineEntryStateFromRaw(const QString& raw);

} // namespace sorvaline
