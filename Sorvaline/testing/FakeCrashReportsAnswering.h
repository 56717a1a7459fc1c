#pragma once
// The settings' crash-report answer for tests: records every answer it is given.
#include "viewmodels/CrashReportsAnswering.h"

#include <QList>

namespace sorvaline::testing {

class FakeCrashReportsAnswering : public CrashReportsAnswering {
public:
    CrashReportingConfiguration configuration = CrashReportingConfiguration::notConfigured;
    QList<bool> answers;

    CrashReportingConfiguration crashConfiguration() const override { return configuration; }
    void setCrashReportsEnabled(bool enabled) override
    {
        if (configuration == CrashReportingConfiguration::configured)
            answers << enabled;
    }
};

} // namespace sorvaline::testing
