#pragma once
// The exit status and decoded outputs of a system tool that ended normally.
#include <QString>

#include <cstdint>

namespace sorvaline {

struct CaptureOutput {
    std::int32_t status = 0;
    QString stdout_;
    // Kept because lsof's status 1 means both "nothing open" and "failed"; only its error output
    // tells them apart.
    QString stderr_;

    bool operator==(const CaptureOutput&) const = default;
};

} // namespace sorvaline
