/*
 * Reads and writes preferences as JSON values in a settings domain, under the names that rawValue
 * gives. Reads go through stored and are then converted by type; a value that does not fit the
 * asked type gives nullopt, not a default. Writes all end in one call that hands the domain's
 * error back to the caller.
 */
#include "services/UserDefaultsPreferences.h"

#include <QLocale>
#include <QVariant>

#include <cmath>

namespace sorvaline {

namespace {

// A JSON number as an exact integer, if it is one.
std::optional<std::int64_t> exactInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers are taken from the variant because a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // 2^63 itself does not fit; everything below it that is whole does.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(d);
}

} // namespace

// These strings are the stored names, so changing one leaves values already saved under the old
// name unread. With no default case, compilers can warn about a key that has no name.
QString rawValue(PreferenceKey key)
{
    switch (key) {
    case PreferenceKey::developerMode: return QStringLiteral("developerMode");
    case PreferenceKey::monitoringEnabled: return QStringLiteral("monitoringEnabled");
    case PreferenceKey::monitoringHour: return QStringLiteral("monitoringHour");
    case PreferenceKey::crashReportsEnabled: return QStringLiteral("crashReportsEnabled");
    case PreferenceKey::permissionsSkipped: return QStringLiteral("permissionsSkipped");
    case PreferenceKey::idleDays: return QStringLiteral("idleDays");
    case PreferenceKey::worktreeStaleDays: return QStringLiteral("worktreeStaleDays");
    case PreferenceKey::githubMergeCheck: return QStringLiteral("githubMergeCheck");
    case PreferenceKey::claudeAutoTidy: return QStringLiteral("claudeAutoTidy");
    case PreferenceKey::mcpCleanEnabled: return QStringLiteral("mcpCleanEnabled");
    case PreferenceKey::cleanupRules: return QStringLiteral("cleanupRules");
    case PreferenceKey::onboardingCompleted: return QStringLiteral("onboardingCompleted");
    case PreferenceKey::lastSeenVersion: return QStringLiteral("lastSeenVersion");
    }
    return {};
}

UserDefaultsPreferences::UserDefaultsPreferences() : defaults_(SettingsDomain::standardFile()) {}

UserDefaultsPreferences::UserDefaultsPreferences(SettingsDomain defaults) : defaults_(std::move(defaults)) {}

QJsonValue UserDefaultsPreferences::stored(PreferenceKey key) const
{
    // A domain that cannot be read gives Undefined, which passes none of the getters' type tests,
    // so callers see nullopt and no error.
    const auto domain = defaults_.read();
    if (!domain)
        return QJsonValue(QJsonValue::Undefined);
    return domain->value(rawValue(key));
}

std::optional<bool> UserDefaultsPreferences::boolValue(PreferenceKey key) const
{
    const QJsonValue value = stored(key);
    if (value.isBool())
        return value.toBool();
    // The numbers 0 and 1 also count as booleans. Any other number, such as 2, gives nullopt, and
    // an empty optional equals neither.
    const auto integer = exactInteger(value);
    if (integer == 0 || integer == 1)
        return *integer == 1;
    return std::nullopt;
}

std::optional<std::int64_t> UserDefaultsPreferences::intValue(PreferenceKey key) const
{
    return exactInteger(stored(key));
}

std::optional<QString> UserDefaultsPreferences::stringValue(PreferenceKey key) const
{
    const QJsonValue value = stored(key);
    if (value.isString())
        return value.toString();
    // Numbers are accepted as text too, whole ones first so that large values keep every digit
    // instead of passing through a double.
    if (const auto integer = exactInteger(value))
        return QString::number(*integer);
    // The shortest form that reads back as the same double: 2.5 gives "2.5".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

std::expected<void, QString> UserDefaultsPreferences::set(PreferenceKey key, bool value)
{
    return write(key, QJsonValue(value));
}

std::expected<void, QString> UserDefaultsPreferences::set(PreferenceKey key, std::int64_t value)
{
    // The cast picks one constructor: where int64_t is long and qint64 is long long, the call
    // would otherwise be ambiguous.
    return write(key, QJsonValue(qint64(value)));
}

std::expected<void, QString> UserDefaultsPreferences::set(PreferenceKey key, const QString& value)
{
    return write(key, QJsonValue(value));
}

std::expected<void, QString> UserDefaultsPreferences::write(PreferenceKey key, const QJsonValue& value)
{
    return defaults_.setValue(rawValue(key), value);
}

} // namespace sorvaline
