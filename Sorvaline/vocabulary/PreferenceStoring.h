#pragma once
// The thirteen preference keys and the store through which view models read and write them. Readers
// never substitute a default: a value never written stays distinguishable from one written with the
// default, and callers apply defaults and range repairs themselves. Used on the GUI thread only.
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace sorvaline {

enum class PreferenceKey {
    developerMode,
    monitoringEnabled,
    monitoringHour,
    crashReportsEnabled,
    permissionsSkipped,
    idleDays,
    worktreeStaleDays,
    githubMergeCheck,
    claudeAutoTidy,
    mcpCleanEnabled,
    cleanupRules,
    onboardingCompleted,
    lastSeenVersion,
};

// In declaration order, the order in which a launch looks for any stored preference.
inline constexpr std::array<PreferenceKey, 13> allPreferenceKeys = {
    PreferenceKey::developerMode,       PreferenceKey::monitoringEnabled, PreferenceKey::monitoringHour,
    PreferenceKey::crashReportsEnabled, PreferenceKey::permissionsSkipped, PreferenceKey::idleDays,
    PreferenceKey::worktreeStaleDays,   PreferenceKey::githubMergeCheck,  PreferenceKey::claudeAutoTidy,
    PreferenceKey::mcpCleanEnabled,     PreferenceKey::cleanupRules,      PreferenceKey::onboardingCompleted,
    PreferenceKey::lastSeenVersion,
};

// The name under which the key is stored: its case name.
QString rawValue(PreferenceKey key);

class PreferenceStoring {
public:
    virtual ~PreferenceStoring() = default;

    // A stored boolean; a stored number that is exactly 0 or 1 also reads as false or true.
    virtual std::optional<bool> boolValue(PreferenceKey key) const = 0;
    // A stored number that is an integer exactly.
    virtual std::optional<std::int64_t> intValue(PreferenceKey key) const = 0;
    // A stored text, or the text form of a stored number.
    virtual std::optional<QString> stringValue(PreferenceKey key) const = 0;

    // Each replaces whatever was stored under the key. A failure changes nothing and says why.
    virtual std::expected<void, QString> set(PreferenceKey key, bool value) = 0;
    virtual std::expected<void, QString> set(PreferenceKey key, std::int64_t value) = 0;
    virtual std::expected<void, QString> set(PreferenceKey key, const QString& value) = 0;

    // Without these an int or a string literal would silently pick the bool overload.
    std::expected<void, QString> set(PreferenceKey key, int value) { return set(key, std::int64_t(value)); }
    std::expected<void, QString> set(PreferenceKey key, const char* value) = delete;
};

} // namespace sorvaline
