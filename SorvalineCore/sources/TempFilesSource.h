#pragma once
// Scan source: what lies in the user's temporary folder and in Claude Code's temporary folder.
#include "actions/TreeReader.h"
#include "scan/ScanSource.h"

namespace sorvaline {

class TempFilesSource final : public ScanSource {
public:
    TempFilesSource() : TempFilesSource(SourceID::tempFiles, false, TreeReader::live()) {}
    TempFilesSource(SourceID id, bool requiresDeveloperMode, TreeReader reader)
        : id_(id), requiresDeveloperMode_(requiresDeveloperMode), reader_(std::move(reader)) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    const TreeReader& reader() const { return reader_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
    TreeReader reader_;
};

} // namespace sorvaline
