#pragma once
// Scan source: Claude Desktop's data folder: its web caches for direct removal, the compressed copies
// and warm-start data beside its sandbox images for quarantine, and, shown only, the live sandbox
// images and the Claude Code runtime it downloaded.
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "sources/MeasurePath.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace sorvaline {

class ClaudeDesktopSource final : public SourceBase {
public:
    // One of the application's web caches: its id suffix, title and folder in the data folder.
    struct Cache {
        QString id;
        QString title;
        QString folder;
    };

    ClaudeDesktopSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const AgentApp& agentApp();
    // Built per call, so the titles follow the language in use.
    static std::vector<Cache> caches();
    // The caches, then the runtime, with paths below `dataFolder`.
    static std::vector<RuleEntry> entries(const ToolPlace& dataFolder, const std::filesystem::path& home);

    // The items of "vm_bundles" in the data folder.
    static ScanResult vmBundleItems(const std::filesystem::path& dataFolder, AppActivity& activity,
                                    const Measuring& measuring = {});
    static ScanResult bundleItems(const std::filesystem::path& bundle, AppActivity& activity,
                                  const Measuring& measuring = {});
    static ScanResult warmItem(const std::filesystem::path& warmFolder, AppActivity& activity,
                               const Measuring& measuring = {});
    // No items, partial, with the note that some folders could not be read.
    static ScanResult unreadableResult();

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
