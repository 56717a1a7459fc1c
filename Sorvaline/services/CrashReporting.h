#pragma once
// Whether this build can send crash reports, the options a live reporter runs with, and how the rest
// of the application starts and stops reporting.
#include "services/AppBundle.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <expected>
#include <functional>
#include <optional>

namespace sorvaline {

enum class CrashReportingConfiguration { notConfigured, configured };

struct CrashReportOptions {
    QString dsn;
    QString release;
    QString environment;
    bool sendDefaultPii = false;
    bool enableAutoSessionTracking = false;
    bool enableAutoBreadcrumbTracking = false;
    bool enableAppHangTracking = false;
    bool enableSwizzling = false;
    bool enableWatchdogTerminationTracking = false;
    bool enableAutoPerformanceTracing = false;
    bool enableMetricKit = false;
    double tracesSampleRate = 0;
    bool attachStacktrace = true;

    bool operator==(const CrashReportOptions&) const = default;

    // The options of a live reporter for this bundle; nothing without an acceptable endpoint.
    static std::optional<CrashReportOptions> make(const AppBundle& bundle);
};

// Called on the GUI thread; neither fails.
class CrashReporting {
public:
    virtual ~CrashReporting() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class NoopCrashReporter final : public CrashReporting {
public:
    void start() override {}
    void stop() override {}
};

// An https URL with a host and a user part (the public send-only key). The error names the failed
// check, never the value.
std::expected<QUrl, QString> checkCrashReportEndpoint(const QVariant& value);

inline std::optional<QUrl> crashReportEndpoint(const QVariant& value)
{
    auto url = checkCrashReportEndpoint(value);
    return url ? std::optional<QUrl>(*url) : std::nullopt;
}

inline bool hasValidCrashReportEndpoint(const QVariant& value) { return crashReportEndpoint(value).has_value(); }

// From the bundle's endpoint; a present but rejected one is worth one line to `logRejection`.
CrashReportingConfiguration crashReportingConfiguration(const AppBundle& bundle,
                                                        const std::function<void(const QString&)>& logRejection = {});

} // namespace sorvaline
