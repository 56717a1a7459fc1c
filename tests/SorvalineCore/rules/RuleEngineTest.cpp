/*
 * Exercises how a rule's relative path is expanded below a home folder, and how a rule picks the
 * reason for being locked. Expansion walks the path piece by piece: a plain piece is appended, a
 * piece that is exactly a star lists the folder. Tests that care about which folders are opened
 * hook into MeasureFaults, which can count openings, make one fail or request a stop in the
 * middle. The lock tests pass a callback that answers whether an app runs.
 */
#include "rules/RuleEngine.h"
#include "system/MeasureFaults.h"
#include "texts/Copy.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <stop_token>

namespace sorvaline {
namespace {

namespace fs = std::filesystem;

// Varies just the path and the app names; the other fields are fixed fillers.
Rule ruleAt(const QString& relativePath, QStringList lockWhenRunning = {})
{
    return Rule{"test.rule", relativePath, SafetyLevel::green, ActionKind::quarantine(), false,
                Explanation{"what", "if removed", std::nullopt}, std::move(lockWhenRunning)};
}

// Joins without normalizing, so an expected "./notes" differs from "notes" when paths are
// compared.
std::vector<fs::path> under(const fs::path& home, std::initializer_list<const char*> relatives)
{
    std::vector<fs::path> out;
    for (const char* relative : relatives)
        out.push_back(home / relative);
    return out;
}

TEST(RuleEngine, EmptyAbsoluteAndParentPathsFindNothing)
{
    test::TempDir home;
    // Gives paths such as a/../a/b something to find, so an empty result means they were refused
    // and not that nothing was there.
    home.writeFile("a/b/file");
    for (const char* path : {"", "/", "//", "/a/b", "a/../a/b", "..", "a/b/.."})
        EXPECT_TRUE(RuleEngine::evaluate(ruleAt(path), home.path()).empty()) << path;
}

TEST(RuleEngine, LiteralPathsFindWhatExists)
{
    test::TempDir home;
    home.makeDir(".claude/plugins");
    home.writeFile("notes/todo.txt");
    home.writeFile("literal/*.log");
    home.writeFile("literal/today.log");
    fs::create_symlink(home / "nowhere", home / "dangling");
    fs::create_symlink(home / "notes", home / "linked");

    const struct {
        const char* path;
        std::vector<fs::path> expected;
    } cases[] = {
        {".claude/plugins", under(home.path(), {".claude/plugins"})},
        {"notes/todo.txt", under(home.path(), {"notes/todo.txt"})},
        {"a//notes/", {}},
        {"notes//todo.txt/", under(home.path(), {"notes/todo.txt"})},
        {"./notes", under(home.path(), {"./notes"})},
        {".claude/missing", {}},
        {"literal/*.log", under(home.path(), {"literal/*.log"})},
        {"dangling", {}},
        {"linked", under(home.path(), {"linked"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuleEngine::evaluate(ruleAt(c.path), home.path()), c.expected) << c.path;
}

TEST(RuleEngine, StarListsVisibleEntriesInPathOrder)
{
    test::TempDir home;
    // Created out of order on purpose. Capital C sorts before small a, and .DS_Store is left out
    // as hidden.
    for (const char* name : {"b", "a", "C", ".DS_Store", "a b"})
        home.writeFile(fs::path("Library/Caches") / name);
    EXPECT_EQ(RuleEngine::evaluate(ruleAt("Library/Caches/*"), home.path()),
              under(home.path(), {"Library/Caches/C", "Library/Caches/a", "Library/Caches/a b", "Library/Caches/b"}));
}

TEST(RuleEngine, StarInTheMiddleListsOnceAndTestsOnlyAtTheEnd)
{
    test::TempDir home;
    home.makeDir("a/z/c");
    home.makeDir("a/y");
    home.writeFile("a/x/c");
    std::map<fs::path, int> listings;
    // The hook counts each opened folder and returns 0, which lets the opening go ahead. The final
    // "c" is tested for existence, so a/y drops out without being listed.
    const MeasureFaults::Scope faults({.openDirectory = [&](const fs::path& p) { return ++listings[p], 0; },
                                       .statEntry = {}});
    EXPECT_EQ(RuleEngine::evaluate(ruleAt("a/*/c"), home.path()), under(home.path(), {"a/x/c", "a/z/c"}));
    EXPECT_EQ(listings, (std::map<fs::path, int>{{home / "a", 1}}));
}

TEST(RuleEngine, StarUnderAnUnreadableFolderFindsNothingThere)
{
    test::TempDir home;
    home.writeFile("open/one/c");
    home.writeFile("shut/two/c");
    // Failing the opening with EACCES works for root too, whom folder modes would not stop.
    const MeasureFaults::Scope faults({.openDirectory = [&](const fs::path& p) { return p == home / "shut" ? EACCES : 0; },
                                       .statEntry = {}});
    EXPECT_TRUE(RuleEngine::evaluate(ruleAt("shut/*/c"), home.path()).empty());
    // A folder that cannot be opened costs its own branch and not the results beside it.
    EXPECT_EQ(RuleEngine::evaluate(ruleAt("*/*/c"), home.path()), under(home.path(), {"open/one/c"}));
}

TEST(RuleEngine, SortByPathIsStable)
{
    std::vector<fs::path> paths{"/b", "/a/x", "/a", "/a/x"};
    sortByPath(paths);
    EXPECT_EQ(paths, (std::vector<fs::path>{"/a", "/a/x", "/a/x", "/b"}));
}

TEST(Rule, RunningLockReasonPrefersARunningAppOverAnUnknownOne)
{
    const auto running = ProcessQuery<bool>::known(true);
    const auto idle = ProcessQuery<bool>::known(false);
    const auto unknown = ProcessQuery<bool>::unknown();
    const struct {
        // With A unknown and B running, B gives the reason although A comes first; with two
        // unknowns the first does.
        QStringList names;
        std::map<QString, ProcessQuery<bool>> answers;
        std::optional<QString> expected;
    } cases[] = {
        {{"A", "B"}, {{"A", unknown}, {"B", running}}, Copy::appRunningLock("B")},
        {{"A", "B"}, {{"A", unknown}, {"B", unknown}}, Copy::appRunningUnknownLock("A")},
        {{"A", "B"}, {{"A", idle}, {"B", unknown}}, Copy::appRunningUnknownLock("B")},
        {{"A", "B"}, {{"A", idle}, {"B", idle}}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        QStringList asked;
        const auto reason = ruleAt("x", c.names).runningLockReason([&](const QString& name) {
            asked << name;
            return c.answers.at(name);
        });
        EXPECT_EQ(reason, c.expected) << c.names.join(',').toStdString();
        // An unknown answer does not end the search, since a later app may be running.
        EXPECT_EQ(asked, c.names);
    }
}

TEST(RuleEngine, AStopEndsTheExpansionAndFindsNothing)
{
    test::TempDir home;
    home.makeDir("a/x/c");
    home.makeDir("a/y/c");
    std::stop_source stop;
    std::map<fs::path, int> listings;
    const MeasureFaults::Scope faults({.openDirectory = [&](const fs::path& p) {
                                           ++listings[p];
                                           // The stop arrives while the first folder is being
                                           // opened, so entries may already be found; the result
                                           // is still empty, not partial.
                                           stop.request_stop();
                                           return 0;
                                       },
                                       .statEntry = {}});
    EXPECT_TRUE(RuleEngine::evaluate(ruleAt("a/*/*"), home.path(), stop.get_token()).empty());
    // The folders found under "a" were never listed.
    EXPECT_EQ(listings, (std::map<fs::path, int>{{home / "a", 1}}));
}

} // namespace
} // namespace sorvaline
