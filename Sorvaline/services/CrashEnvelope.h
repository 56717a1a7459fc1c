#pragma once
// Turning a spooled crash record into a report, and a report into the envelope that self-hosted
// crash-report servers accept, addressed from a DSN-style endpoint (https://<public key>@host/<project>).
#include "services/CrashEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace sorvaline::CrashEnvelope {

// Nothing when the record is not one of ours or was cut off before its frames.
std::optional<CrashEvent> eventFromSpool(const QByteArray& record, const QString& release,
                                         const QString& environment);

QJsonObject eventJson(const CrashEvent& event);
QByteArray envelope(const CrashEvent& event, const QDateTime& sentAt);

struct Destination {
    QUrl url;
    // The public send-only key; for the auth header only, never for a log.
    QString publicKey;
};
std::optional<Destination> destination(const QUrl& dsn);

} // namespace sorvaline::CrashEnvelope
