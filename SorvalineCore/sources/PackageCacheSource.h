#pragma once
// Scan source: the download caches of package managers and build tools in the home folder.
#include "model/ScanItem.h"
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "sources/MeasurePath.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class PackageCacheSource final : public SourceBase {
public:
    // One catalogue row.
    struct Cache {
        QString id;
        QString tool;
        QString title;
        QString path; // the macOS place, relative to the home folder, "/"-separated
        QString what;
        std::optional<QString> note;
        bool isRegenerable = true;
        // Whether the tool downloads the files again; otherwise it builds them again.
        bool downloadedAgain = true;
        bool operator==(const Cache&) const = default;
    };

    struct Items {
        std::vector<ScanItem> items;
        bool partial = false;
    };

    PackageCacheSource() : PackageCacheSource(SourceID::packageCaches, true) {}
    PackageCacheSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // The eighteen rows, localized once on first use.
    static const std::vector<Cache>& catalog();
    static Cache condaCache(const QString& folderName, const QString& path, const std::optional<QString>& key = {});
    static RuleEntry ruleEntry(const Cache& cache);
    // Catalogue order, each where the layout's tools keep it; caches reached through a link, files and
    // missing ones are left out.
    static Items items(const std::filesystem::path& home, const PlatformLayout& layout, const Measuring& measuring = {});

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
