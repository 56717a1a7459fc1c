#pragma once
// The application's identity and build settings as one dictionary of named values, the form in which
// the update, crash-report and support code reads them, so tests can hand in any value of any kind.
#include <QString>
#include <QVariantMap>

namespace sorvaline {

struct AppBundle {
    QString identifier;
    QVariantMap info;

    // Keys of the build settings; empty settings are left out.
    static inline const QString crashReportEndpointKey = QStringLiteral("SorvalineCrashReportEndpoint");
    static inline const QString updateFeedURLKey = QStringLiteral("SorvalineUpdateFeedURL");
    static inline const QString updateSigningKeyKey = QStringLiteral("SorvalineUpdateSigningKey");
    static inline const QString privacyPageURLKey = QStringLiteral("SorvalinePrivacyPageURL");

    // This build: its name, version, build number and its build settings.
    static AppBundle main();
    // Whether this is a release build, where a rejected build setting is worth a log line.
    static bool isReleaseBuild();
};

} // namespace sorvaline
