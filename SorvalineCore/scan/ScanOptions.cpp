/*
 * Turns the settings domain, a JSON object, into ScanOptions and answers the application flags
 * from the same object. Both go through the same strict readers, so a value of the wrong type
 * counts as missing: an option then takes its default and a flag is off. Day counts pass through
 * make last, so stored numbers outside the ranges are pulled to the nearest bound.
 */
#include "scan/ScanOptions.h"

#include "platform/SettingsDomain.h"

#include <algorithm>
#include <cmath>

namespace sorvaline {

namespace {

// JSON has one number kind: an integer is a number with no fractional part.
std::optional<int> integerValue(const QJsonObject& domain, const QString& key)
{
    const QJsonValue v = domain.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        return std::nullopt;
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined. A stored 1e12 becomes INT32_MAX here, and make then brings idleDays down to 365.
    return int(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
}

std::optional<bool> boolValue(const QJsonObject& domain, const QString& key)
{
    const QJsonValue v = domain.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QJsonObject> readDomain(const std::optional<std::filesystem::path>& domainFile)
{
    return SettingsDomain(domainFile.value_or(SettingsDomain::standardFile())).read();
}

} // namespace

ScanOptions ScanOptions::make(int idleDays, int worktreeStaleDays, bool githubMergeCheck)
{
    return {std::clamp(idleDays, idleDaysMin, idleDaysMax),
            std::clamp(worktreeStaleDays, worktreeStaleDaysMin, worktreeStaleDaysMax), githubMergeCheck};
}

ScanOptions ScanOptions::loadFromAppDefaults(const std::optional<std::filesystem::path>& domainFile)
{
    return fromAppDefaultsDomain(readDomain(domainFile));
}

ScanOptions ScanOptions::fromAppDefaultsDomain(const std::optional<QJsonObject>& domain)
{
    if (!domain)
        return standard();
    // An idleDays of 3 is an integer and is clamped to 7, while 3.5 counts as missing and gives
    // 30.
    return make(integerValue(*domain, AppDefaultsKey::idleDays).value_or(30),
                integerValue(*domain, AppDefaultsKey::worktreeStaleDays).value_or(7),
                boolValue(*domain, AppDefaultsKey::githubMergeCheck).value_or(true));
}

QString rawValue(AppFlag flag)
{
    switch (flag) {
    case AppFlag::claudeAutoTidy: return QStringLiteral("claudeAutoTidy");
    case AppFlag::mcpCleanEnabled: return QStringLiteral("mcpCleanEnabled");
    }
    return {};
}

std::optional<AppFlag> appFlagFromRaw(const QString& raw)
{
    // Only flags listed in allAppFlags can be found, so a new flag must be added there as well as
    // to rawValue.
    for (AppFlag flag : allAppFlags) {
        if (rawValue(flag) == raw)
            return flag;
    }
    return std::nullopt;
}

bool isAppFlagEnabled(AppFlag flag, const std::optional<std::filesystem::path>& domainFile)
{
    return isAppFlagEnabledInDomain(readDomain(domainFile), flag);
}

bool isAppFlagEnabledInDomain(const std::optional<QJsonObject>& domain, AppFlag flag)
{
    return domain && boolValue(*domain, rawValue(flag)).value_or(false);
}

} // namespace sorvaline
