/*
 * Decides whether crash reports can be sent and with which options, from settings that may be
 * absent or of any kind. checkCrashReportEndpoint() gives either the URL or the reason of the
 * first check that failed; crashReportingConfiguration() turns that into a yes or no and passes
 * the reason on for logging.
 */
#include "services/CrashReporting.h"

#include "services/UpdaterConfiguration.h"

namespace sorvaline {

std::expected<QUrl, QString> checkCrashReportEndpoint(const QVariant& value)
{
    // Absence is tested first and has its own reason, so the caller can tell an unset value from a
    // bad one.
    if (!value.isValid() || value.isNull())
        return std::unexpected(absentSettingReason());
    if (value.typeId() != QMetaType::QString)
        return std::unexpected(QStringLiteral("not text"));
    const QString trimmed = value.toString().trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid())
        return std::unexpected(QStringLiteral("not a URL"));
    if (url.scheme().toLower() != QLatin1String("https"))
        return std::unexpected(QStringLiteral("scheme is not https"));
    if (url.host().isEmpty())
        return std::unexpected(QStringLiteral("no host"));
    // The user part holds the key that CrashEnvelope::destination() returns. The path is not
    // looked at here, though destination() also needs a project in it.
    if (url.userName().isEmpty())
        return std::unexpected(QStringLiteral("no key"));
    return url;
}

CrashReportingConfiguration crashReportingConfiguration(const AppBundle& bundle,
                                                        const std::function<void(const QString&)>& logRejection)
{
    const auto endpoint = checkCrashReportEndpoint(bundle.info.value(AppBundle::crashReportEndpointKey));
    if (endpoint)
        return CrashReportingConfiguration::configured;
    // A setup without an endpoint is ordinary, so it stays unlogged.
    if (logRejection && endpoint.error() != absentSettingReason())
        logRejection(QStringLiteral("Crash reports disabled: the crash-report endpoint was rejected (%1)")
                         .arg(endpoint.error()));
    return CrashReportingConfiguration::notConfigured;
}

std::optional<CrashReportOptions> CrashReportOptions::make(const AppBundle& bundle)
{
    const auto endpoint = crashReportEndpoint(bundle.info.value(AppBundle::crashReportEndpointKey));
    if (!endpoint)
        return std::nullopt;
    CrashReportOptions options;
    options.dsn = endpoint->toString(QUrl::FullyEncoded);
    const QVariant version = bundle.info.value(QStringLiteral("CFBundleShortVersionString"));
    // Without a version stored as text, the part after the @ is empty.
    options.release = bundle.identifier + QLatin1Char('@') +
                      (version.typeId() == QMetaType::QString ? version.toString() : QString());
    options.environment = QStringLiteral("production");
    if (const auto feed = updateFeedURL(bundle.info.value(AppBundle::updateFeedURLKey))) {
        if (feed->path().split(QLatin1Char('/')).contains(QStringLiteral("beta")))
            options.environment = QStringLiteral("beta");
    }
    return options;
}

} // namespace sorvaline
