#pragma once
// Lists local Time Machine snapshots through tmutil and deletes one behind the administrator prompt.
#include "system/AdminRunning.h"
#include "system/LocalSnapshot.h"
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"
#include "system/SnapshotError.h"

#include <QTimeZone>

#include <expected>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

// The snapshot code's own error, or the runner's, passed through unchanged.
using SnapshotFailure = std::variant<SnapshotError, ShellError, AdminError>;

namespace Snapshots {

// In tmutil's order. A system without local snapshots answers an empty, complete list and runs nothing.
std::expected<std::vector<LocalSnapshot>, SnapshotFailure> list(const ShellRunning& shell, const QTimeZone& timeZone,
                                                                 const PlatformLayout& layout);
// Nothing runs for a name without a valid date text.
std::expected<ShellResult, SnapshotFailure> remove(const LocalSnapshot& snapshot, const AdminRunning& admin);

std::vector<LocalSnapshot> parse(const QString& output, const QTimeZone& timeZone);
// The yyyy-MM-dd-HHmmss text inside a snapshot name.
std::optional<QString> dateText(const QString& name);
// Exactly 17 bytes of the date layout; the values themselves are not checked.
bool isValidDate(const QString& text);
// A valid date text (see isValidDate) read in the zone, as UTC; none for values that name no moment
// (month 13, a local time skipped by a clock change).
std::optional<QDateTime> dateInZone(const QString& text, const QTimeZone& timeZone);
// The short detail shown when listing failed.
QString failureDetail(const SnapshotFailure& failure);

} // namespace Snapshots

} // namespace sorvaline
