#pragma once
// Scan source: Docker images, volumes and unused build cache, each removed by Docker's own command,
// and OrbStack's data folder, shown beside them.
#include "model/DockerDiskUsage.h"
#include "scan/SourceBase.h"
#include "sources/OrbStackData.h"
#include "system/ToolLocator.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

class DockerSource final : public SourceBase {
public:
    // Items, partial and notes, as in a scan result, before OrbStack's part is added.
    struct DockerItems {
        std::vector<ScanItem> items;
        bool partial = false;
        std::vector<QString> errors;
    };

    DockerSource(SourceID id, bool requiresDeveloperMode, ToolLocator::ExecutableTest isExecutable)
        : SourceBase(id, requiresDeveloperMode), isExecutable_(std::move(isExecutable)) {}

    const ToolLocator::ExecutableTest& isExecutable() const { return isExecutable_; }

    static const QStringList& diskUsageArguments();
    static const QStringList& imageListArguments();
    // Records that no removal command would accept are left out silently. An image with several tags is
    // removed by all of them; without `tags` a tagged image is not offered.
    static DockerItems dockerItems(const DockerDiskUsage& usage, const std::optional<DockerImageTags>& tags,
                                   const std::filesystem::path& dockerPath);
    static std::vector<ScanItem> buildCacheItems(const std::vector<DockerBuildCacheRecord>& records,
                                                 const std::filesystem::path& dockerPath);
    static ScanResult withOrbStack(DockerItems docker, const OrbStackData::Outcome& orbStack);

    // Docker absent, stopped or unreachable is normal: only OrbStack's part, without a note. An engine
    // that answered an earlier scan of this source and no longer does is noted, so that its items do
    // not go without a word.
    ScanResult scan(const ScanContext& context) const override;
    bool looksAgainForEachAction() const override { return true; }
    // With the client's answer when the engine did not report its disk usage.
    Recheck scanToCheck(const ScanContext& context) const override;

private:
    ToolLocator::ExecutableTest isExecutable_;
    mutable std::atomic<bool> answered_{false};
};

} // namespace sorvaline
