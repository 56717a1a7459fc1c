#include "sources/PackageCacheSource.h"

#include "scan/ScanItemBuilder.h"
#include "sources/MeasurePath.h"
#include "sources/PlaceFolders.h"
#include "sources/SourceHelpers.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

const QString idPrefix = u"packageCaches."_s;

PackageCacheSource::Cache row(QString id, QString tool, QString title, QString path, QString what,
                              std::optional<QString> note = std::nullopt, bool regenerable = true)
{
    return {std::move(id), std::move(tool), std::move(title), std::move(path), std::move(what), std::move(note),
            regenerable};
}

// A cache whose tool compiles its files again instead of downloading them.
PackageCacheSource::Cache rebuilt(PackageCacheSource::Cache cache)
{
    cache.downloadedAgain = false;
    return cache;
}

Explanation explanationOf(const PackageCacheSource::Cache& cache)
{
    QString ifRemoved = cache.downloadedAgain ? Copy::downloadsFilesNeedsNext(cache.tool) : Copy::buildsFilesNeedsNext(cache.tool);
    if (cache.note)
        ifRemoved += u' ' + *cache.note;
    return {cache.what, ifRemoved, std::nullopt};
}

} // namespace

PackageCacheSource::Cache PackageCacheSource::condaCache(const QString& folderName, const QString& path,
                                                         const std::optional<QString>& key)
{
    return row(u"conda."_s + key.value_or(folderName), u"conda"_s, Copy::condaPackageCacheTitle(folderName), path,
               Copy::packageArchivesUnpackedPackages(), Copy::environmentsLinkFilesDeleting());
}

const std::vector<PackageCacheSource::Cache>& PackageCacheSource::catalog()
{
    static const std::vector<Cache> rows = {
        row(u"npm"_s, u"npm"_s, Copy::npmCache(), u".npm/_cacache"_s, Copy::packageDownloadsNpmKeeps()),
        row(u"pnpm"_s, u"pnpm"_s, Copy::pnpmStore(), u"Library/pnpm/store"_s, Copy::singleStorePackagesPnpm(),
            Copy::projectsLinkFilesDeleting()),
        row(u"yarn"_s, u"Yarn"_s, Copy::yarnCache(), u"Library/Caches/Yarn"_s, Copy::packageDownloadsYarnKeeps()),
        row(u"pip"_s, u"pip"_s, Copy::pipCache(), u"Library/Caches/pip"_s, Copy::downloadsBuiltWheelsPip()),
        row(u"homebrew"_s, u"Homebrew"_s, Copy::homebrewDownloads(), u"Library/Caches/Homebrew"_s,
            Copy::downloadsHomebrewKeepsInstalling()),
        row(u"cocoapods"_s, u"CocoaPods"_s, Copy::cocoaPodsCache(), u"Library/Caches/CocoaPods"_s,
            Copy::sourceCodeSpecsCocoaPods()),
        row(u"swiftpm"_s, u"Swift Package Manager"_s, Copy::swiftPackageCache(), u"Library/Caches/org.swift.swiftpm"_s,
            Copy::repositoryCopiesSwiftPackage()),
        row(u"gradle"_s, u"Gradle"_s, Copy::gradleCaches(), u".gradle/caches"_s,
            Copy::dependenciesTransformedFilesGradle()),
        row(u"cargo"_s, u"Cargo"_s, Copy::cargoRegistry(), u".cargo/registry"_s, Copy::crateDownloadsCrateIndex()),
        row(u"bun"_s, u"Bun"_s, Copy::bunCache(), u".bun/install/cache"_s, Copy::packageDownloadsBunKeeps()),
        row(u"uv"_s, u"uv"_s, Copy::uvCache(), u".cache/uv"_s, Copy::packageDownloadsBuiltWheels()),
        condaCache(u"miniconda3"_s, u"miniconda3/pkgs"_s),
        condaCache(u"anaconda3"_s, u"anaconda3/pkgs"_s),
        condaCache(u"miniforge3"_s, u"miniforge3/pkgs"_s),
        condaCache(u".conda"_s, u".conda/pkgs"_s, u"dot-conda"_s),
        condaCache(u"CONDA_PKGS_DIRS"_s, {}, u"pkgsDirs"_s),
        row(u"gomod"_s, u"Go"_s, Copy::goModuleCache(), u"go/pkg/mod"_s, Copy::sourceCodeGoModules(), std::nullopt,
            false),
        rebuilt(row(u"gobuild"_s, u"Go"_s, Copy::goBuildCache(), u"Library/Caches/go-build"_s, Copy::compiledPackagesGoKeeps())),
        row(u"maven"_s, u"Maven"_s, Copy::mavenRepository(), u".m2/repository"_s,
            Copy::librariesPluginsMavenDownloaded(), Copy::artifactsInstalledLocallyMvn(), false),
    };
    return rows;
}

RuleEntry PackageCacheSource::ruleEntry(const Cache& cache)
{
    const QString id = idPrefix + cache.id;
    Rule rule;
    rule.id = id;
    rule.relativePath = cache.path;
    rule.safety = SafetyLevel::green;
    rule.action = cache.isRegenerable ? ActionKind::removeRegenerable(id) : ActionKind::quarantine();
    rule.irreversible = false;
    rule.explanation = explanationOf(cache);
    return RuleEntry{cache.title, rule, false, false};
}

PackageCacheSource::Items PackageCacheSource::items(const std::filesystem::path& home, const PlatformLayout& layout,
                                                    const Measuring& measuring)
{
    std::vector<std::pair<const Cache*, std::vector<std::filesystem::path>>> found;
    for (const Cache& cache : catalog()) {
        // A tool may keep one cache in several folders (pnpm's store and its metadata cache).
        std::vector<std::filesystem::path> urls = PlaceFolders::urls(layout.places(idPrefix + cache.id, cache.path, home), home);
        if (!urls.empty())
            found.emplace_back(&cache, std::move(urls));
    }
    std::vector<DirectoryStats> measured(found.size());
    measureEach(found.size(), measuring, [&](std::size_t i) {
        const auto& urls = found[i].second;
        measured[i] = urls.size() == 1 ? measurePath(urls.front(), measuring) : measureItem(urls, measuring);
    });

    Items out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Cache& cache = *found[i].first;
        const DirectoryStats& stats = measured[i];
        const RuleEntry entry = ruleEntry(cache);

        out.items.push_back(ScanItemBuilder(SourceID::packageCaches, entry.rule.id, entry.title)
                                .urls(found[i].second)
                                .measured(stats)
                                .safety(SafetyLevel::green)
                                .action(entry.rule.action)
                                .explanation(entry.rule.explanation)
                                .lockedBecause(stats.partial ? std::optional<QString>(Copy::filesCouldNotRead())
                                                             : std::nullopt)
                                .build());
        out.partial = out.partial || stats.partial;
    }
    return out;
}

ScanResult PackageCacheSource::scan(const ScanContext& context) const
{
    Items found = items(context.home, context.layout, context);
    return ScanResult{std::move(found.items), found.partial, {}};
}

} // namespace sorvaline
