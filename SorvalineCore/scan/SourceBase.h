#pragma once
// The identity every scan source stores: which source it is and whether it needs developer mode.
#include "scan/ScanSource.h"

namespace sorvaline {

class SourceBase : public ScanSource {
public:
    SourceID id() const final { return id_; }
    bool requiresDeveloperMode() const final { return requiresDeveloperMode_; }

protected:
    SourceBase(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
