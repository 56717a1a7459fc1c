#pragma once
// Scan source: the disk cache of each installed browser, one item per Firefox profile.
#include "scan/ScanSource.h"
#include "sources/BrowserCatalog.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace sorvaline {

class BrowserCachesSource final : public ScanSource {
public:
    struct Target {
        QString id;
        QString title;
        std::filesystem::path url;
        bool operator==(const Target&) const = default;
    };
    struct Targets {
        std::vector<Target> targets;
        bool listingFailed = false;
    };

    BrowserCachesSource() = default;
    BrowserCachesSource(SourceID id, bool requiresDeveloperMode)
        : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

    static Targets targets(const BrowserCatalog& entry, const std::filesystem::path& home);
    static ScanResult scanBrowser(const BrowserCatalog& entry, const ScanContext& context);

private:
    SourceID id_ = SourceID::browserCaches;
    bool requiresDeveloperMode_ = false;
};

} // namespace sorvaline
