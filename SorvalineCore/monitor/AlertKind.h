/*
 * Carries the subject of one alert with the figures that describe it, as a variant holding one
 * alternative at a time. AlertLedger::key turns it into the key that repeats are held back by,
 * through a visitor with no catch-all, so a new alternative does not compile until it gets a
 * branch there.
 */
#pragma once
// What a monitoring alert is about, with the values its texts need.
#include "monitor/CleanupTotals.h"

#include <QString>

#include <variant>

namespace sorvaline {

struct AlertKind {
    struct GrewFast {
        QString itemID;
        qint64 bytesPerWeek = 0;
        bool operator==(const GrewFast&) const = default;
    };
    struct LowFreeSpace {
        qint64 percent = 0;
        bool operator==(const LowFreeSpace&) const = default;
    };
    struct UntouchedLarge {
        QString itemID;
        qint64 days = 0;
        qint64 bytes = 0;
        bool operator==(const UntouchedLarge&) const = default;
    };
    struct BackupStale {
        qint64 days = 0;
        bool operator==(const BackupStale&) const = default;
    };
    struct CleanupMoved {
        CleanupTotals quarantined;
        CleanupTotals archived;
        bool operator==(const CleanupMoved&) const = default;
    };
    struct BackupMissing {
        bool operator==(const BackupMissing&) const = default;
    };

    using Value = std::variant<GrewFast, LowFreeSpace, UntouchedLarge, BackupStale, CleanupMoved, BackupMissing>;
    // Default-constructed, this is a GrewFast with an empty itemID, the first alternative.
    Value value;

    bool operator==(const AlertKind&) const = default;
};

} // namespace sorvaline
