#include "vocabulary/LaunchHistory.h"

#include "model/ProductVersion.h"
#include "vocabulary/AppEnvironment.h"
#include "system/VersionNumber.h"

#include <system_error>

namespace sorvaline {

LaunchInputs LaunchInputs::live(const AppEnvironment& environment)
{
    LaunchInputs inputs;
    inputs.currentVersion = QString::fromLatin1(ProductVersion::text);
    // Our updater keeps nothing in the settings, so there is no trace of it to find.
    inputs.hasUpdaterTrace = [] { return false; };
    inputs.hasStoreFiles = [stores = environment.stores] { return LaunchHistory::hasStoreFiles(stores); };
    return inputs;
}

LaunchKind LaunchHistory::kind(const QString& lastSeenVersion, const QString& currentVersion)
{
    const auto last = VersionNumber::parse(lastSeenVersion);
    const auto current = VersionNumber::parse(currentVersion);
    if (last && current)
        return *last < *current ? LaunchKind::upgrade(lastSeenVersion) : LaunchKind::sameVersion();
    if (lastSeenVersion == currentVersion)
        return LaunchKind::sameVersion();
    return LaunchKind::upgrade(lastSeenVersion);
}

bool LaunchHistory::hasAnyPreference(const PreferenceStoring& preferences)
{
    for (const PreferenceKey key : allPreferenceKeys) {
        if (preferences.boolValue(key) || preferences.intValue(key) || preferences.stringValue(key))
            return true;
    }
    return false;
}

bool LaunchHistory::hasStoreFiles(const StoreLocations& stores)
{
    std::error_code ec;
    if (std::filesystem::exists(stores.quarantineManifest(), ec))
        return true;
    return std::filesystem::exists(stores.deletionLog(), ec);
}

} // namespace sorvaline
