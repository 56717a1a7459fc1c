/*
 * Exercises the guard's check, which answers either one quarantine root for each location of an
 * item or a single error that stands for the whole item. Home builds a scratch home folder with a
 * manifest file and runs check on a freshly built ScanItem through a guard on the live file
 * system. The tests compare whole results, so an error must match in both kind and path. Where a
 * special root is needed, the root lookup is replaced by a lambda.
 */
#include "actions/QuarantineGuard.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

QString text(const fs::path& p)
{
    return QString::fromStdString(p.native());
}

// The order of the fields matters: tmp is initialised first because the paths after it are made
// through it, and it is destroyed last. The root is only a path here and is not created, so a test
// can check that it stays absent.
struct Home {
    test::TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path manifest = tmp.writeFile("home/Library/Application Support/Sorvaline/quarantine-manifest.json", "{}");
    fs::path root = home / ".Sorvaline-Quarantine";

    QuarantineGuard guard() const
    {
        return QuarantineGuard{home, manifest, QuarantineFileSystem::live(), QuarantineLayout::makeQuarantineRoot(home)};
    }
    std::expected<std::vector<fs::path>, QuarantineError> check(std::vector<fs::path> urls,
                                                                ActionKind action = ActionKind::quarantine(),
                                                                SafetyLevel safety = SafetyLevel::yellow) const
    {
        ScanItem item;
        item.id = QStringLiteral("logs.thing");
        item.urls = std::move(urls);
        item.action = std::move(action);
        item.safety = safety;
        return guard().check(item);
    }
};

QuarantineError error(QuarantineError::Kind kind, const fs::path& p = {})
{
    return QuarantineError{kind, p.empty() ? QString() : text(p)};
}

} // namespace

TEST(QuarantineGuard, RefusesItemsThatDoNotMoveToQuarantine)
{
    Home h;
    using K = QuarantineError::Kind;
    // Locked is decided before the locations are looked at.
    EXPECT_EQ(h.check({h.home / "missing"}, ActionKind::quarantine(), SafetyLevel::locked),
              std::unexpected(error(K::itemLocked)));
    // The location does not exist, yet the action is what gets reported, so the action is judged
    // before the disk is looked at.
    for (const auto& action : {ActionKind::archive(), ActionKind::directDelete(), ActionKind::showOnly(),
                               ActionKind::command({QStringLiteral("tmutil")}),
                               ActionKind::removeRegenerable(QStringLiteral("logs.user"))})
        EXPECT_EQ(h.check({h.home / "x"}, action), std::unexpected(error(K::notQuarantineAction)));
    EXPECT_EQ(h.check({}), std::unexpected(error(K::noFiles)));
}

TEST(QuarantineGuard, RefusesProtectedMissingAndOverlappingLocations)
{
    Home h;
    using K = QuarantineError::Kind;
    const auto first = h.tmp.makeDir("home/Library/Caches/a");
    const auto inside = h.tmp.writeFile("home/Library/Caches/a/file");
    EXPECT_EQ(h.check({h.home}), std::unexpected(error(K::protectedPath, h.home)));
    // The folder holding the manifest is refused as well as the home folder, since moving it would
    // carry the manifest away.
    EXPECT_EQ(h.check({h.manifest.parent_path()}), std::unexpected(error(K::protectedPath, h.manifest.parent_path())));
    // One bad location refuses the whole item, and the error names that one rather than the good
    // one before it.
    EXPECT_EQ(h.check({first, h.home / "gone"}), std::unexpected(error(K::sourceMissing, h.home / "gone")));
    EXPECT_EQ(h.check({first, inside}), std::unexpected(error(K::overlappingPaths, inside)));
    // A location listed twice counts as overlapping itself.
    EXPECT_EQ(h.check({first, first}), std::unexpected(error(K::overlappingPaths, first)));
}

TEST(QuarantineGuard, KeepsTheQuarantineRootOutOfItsOwnItems)
{
    Home h;
    using K = QuarantineError::Kind;
    const auto stored = h.tmp.makeDir("home/.Sorvaline-Quarantine/2025-03-07/X/0-a");
    EXPECT_EQ(h.check({h.root}), std::unexpected(error(K::overlapsQuarantineRoot, h.root)));
    EXPECT_EQ(h.check({stored}), std::unexpected(error(K::overlapsQuarantineRoot, stored)));

    // An item holding the root: a folder whose own quarantine root lies inside it is refused too.
    Home other;
    const auto project = other.tmp.makeDir("home/project");
    // The lookup puts the root inside the project without creating it, so the refusal has to come
    // from the paths and not from a folder found on disk.
    const auto guardOverProject = QuarantineGuard{other.home, other.manifest, QuarantineFileSystem::live(),
                                                  [&](const fs::path&) -> std::expected<fs::path, QuarantineRootError> {
                                                      return project / ".Sorvaline-Quarantine";
                                                  }};
    ScanItem item;
    item.urls = {project};
    item.action = ActionKind::quarantine();
    EXPECT_EQ(guardOverProject.check(item), std::unexpected(error(K::overlapsQuarantineRoot, project)));
}

TEST(QuarantineGuard, AnswersOneRootPerLocationAndAcceptsLinksAsThemselves)
{
    Home h;
    const auto cache = h.tmp.makeDir("elsewhere/cache");
    // The link leads to the home folder, which is refused when named directly. Accepting the link
    // shows that its own path is judged and not its target.
    fs::create_directory_symlink(h.home, h.tmp / "elsewhere/home-link");
    const auto roots = h.check({cache, h.tmp / "elsewhere/home-link"});
    ASSERT_TRUE(roots);
    // Equal roots are not merged: two locations give two answers.
    EXPECT_EQ(*roots, (std::vector<fs::path>{h.root, h.root}));
    EXPECT_FALSE(fs::exists(h.root)); // the guard creates nothing
}

TEST(QuarantineGuard, MapsAFailedVolumeLookupToAnUnusableRoot)
{
    Home h;
    const auto cache = h.tmp.makeDir("cache");
    auto guard = h.guard();
    guard.quarantineRoot = [](const fs::path&) -> std::expected<fs::path, QuarantineRootError> {
        return std::unexpected(QuarantineRootError(SystemCallError{"statx", ENODEV}));
    };
    ScanItem item;
    item.urls = {cache};
    item.action = ActionKind::quarantine();
    // With no root to name, the error carries the location whose lookup failed, and the system
    // error is not passed on.
    EXPECT_EQ(guard.check(item), std::unexpected(error(QuarantineError::Kind::rootUnavailable, cache)));
}
