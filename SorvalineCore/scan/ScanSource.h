#pragma once
// The interface every scan source implements.
#include "model/ScanResult.h"
#include "model/SourceID.h"
#include "scan/ScanContext.h"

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
};

} // namespace sorvaline
