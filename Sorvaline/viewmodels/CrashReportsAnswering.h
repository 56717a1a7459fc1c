#pragma once
// What the first-launch flow needs of the settings: whether this build can send crash reports, and
// the way the user's answer is applied (stored, and reporting started or stopped).
#include "services/CrashReporting.h"

namespace sorvaline {

class CrashReportsAnswering {
public:
    virtual ~CrashReportsAnswering() = default;

    virtual CrashReportingConfiguration crashConfiguration() const = 0;
    // Does nothing in a build that cannot send reports.
    virtual void setCrashReportsEnabled(bool enabled) = 0;
};

} // namespace sorvaline
