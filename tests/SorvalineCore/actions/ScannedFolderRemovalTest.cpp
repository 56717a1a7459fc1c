// The folder removed is the folder the user saw: an item keeps the device and inode of what the scan
// found at its paths, and no removal (direct, quarantine, archive) takes another entry under that name.
#include "actions/ActionExecutor.h"
#include "actions/ItemRevalidator.h"
#include "model/FileURL.h"
#include "scan/ScanContext.h"
#include "scan/ScanRunner.h"
#include "sources/PackageCacheSource.h"
#include "texts/CopyActions.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "GitRepos.h"
#include "RealRemoval.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Points the package cache source at a folder of the test's choice through GOCACHE, then runs a
// real scan and a real removal on it. The layout passed to the scan and to the executor should be
// the same, so that both know the same folder.
class ScannedFolderRemoval : public test::GitRepos {
protected:
    PlatformLayout layout(const fs::path& goCache) const
    {
        return PlatformLayout::forLinux(home_, "/", {{"GOCACHE", goCache.native()}});
    }
    // Makes a fresh context with the current time on each call. The revalidator below calls it
    // again after the swap and so looks at the disk as it is then.
    ScanContext context(const PlatformLayout& layout) const
    {
        return ScanContext::make(home_, std::make_shared<test::FakeShell>(),
                                 std::make_shared<test::FakeProcessInspector>(), QDateTime::currentDateTimeUtc(), true,
                                 ScanOptions::standard(), RegenerableRoots::discover(home_, layout), layout);
    }
    // What the window is handed: the items of a whole scan run.
    std::vector<ScanItem> scan(const PlatformLayout& layout) const
    {
        ScanRunner runner({std::make_shared<PackageCacheSource>()});
        return runner.scan(context(layout)).items();
    }
    std::unique_ptr<ActionExecutor> executor(const PlatformLayout& layout) const
    {
        return test::realRemoval(home_, layout);
    }
};

TEST_F(ScannedFolderRemoval, AFolderMadeUnderTheScannedNameAfterTheScanIsNeitherRemovedNorKept)
{
    struct Case {
        const char* name;
        std::optional<ActionKind> action; // none: as the scan offers it
    };
    const Case cases[] = {
        {"removed directly", std::nullopt},
        {"quarantined", ActionKind::quarantine()},
        {"archived", ActionKind::archive()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, gcw1 to gcw3, because the repository and the moved folder
        // of the earlier case stay in the home folder.
        const std::string name = "gcw" + std::to_string(++n);
        const fs::path cache = home_ / name;
        temp_.writeFile(fs::path("home") / name / "00/a-d", std::string(9000, 'x'));
        const PlatformLayout layout = this->layout(cache);
        const auto items = scan(layout);
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const ScanItem& item) { return item.urls == std::vector<fs::path>{cache}; });
        ASSERT_NE(found, items.end());
        ScanItem item = *found;
        struct stat scanned {};
        ASSERT_EQ(::lstat(cache.c_str(), &scanned), 0);
        ASSERT_EQ(item.scannedAs.size(), 1u);
        ASSERT_TRUE(item.scannedAs[0].has_value());
        // Ties the stored identity to the folder on disk while it still has its scanned name.
        EXPECT_EQ(item.scannedAs[0]->inode, std::uint64_t(scanned.st_ino));
        // Kept through the item's stored form.
        EXPECT_EQ(ScanItem::fromJson(item.toJson()), item);
        // Changes the action alone; the item keeps the identity from the scan, which each kind of
        // removal has to respect.
        if (c.action)
            item.action = *c.action;

        // After the scan the folder is moved away and a repository made under its name.
        fs::rename(cache, home_ / (name + "-moved"));
        // Uses the same inner name "00" as the cache, so the path looks familiar. The moved folder
        // still exists and keeps its inode, so the new folder cannot have been given the same one.
        const fs::path repository = makeRepo(fs::path("home") / name / "00");

        ItemRevalidator revalidator({std::make_shared<PackageCacheSource>()}, [&] { return context(layout); },
                                    [] { return QDateTime::currentDateTimeUtc(); });
        EXPECT_EQ(revalidator.revalidate(*found), Copy::itemChangedSinceScan());

        auto removal = executor(layout);
        ASSERT_NE(removal, nullptr);
        // The refusal alone is not enough: the checks below make sure that neither the repository
        // nor the moved cache lost its files.
        EXPECT_FALSE(removal->run(item, true).has_value());
        EXPECT_TRUE(fs::exists(repository / ".git/HEAD"));
        EXPECT_TRUE(fs::exists(repository / "README"));
        EXPECT_TRUE(fs::exists(home_ / (name + "-moved") / "00/a-d"));
    }
}

// The counterpart to the test above: with no swap the same steps succeed, so the refusals there
// come from the changed identity.
TEST_F(ScannedFolderRemoval, TheScannedFolderItselfIsStillRemoved)
{
    const fs::path cache = home_ / "gcw";
    temp_.writeFile("home/gcw/00/a-d", std::string(9000, 'x'));
    const PlatformLayout layout = this->layout(cache);
    const auto items = scan(layout);
    ASSERT_EQ(items.size(), 1u);
    auto removal = executor(layout);
    ASSERT_NE(removal, nullptr);
    EXPECT_TRUE(removal->run(items[0], true).has_value());
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
