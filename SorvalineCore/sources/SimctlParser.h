#pragma once
// Reads the simulator control tool's two JSON reports (devices, runtime images) and names runtimes.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace sorvaline {

struct SimDevice {
    QString udid;
    QString name;
    QString runtime; // the key the report groups the device under
    QString state;   // "Shutdown" when not running
    std::optional<QString> dataPath;
    // "lastUsedAt", else "lastBootedAt"; absent when neither reads as a date.
    std::optional<QDateTime> lastBootedAt;

    bool operator==(const SimDevice&) const = default;
};

struct SimRuntime {
    QString identifier;
    QString runtimeIdentifier;
    QString version;
    std::int64_t sizeBytes = 0;
    bool deletable = false;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QString> path;

    QString platform() const;
    bool operator==(const SimRuntime&) const = default;
};

// The report is not the expected JSON; it has no message of its own.
enum class SimctlError { unreadable };

namespace SimctlParser {

// Sorted by udid; any malformed part makes the whole report unreadable.
std::expected<std::vector<SimDevice>, SimctlError> devices(const QString& report);
// Sorted by identifier; the report's own keys play no part.
std::expected<std::vector<SimRuntime>, SimctlError> runtimes(const QString& report);
// ISO 8601 in UTC, with or without fractional seconds; none outside the years 1 to 9999.
std::optional<QDateTime> parseDate(const QString& text);
// "com.apple.CoreSimulator.SimRuntime.iOS-17-0" reads "iOS 17.0"; other texts stay as they are.
QString runtimeName(const QString& identifier);
QString platformName(const QString& identifier);

} // namespace SimctlParser

} // namespace sorvaline
