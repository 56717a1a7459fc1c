/*
 * Gathers compiled-in constants into a dictionary, so the code that reads settings need not know
 * where they come from. An empty setting gets no key at all, which makes a later lookup return an
 * invalid value that checkCrashReportEndpoint() treats as absent, not as rejected.
 */
#include "services/AppBundle.h"

#include "model/ProductIdentity.h"
#include "model/ProductVersion.h"
#include "vocabulary/BuildSettings.h"

namespace sorvaline {

AppBundle AppBundle::main()
{
    AppBundle bundle{ProductIdentity::bundleIdentifier, {}};
    bundle.info.insert(QStringLiteral("CFBundleName"), ProductIdentity::appName);
    bundle.info.insert(QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(ProductVersion::text));
    bundle.info.insert(QStringLiteral("CFBundleVersion"), QString::fromLatin1(BuildSettings::buildNumber));
    const auto addSetting = [&](const QString& key, const char* value) {
        // Reads the first byte, so value must point to a terminated text, not null.
        if (*value)
            bundle.info.insert(key, QString::fromUtf8(value));
    };
    addSetting(crashReportEndpointKey, BuildSettings::crashReportEndpoint);
    addSetting(updateFeedURLKey, BuildSettings::updateFeedURL);
    addSetting(updateSigningKeyKey, BuildSettings::updateSigningKey);
    addSetting(privacyPageURLKey, BuildSettings::privacyPageURL);
    return bundle;
}

bool AppBundle::isReleaseBuild()
{
    return BuildSettings::releaseBuild;
}

} // namespace sorvaline
