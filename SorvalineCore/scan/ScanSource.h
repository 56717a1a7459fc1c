#pragma once
// The interface every scan source implements.
#include "model/ScanResult.h"
#include "model/SourceID.h"
#include "scan/ScanContext.h"
#include "system/ShellRunning.h"

#include <optional>

namespace sorvaline {

class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual SourceID id() const = 0;
    virtual bool requiresDeveloperMode() const = 0;
    // Never fails: what the source cannot read becomes `partial` and `errors`. Called concurrently.
    virtual ScanResult scan(const ScanContext& context) const = 0;
    // Whether an item must be checked against a scan of its own right before it is acted on, because
    // what it stands for changes outside the files a shared re-scan would have seen.
    virtual bool looksAgainForEachAction() const { return false; }

    // A scan for the check before an action, with the answer of the tool the source looks through when
    // that tool would not look at all: an item the scan then does not list is not known to have changed.
    struct Recheck {
        ScanResult result;
        std::optional<ShellResult> unanswered;
    };
    virtual Recheck scanToCheck(const ScanContext& context) const { return {scan(context), std::nullopt}; }
};

} // namespace sorvaline
