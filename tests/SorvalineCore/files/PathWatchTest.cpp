#include "files/PathWatch.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace sorvaline;
namespace fs = std::filesystem;

// A folder on the watched path moved away and back leads to the same file again: the watch still tells.
// A move beside the path is no change of it. Where nothing can be watched, every change counts.
TEST(PathWatch, AFolderOnThePathMovedAwayAndBackIsSeenAndAMoveBesideIsNot)
{
    struct Row {
        const char* what;
        const char* moved;
        bool disturbs;
    };
    const Row rows[] = {
        {"the path's own folder", "a/b/c", true},
        {"a folder above it", "a", true},
        {"control: a folder beside it", "a/beside", false},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const fs::path base = fs::canonical(dir.path());
        fs::create_directories(base / "a/b/c");
        fs::create_directories(base / "a/beside");
        const PathWatch watch(base / "a/b/c");
        if (!watch.watching()) {
            EXPECT_TRUE(watch.disturbed()) << row.what;
            continue;
        }
        EXPECT_FALSE(watch.disturbed()) << row.what;
        const fs::path moved = base / row.moved;
        const fs::path away = moved.parent_path() / "away";
        ASSERT_EQ(std::rename(moved.c_str(), away.c_str()), 0) << row.what;
        ASSERT_EQ(std::rename(away.c_str(), moved.c_str()), 0) << row.what;
        EXPECT_EQ(watch.disturbed(), row.disturbs) << row.what;
        // Once seen, it stays seen.
        EXPECT_EQ(watch.disturbed(), row.disturbs) << row.what;
    }
}

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)

// With the user's watch instances used up (here in a user namespace of its own, whose share of them is
// none), each folder on the path is confirmed by its identity and change time: a move away and back is
// still seen (as is any entry made or moved in a folder of the path), one in a folder beside it is not.
TEST(PathWatch, WithoutWatchInstancesTheFoldersOnThePathAreConfirmedByIdentity)
{
    struct Row {
        const char* what;
        const char* moved; // none: nothing changes
        bool disturbs;
    };
    const Row rows[] = {
        {"the path's own folder moved away and back", "a/b/c", true},
        {"a folder above it moved away and back", "a", true},
        {"control: a folder in a folder beside it moved away and back", "a/beside/d", false},
        {"control: nothing moved", nullptr, false},
    };
    for (const auto& row : rows) {
        const auto verdict = test::runInChild([&]() -> std::string {
            if (auto failure = test::withoutWatchesInAQuietTmp(); !failure.empty())
                return failure;
            const fs::path base = "/tmp";
            fs::create_directories(base / "a/b/c");
            fs::create_directories(base / "a/beside/d");
            const PathWatch watch(base / "a/b/c");
            if (!watch.watching())
                return "not watching";
            if (watch.disturbed())
                return "disturbed before any change";
            if (row.moved) {
                const fs::path moved = base / row.moved;
                const fs::path away = moved.parent_path() / "away";
                if (std::rename(moved.c_str(), away.c_str()) != 0 || std::rename(away.c_str(), moved.c_str()) != 0)
                    return "rename failed";
            }
            return watch.disturbed() == row.disturbs ? std::string() : "disturbed: " + std::to_string(!row.disturbs);
        });
        if (verdict.failure.starts_with("skip: "))
            GTEST_SKIP() << verdict.failure.substr(6);
        EXPECT_EQ(verdict.failure, "") << row.what;
    }
}

#endif

// A folder on the path that the watcher may not read cannot be watched: nothing is known of its moves.
TEST(PathWatch, AFolderOnThePathItMayNotReadLeavesItUnwatched)
{
    test::TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    fs::create_directories(base / "a/b");
    fs::permissions(base, fs::perms::all);
    fs::permissions(base / "a/b", fs::perms::all);
    // Passed through, never read: as a home folder of mode 0711 is to others.
    fs::permissions(base / "a", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const auto verdict = test::runInChild([&]() -> std::string {
        if (!test::dropToNobody())
            return "could not become nobody";
        const PathWatch watch(base / "a/b");
        if (watch.watching())
            return "watching through a folder it may not read";
        return watch.disturbed() ? std::string() : "not watching, yet undisturbed";
    });
    fs::permissions(base / "a", fs::perms::owner_all);
    EXPECT_EQ(verdict.failure, "");
}
