/*
 * Turns two bundle values, the feed URL and the signing key, into an updater configuration, or
 * into an empty one that leaves updates off. The checks run in order and stop at the first
 * failure, so at most one rejection is logged.
 */
#include "services/UpdaterConfiguration.h"

#include <QByteArray>

#include <algorithm>

namespace sorvaline {

namespace {

std::expected<QString, QString> trimmedText(const QVariant& value)
{
    // Absence is told apart from a bad value because make stays silent about it.
    if (!value.isValid() || value.isNull())
        return std::unexpected(absentSettingReason());
    if (value.typeId() != QMetaType::QString)
        return std::unexpected(QStringLiteral("not text"));
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(QStringLiteral("empty"));
    return trimmed;
}

} // namespace

std::expected<QUrl, QString> checkUpdateFeedURL(const QVariant& value)
{
    const auto text = trimmedText(value);
    if (!text)
        return std::unexpected(text.error());
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(QStringLiteral("not a URL"));
    if (url.scheme().toLower() != QLatin1String("https"))
        return std::unexpected(QStringLiteral("scheme is not https"));
    // "https:/feed.xml" is a valid URL with a path but no host, so validity alone is not enough.
    if (url.host().isEmpty())
        return std::unexpected(QStringLiteral("no host"));
    return url;
}

std::expected<QString, QString> checkUpdateSigningKey(const QVariant& value)
{
    return trimmedText(value);
}

UpdaterConfiguration UpdaterConfiguration::make(const AppBundle& bundle,
                                                const std::function<void(const QString&)>& logRejection)
{
    // Absence is recognised by the reason's text, so no other check may return that same text.
    const auto reject = [&](const QString& setting, const QString& reason) {
        if (logRejection && reason != absentSettingReason())
            logRejection(QStringLiteral("Updates disabled: the %1 was rejected (%2)").arg(setting, reason));
        return UpdaterConfiguration{};
    };
    const auto feed = checkUpdateFeedURL(bundle.info.value(AppBundle::updateFeedURLKey));
    if (!feed)
        return reject(QStringLiteral("update feed URL"), feed.error());
    const auto key = checkUpdateSigningKey(bundle.info.value(AppBundle::updateSigningKeyKey));
    if (!key)
        return reject(QStringLiteral("update signing key"), key.error());
    const auto decoded = QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Tested on the original text, because toLatin1 replaces characters it cannot hold before the
    // decoder sees them.
    const bool ascii = std::all_of(key->cbegin(), key->cend(), [](QChar c) { return c.unicode() < 128; });
    if (!ascii || !decoded)
        return reject(QStringLiteral("update signing key"), QStringLiteral("not base64"));
    // The length counts decoded bytes: 32 bytes are 44 base64 characters with padding. The decoded
    // form serves only this check; the text is what is stored.
    if (decoded.decoded.size() != 32)
        return reject(QStringLiteral("update signing key"), QStringLiteral("not 32 bytes"));
    return UpdaterConfiguration{Configured{*feed, *key}};
}

} // namespace sorvaline
