#pragma once
// Whether this build is set up for update checks: an HTTPS feed and a 32-byte Ed25519 public key.
#include "services/AppBundle.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <expected>
#include <functional>
#include <optional>

namespace sorvaline {

struct UpdaterConfiguration {
    struct Configured {
        QUrl feedURL;
        // Trimmed, still base64.
        QString publicKey;
        bool operator==(const Configured&) const = default;
    };

    std::optional<Configured> configured;

    bool operator==(const UpdaterConfiguration&) const = default;
    bool isConfigured() const { return configured.has_value(); }

    // `logRejection` hears one line naming the failed check when a setting is present but rejected;
    // the value itself is never passed on.
    static UpdaterConfiguration make(const AppBundle& bundle,
                                     const std::function<void(const QString&)>& logRejection = {});
};

// Each says which check failed, never the value.
std::expected<QUrl, QString> checkUpdateFeedURL(const QVariant& value);
std::expected<QString, QString> checkUpdateSigningKey(const QVariant& value);

inline std::optional<QUrl> updateFeedURL(const QVariant& value)
{
    auto url = checkUpdateFeedURL(value);
    return url ? std::optional<QUrl>(*url) : std::nullopt;
}

inline std::optional<QString> updateSigningKey(const QVariant& value)
{
    auto key = checkUpdateSigningKey(value);
    return key ? std::optional<QString>(*key) : std::nullopt;
}

// "absent" when the setting is missing, which is no rejection.
inline const QString& absentSettingReason()
{
    static const QString reason = QStringLiteral("absent");
    return reason;
}

} // namespace sorvaline
