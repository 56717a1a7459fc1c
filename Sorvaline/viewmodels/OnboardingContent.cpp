/*
 * Derives build-dependent onboarding texts and addresses from the bundle's info values. Names and
 * versions fall back when a value is missing or is not a string, while the two address functions
 * return nothing unless their value passes the checks. The crash host feeds crashBody(), which has
 * a wording for either outcome.
 */
#include "viewmodels/OnboardingContent.h"

#include "model/ProductIdentity.h"
#include "services/CrashReporting.h"
#include "vocabulary/AppText.h"

namespace sorvaline::OnboardingContent {

namespace {

// The type is tested rather than converted, so a number stored under the key gives an empty
// string, as a missing key does.
QString infoText(const AppBundle& bundle, const QString& key)
{
    const QVariant value = bundle.info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

QString appDisplayName(const AppBundle& bundle)
{
    // Not read through infoText(), because an empty result could not be told from a missing name.
    // A name that is present but empty is returned as it is.
    const QVariant value = bundle.info.value(QStringLiteral("CFBundleName"));
    return value.typeId() == QMetaType::QString ? value.toString() : ProductIdentity::appName;
}

QString appVersion(const AppBundle& bundle)
{
    return infoText(bundle, QStringLiteral("CFBundleShortVersionString"));
}

QStringList accessSteps(const QString& appName)
{
    return {AppText::text(QStringLiteral("Choose Open Settings.")),
            AppText::text(QStringLiteral("Turn on %@ in the list."), {appName}),
            AppText::text(QStringLiteral("If macOS asks, quit and reopen %@."), {appName})};
}

std::optional<QString> crashReportHost(const AppBundle& bundle)
{
    const auto endpoint = crashReportEndpoint(bundle.info.value(AppBundle::crashReportEndpointKey));
    if (!endpoint || endpoint->host().isEmpty())
        return std::nullopt;
    return endpoint->host();
}

QString crashBody(const QString& appName, const std::optional<QString>& host)
{
    // The arguments fill the placeholders in order: application name first, then host.
    if (host)
        return AppText::text(QStringLiteral("If %@ crashes, a report helps us find the cause. Paths are replaced "
                                            "before anything leaves this Mac. Reports go only to %@, the "
                                            "crash-report server this build is set up with."),
                             {appName, *host});
    return AppText::text(QStringLiteral("If %@ crashes, a report helps us find the cause. Paths are replaced "
                                        "before anything leaves this Mac. Reports go only to the crash-report "
                                        "server this build is set up with."),
                         {appName});
}

std::optional<QUrl> privacyPageURL(const AppBundle& bundle)
{
    // A missing value becomes an empty URL, which is invalid and so rejected. QUrl lowercases the
    // scheme, so HTTPS in capitals also passes the comparison.
    const QUrl url(infoText(bundle, AppBundle::privacyPageURLKey), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace sorvaline::OnboardingContent
