#pragma once
// Scan source: what lies in the user's temporary folder and in Claude Code's temporary folder.
#include "scan/SourceBase.h"
#include "system/TreeReader.h"

namespace sorvaline {

class TempFilesSource final : public SourceBase {
public:
    TempFilesSource() : TempFilesSource(SourceID::tempFiles, false, TreeReader::live()) {}
    TempFilesSource(SourceID id, bool requiresDeveloperMode, TreeReader reader)
        : SourceBase(id, requiresDeveloperMode), reader_(std::move(reader)) {}

    const TreeReader& reader() const { return reader_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    TreeReader reader_;
};

} // namespace sorvaline
