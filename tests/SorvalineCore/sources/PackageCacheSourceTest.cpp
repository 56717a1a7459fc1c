/*
 * Checks how the package cache source turns a table of known cache folders into scan items. Four
 * tests build a temporary home, put folders, files or links in it, scan it through contextFor and
 * compare the rows that come back. The other two skip the scan and work on the static table and on
 * the rule entry made from a row, so they need nothing on disk. The last one ties that table to
 * the regenerable patterns, because the two must agree on ids, paths and which rows are
 * regenerable.
 */
#include "model/RegenerableCatalog.h"
#include "EverydayFixtures.h"

#include "rules/RegenerablePaths.h"
#include "sources/PackageCacheSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

TEST(PackageCacheSource, NpmCacheIsRegenerableWithItsDownloadSentence)
{
    TempDir home;
    home.writeFile(".npm/_cacache/index", "x");
    const ScanResult result = PackageCacheSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& item = result.items[0];
    EXPECT_EQ(item.id, "packageCaches.npm");
    EXPECT_EQ(item.title, "npm cache");
    EXPECT_EQ(item.safety, SafetyLevel::green);
    EXPECT_EQ(item.action, ActionKind::removeRegenerable("packageCaches.npm"));
    EXPECT_EQ(item.explanation.ifRemoved,
              "npm downloads these files again when it needs them. The next install or build takes longer.");
    EXPECT_EQ(item.explanation.howToRegain, std::nullopt);
    // The item covers only _cacache, so whatever else lies in .npm is not part of it.
    EXPECT_EQ(item.urls, std::vector<fs::path>{home / ".npm/_cacache"});
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(PackageCacheSource, RowsKeepCatalogueOrderNotesAndActions)
{
    TempDir home;
    // The folders are made in an order that differs from the expected rows, and the expected rows
    // are not alphabetical either. The ids below can therefore match only if the scan follows the
    // catalogue.
    for (const char* path : {".m2/repository", "Library/pnpm/store", "go/pkg/mod", ".conda/pkgs", ".npm/_cacache"})
        home.makeDir(path);
    const ScanResult result = PackageCacheSource().scan(contextFor(home.path()));
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"packageCaches.npm", "packageCaches.pnpm",
                                                         "packageCaches.conda.dot-conda", "packageCaches.gomod",
                                                         "packageCaches.maven"}));
    const ScanItem* pnpm = findItem(result.items, "packageCaches.pnpm");
    EXPECT_EQ(pnpm->explanation.ifRemoved,
              "pnpm downloads these files again when it needs them. The next install or build takes longer. "
              "Projects link to these files, so deleting the store frees less space until the node_modules folders "
              "of those projects are removed.");
    const ScanItem* gomod = findItem(result.items, "packageCaches.gomod");
    // Go's module cache goes to quarantine although its sentence is the plain download one: the
    // action and the text are set separately, so a change to one does not carry over to the other.
    EXPECT_EQ(gomod->action, ActionKind::quarantine());
    EXPECT_EQ(gomod->explanation.ifRemoved,
              "Go downloads these files again when it needs them. The next install or build takes longer.");
    const ScanItem* maven = findItem(result.items, "packageCaches.maven");
    EXPECT_EQ(maven->action, ActionKind::quarantine());
    EXPECT_TRUE(maven->explanation.ifRemoved.endsWith("Restore them from quarantine."));
    EXPECT_EQ(findItem(result.items, "packageCaches.conda.dot-conda")->title, "conda package cache (.conda)");
    // An empty cache is still listed, without a date.
    EXPECT_EQ(findItem(result.items, "packageCaches.npm")->size, 0);
    EXPECT_EQ(findItem(result.items, "packageCaches.npm")->lastTouched, std::nullopt);
}

// Each tool gets back what it lost its own way: a download cache by downloading, Go's build cache by building.
TEST(PackageCacheSource, EachCacheSaysHowItsToolGetsItsFilesBack)
{
    const struct {
        const char* id;
        const char* ifRemoved;
    } cases[] = {
        {"npm", "npm downloads these files again when it needs them. The next install or build takes longer."},
        {"gomod", "Go downloads these files again when it needs them. The next install or build takes longer."},
        {"gobuild", "Go builds these files again when it needs them. The next build takes longer."},
        {"cargo", "Cargo downloads these files again when it needs them. The next install or build takes longer."},
    };
    for (const auto& c : cases) {
        // Ids in the catalogue are bare, such as "npm". The "packageCaches." prefix appears only
        // in the rule and item ids, so a lookup here must not include it.
        const auto& rows = PackageCacheSource::catalog();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& cache) { return cache.id == c.id; });
        // This has to be an ASSERT: the next line dereferences row, which must not happen when the
        // id was not found.
        ASSERT_NE(row, rows.end()) << c.id;
        EXPECT_EQ(PackageCacheSource::ruleEntry(*row).rule.explanation.ifRemoved, c.ifRemoved) << c.id;
    }
}

TEST(PackageCacheSource, LinksAndFilesAlongThePathHideTheCache)
{
    TempDir home;
    const fs::path elsewhere = home.makeDir("elsewhere");
    // The link's target does hold a registry folder, so a scan that followed .cargo would find
    // .cargo/registry and list it. The uv entry covers the other case, a plain file where a folder
    // is expected.
    fs::create_directories(elsewhere / "registry");
    fs::create_directory_symlink(elsewhere, home / ".cargo");
    home.writeFile(".cache/uv", "not a folder");
    const ScanResult result = PackageCacheSource().scan(contextFor(home.path()));
    EXPECT_TRUE(result.items.empty());
}

TEST(PackageCacheSource, UnreadableSubfolderLocksTheItemWithoutANote)
{
    TempDir home;
    home.writeFile("Library/Caches/Yarn/v6/a", "x");
    FaultPlan plan;
    plan.refuse(home / "Library/Caches/Yarn/v6");
    // The scope is kept in a named variable so that it lives through the scan; as an unnamed
    // temporary it would be destroyed at the end of this statement.
    const auto scope = plan.install();
    const ScanResult result = PackageCacheSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].safety, SafetyLevel::locked);
    EXPECT_EQ(result.items[0].lockReason, PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")));
    // A refused subfolder marks the result partial and puts the reason on the item itself, so the
    // list of errors stays empty.
    EXPECT_TRUE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(PackageCacheSource, RuleEntriesMatchTheRegenerableTable)
{
    for (const PackageCacheSource::Cache& cache : PackageCacheSource::catalog()) {
        const RuleEntry entry = PackageCacheSource::ruleEntry(cache);
        EXPECT_EQ(entry.rule.id, "packageCaches." + cache.id);
        EXPECT_EQ(entry.rule.relativePath, cache.path);
        // Checked in both directions: a regenerable row must carry the RemoveRegenerable action,
        // and a row that is not regenerable must not.
        EXPECT_EQ(entry.rule.action.is<ActionKind::RemoveRegenerable>(), cache.isRegenerable) << cache.id.toStdString();
        // The executor resolves a regenerable row only through its pattern.
        const auto pattern = RegenerableCatalog::pattern(entry.rule.id);
        EXPECT_EQ(pattern.has_value(), cache.isRegenerable) << cache.id.toStdString();
        if (pattern) {
            EXPECT_EQ(pattern->relativePath, cache.path);
        }
    }
    // Eighteen folders in the home, and the folders conda's own setting lists.
    EXPECT_EQ(PackageCacheSource::catalog().size(), 19u);
}
