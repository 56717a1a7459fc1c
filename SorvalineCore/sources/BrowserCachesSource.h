#pragma once
// Scan source: the disk cache of each installed browser, one item per Firefox profile.
#include "scan/SourceBase.h"
#include "sources/BrowserCatalog.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace sorvaline {

class BrowserCachesSource final : public SourceBase {
public:
    struct Target {
        QString id;
        QString title;
        std::vector<std::filesystem::path> urls;
        bool operator==(const Target&) const = default;
    };
    struct Targets {
        std::vector<Target> targets;
        bool listingFailed = false;
    };

    BrowserCachesSource() : BrowserCachesSource(SourceID::browserCaches, false) {}
    BrowserCachesSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    ScanResult scan(const ScanContext& context) const override;

    // Where the layout's browser keeps its cache: one target for all its folders, or one per profile.
    static Targets targets(const BrowserCatalog& entry, const std::filesystem::path& home, const PlatformLayout& layout);
    static ScanResult scanBrowser(const BrowserCatalog& entry, const ScanContext& context);
};

} // namespace sorvaline
