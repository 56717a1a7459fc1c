#pragma once
// Whether Time Machine has a destination and when its last backup finished, read from tmutil's text.
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace sorvaline {

struct BackupStatus {
    bool configured = false;
    std::optional<QDateTime> lastBackup;
    // False: the other two fields say nothing.
    bool checked = false;

    static BackupStatus notChecked() { return {}; }

    // Never fails: a destination query that cannot be judged gives notChecked().
    static BackupStatus read(const ShellRunning& shell, const QTimeZone& timeZone);
    // The live reader of the platform the layout describes: tmutil on macOS; Linux has no Time Machine
    // to ask, so it answers notChecked() and no reminder or alert follows from it.
    static BackupStatus readLive(const PlatformLayout& layout, const ShellRunning& shell, const QTimeZone& timeZone);

    bool operator==(const BackupStatus&) const = default;
};

namespace BackupHealth {

inline const QString noDestinationsMarker = QStringLiteral("No destinations configured");

// True, false, or none when the answer cannot be judged.
std::optional<bool> destinationConfigured(const ShellResult& result);
// The date in the last non-empty line's last path component; none for a backup still in progress.
std::optional<QDateTime> latestBackupDate(const QString& output, const QTimeZone& timeZone);

} // namespace BackupHealth

} // namespace sorvaline
