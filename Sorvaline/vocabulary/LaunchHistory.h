#pragma once
// How this start relates to earlier ones: a first run, an upgrade, or the same version again. A recorded
// version decides when there is one; otherwise traces of an earlier installation do.
#include "vocabulary/PreferenceStoring.h"
#include "system/StoreLocations.h"

#include <QString>

#include <functional>
#include <optional>

namespace sorvaline {

struct AppEnvironment;

struct LaunchKind {
    enum class Kind { upgrade, firstRun, sameVersion };
    Kind kind = Kind::firstRun;
    // For an upgrade: the version the user came from, when it is known.
    std::optional<QString> from;

    static LaunchKind upgrade(std::optional<QString> from) { return {Kind::upgrade, std::move(from)}; }
    static LaunchKind firstRun() { return {Kind::firstRun, std::nullopt}; }
    static LaunchKind sameVersion() { return {Kind::sameVersion, std::nullopt}; }

    bool operator==(const LaunchKind&) const = default;
};

struct LaunchInputs {
    // The running version; empty when the build names none.
    QString currentVersion;
    // Each reads the disk or the settings when called, not when the inputs are made.
    std::function<bool()> hasUpdaterTrace;
    std::function<bool()> hasStoreFiles;

    static LaunchInputs live(const AppEnvironment& environment);
};

namespace LaunchHistory {

// Never firstRun. Versions compare number by number (1.2 equals 1.2.0); a recorded version above the
// running one counts as the same version. Texts that are not versions compare as text.
LaunchKind kind(const QString& lastSeenVersion, const QString& currentVersion);

// Whether any of the thirteen keys holds a boolean, an integer or a text.
bool hasAnyPreference(const PreferenceStoring& preferences);

// Whether the quarantine manifest or the deletion log exists.
bool hasStoreFiles(const StoreLocations& stores);

} // namespace LaunchHistory

} // namespace sorvaline
