/*
 * Checks the list of scan sources that DefaultSources::make builds from one executable test: its
 * order, its developer-mode flags, and that the dependencies handed in reach the sources that need
 * them. The sources come back as base pointers, so a helper finds one by its ID and casts it
 * before its own accessors can be read.
 */
#include "registry/DefaultSources.h"
#include "scan/ScanRunner.h"
#include "sources/ClaudeCodeSource.h"
#include "sources/DockerSource.h"
#include "sources/SystemDataSource.h"
#include "sources/WorktreeSource.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <set>

namespace sorvaline {
namespace {

// Throws std::logic_error when the ID is absent and std::bad_cast when the source has another
// type, so a wrong list fails the test. The reference stays valid only while something, here the
// caller's list, keeps the source alive.
template <typename T>
const T& sourceAs(const std::vector<std::shared_ptr<const ScanSource>>& list, SourceID id)
{
    for (const auto& source : list)
        if (source->id() == id)
            return dynamic_cast<const T&>(*source);
    throw std::logic_error("source not in the list");
}

TEST(DefaultSources, EighteenSourcesEverydayOnesFirst)
{
    const auto list = DefaultSources::make([](const std::filesystem::path&) { return true; });
    const std::vector<SourceID> expected{
        SourceID::claudeDesktop, SourceID::cursor,      SourceID::localModels,   SourceID::systemData,
        SourceID::appCaches,     SourceID::browserCaches, SourceID::logs,        SourceID::tempFiles,
        SourceID::claudeCode,    SourceID::codex,       SourceID::worktrees,     SourceID::xcode,
        SourceID::simulators,    SourceID::packageCaches, SourceID::buildArtifacts, SourceID::editors,
        SourceID::android,       SourceID::docker,
    };
    std::vector<SourceID> ids;
    std::vector<bool> developerOnly;
    for (const auto& source : list) {
        ids.push_back(source->id());
        developerOnly.push_back(source->requiresDeveloperMode());
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(std::set<SourceID>(ids.begin(), ids.end()), std::set<SourceID>(allSourceIDs.begin(), allSourceIDs.end()));
    // The first eight sources must show without developer mode and the other ten must need it, so
    // moving a source across that border breaks this check as well as the order.
    std::vector<bool> expectedFlags(18, true);
    std::fill(expectedFlags.begin(), expectedFlags.begin() + 8, false);
    EXPECT_EQ(developerOnly, expectedFlags);
    EXPECT_NO_THROW(ScanRunner{list});
}

TEST(DefaultSources, SharesTheExecutableTestAndFixesTheTimeZone)
{
    std::vector<std::filesystem::path> asked;
    const auto list = DefaultSources::make([&](const std::filesystem::path& path) {
        asked.push_back(path);
        return false;
    });
    const ToolLocator& gh = sourceAs<WorktreeSource>(list, SourceID::worktrees).ghLocator();
    EXPECT_EQ(gh.candidates, ToolLocator::ghCandidates());
    EXPECT_FALSE(gh.locate().has_value());
    // Equality covers order and count: locate() tries each candidate once after a refusal, and
    // neither make() nor an earlier step may have called the test.
    EXPECT_EQ(asked, gh.candidates);
    EXPECT_FALSE(sourceAs<DockerSource>(list, SourceID::docker).isExecutable()("/usr/bin/docker"));
    EXPECT_EQ(asked.back(), "/usr/bin/docker");

    EXPECT_EQ(sourceAs<SystemDataSource>(list, SourceID::systemData).timeZone(), QTimeZone::systemTimeZone());
    EXPECT_EQ(sourceAs<ClaudeCodeSource>(list, SourceID::claudeCode).calendarTimeZone(), QTimeZone::systemTimeZone());
}

} // namespace
} // namespace sorvaline
