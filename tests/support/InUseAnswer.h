#pragma once
// An in-use answer as a failing test prints it: "unknown" with the reason the check gave.
#include "system/ProcessInspecting.h"

#include <string>

namespace sorvaline::test {

inline std::string describe(const ProcessQuery<bool>& answer)
{
    if (!answer.isUnknown())
        return *answer.value() ? "yes" : "no";
    const auto reason = answer.reason();
    return "unknown" + (reason ? " (kind " + std::to_string(int(reason->kind)) + ", process " + std::to_string(reason->pid) + " "
                               + reason->command + ")" + (reason->changed.empty() ? "" : ": " + reason->changed)
                         : std::string());
}

} // namespace sorvaline::test
