#pragma once
// Support mail: the diagnostics block, the message, its mailto URL, and the mailer that keeps the
// message as a fallback when no mail application took it. The diagnostics hold no paths, account
// names or host name.
#include "services/AppBundle.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// moc cannot parse the coroutine headers; it needs none of them.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <array>
#include <functional>
#include <optional>

namespace sorvaline {

enum class SupportKind { problem, feature };

struct SupportDiagnostics {
    struct Inputs {
        QVariantMap info;
        std::array<int, 3> osVersion{0, 0, 0};
        bool isAppleSilicon = false;
        QString language;
        // Off macOS: the system's own name and version ("Debian GNU/Linux 12 (bookworm)") and the
        // processor kind ("x86_64"), shown instead of the version numbers and the Mac's kind.
        QString systemName;
        QString machine;

        // This process: the build's bundle values, the system's version, the build's architecture and
        // the language the application runs in.
        static Inputs current();
    };

    QString appName;
    QString version;
    QString build;
    QString macOS;
    QString mac;
    QString language;
    QString crashReports;
    // Empty where the system has no such switch: the line is left out.
    QString fullDiskAccess;
    // The labels of the system and machine lines: "macOS" and "Mac" there, "System" and "Machine" elsewhere.
    QString systemLabel = QStringLiteral("macOS");
    QString machineLabel = QStringLiteral("Mac");

    bool operator==(const SupportDiagnostics&) const = default;

    static SupportDiagnostics make(const Inputs& inputs, bool crashReports, bool fullDiskAccess);
    QString text() const;
};

QStringList supportPrompts(SupportKind kind, const QString& appName);

struct SupportMessage {
    QString subject;
    QString body;

    bool operator==(const SupportMessage&) const = default;
    QString id() const { return subject + QLatin1Char('\n') + body; }

    static SupportMessage make(SupportKind kind, const SupportDiagnostics& diagnostics);
};

struct SupportPorts {
    // True when an application took the URL; may take its time, never blocking the GUI thread.
    std::function<QCoro::Task<bool>(const QUrl&)> openURL;
    std::function<void(const QString&)> copy;
};

class SupportMailer : public QObject {
    Q_OBJECT

public:
    static inline const QString supportAddress = QStringLiteral("support@marrowfield.com");

    SupportMailer(SupportPorts ports, std::function<SupportDiagnostics()> diagnostics, QObject* parent = nullptr);

    const std::optional<SupportMessage>& fallback() const { return fallback_; }
    // Notifies only on a real change.
    void setFallback(std::optional<SupportMessage> message);

    void copy(const QString& text) const { ports_.copy(text); }

    // The diagnostics once, the message, its URL; the message stays as the fallback unless an
    // application took the URL. The answer comes later; of several writes, the last one decides.
    void write(SupportKind kind);

    // "mailto:" + address + "?subject=...&body=..." with everything but RFC 3986's unreserved
    // characters percent-encoded as UTF-8.
    static QUrl mailtoURL(const QString& subject, const QString& body);
    static QString percentEncoded(const QString& text);

Q_SIGNALS:
    void fallbackChanged();

private:
    QCoro::Task<> deliver(SupportMessage message, quint64 write);

    SupportPorts ports_;
    std::function<SupportDiagnostics()> diagnostics_;
    std::optional<SupportMessage> fallback_;
    std::optional<QCoro::Task<>> pending_;
    quint64 writes_ = 0;
};

} // namespace sorvaline
