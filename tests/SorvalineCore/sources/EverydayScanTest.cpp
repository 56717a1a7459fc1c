/*
 * Runs the registry's sources together through ScanRunner over one made-up home in the Mac's shape
 * and compares the item ids that five of them report. The order matters: the files are written
 * first, then the context is built from a fake shell and a fake process table, then its layout is
 * replaced, and then the runner scans. The report and the callback's list of answered sources are
 * what the checks read. Sizes decide part of the outcome, since one-byte caches and logs are
 * expected in combined rows.
 */
#include "EverydayFixtures.h"

#include "registry/DefaultSources.h"
#include "scan/ScanRunner.h"
#include "system/ToolPlaces.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, std::size_t count)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(64 * 1024, 'x');
    // The last write is cut to what is left. For 2,000,000 bytes, 30 full chunks of 65,536 make
    // 1,966,080, and the 31st pass writes the remaining 33,920.
    for (std::size_t written = 0; written < count; written += chunk.size())
        out.write(chunk.data(), std::streamsize(std::min(chunk.size(), count - written)));
}

std::vector<QString> idsFor(const ScanReport& report, SourceID source)
{
    // A source missing from the report and one that found nothing both give an empty list here;
    // the `at` calls further down do tell them apart, since they throw for a missing source.
    const auto it = report.results.find(source);
    return it == report.results.end() ? std::vector<QString>{} : idsOf(it->second.items);
}

} // namespace

TEST(EverydayScan, RunnerScansAFixtureHomeWithTheRegistrysSources)
{
    TempDir home;
    writeBytes(home / "Library/Caches/com.example.App/cache.db", 2'000'000);
    home.writeFile("Library/Caches/com.example.tiny/cache", "x");
    home.writeFile("Library/Containers/com.example.Notes/Data/Library/Caches/thumbs", "x");
    home.writeFile("Library/Caches/com.apple.Safari/Cache.db", "x"); // claimed by the browser caches
    home.writeFile("Library/Caches/Firefox/Profiles/x1.default-release/cache2/entry", "x");
    home.writeFile("Library/Logs/app.log", "x");
    home.writeFile("Library/Logs/.sorvaline-removing-ABC/old.log", "x");
    home.makeDir(".Trash");
    const fs::path userTemp = home.makeDir("private/var/folders/ab/cd/T");
    home.writeFile("private/var/folders/ab/cd/T/download.part", "x");

    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{11, "/Applications/Firefox.app/Contents/MacOS/firefox"}});
    ScanContext context = contextFor(home.path(), processes, std::make_shared<FakeShell>(),
                                     RegenerableRoots{home.path(), userTemp, std::nullopt});
    // This machine's facilities over the Mac's places; a Linux-shaped home has its own test.
    context.layout = PlatformLayout::forLinux(home.path());
    // Both overrides must follow the forLinux assignment, which replaces the whole layout and
    // would discard them.
    context.layout.toolPlaces = ToolPlaces::forMacOS();
    context.layout.browserPrograms = PlatformLayout::forMacOS(home.path()).browserPrograms;

    ScanRunner runner(DefaultSources::make([](const auto&) { return false; }));
    std::vector<SourceID> answered;
    const ScanReport report = runner.scan(context, [&](SourceID id, const ScanResult&) { answered.push_back(id); });

    EXPECT_FALSE(report.wasInterrupted);
    // Counts callbacks, one per answering source, including those whose items are not compared
    // below.
    EXPECT_EQ(answered.size(), 8u);
    EXPECT_EQ(idsFor(report, SourceID::appCaches),
              (std::vector<QString>{"appCaches.com.example.App", "appCaches.container.com.example.Notes",
                                    "appCaches.small"}));
    EXPECT_EQ(idsFor(report, SourceID::browserCaches),
              (std::vector<QString>{"browserCaches.firefox.x1.default-release", "browserCaches.safari"}));
    EXPECT_EQ(report.results.at(SourceID::browserCaches).items[0].lockReason,
              "Firefox is running. Close it to clean this up.");
    EXPECT_EQ(idsFor(report, SourceID::logs), (std::vector<QString>{"logs.leftovers", "logs.small"}));
    EXPECT_EQ(idsFor(report, SourceID::systemData), (std::vector<QString>{"systemData.trash"}));
    // Just written, so it changed within the last 3 days: shown, not offered.
    EXPECT_EQ(idsFor(report, SourceID::tempFiles), (std::vector<QString>{"tempFiles.inUse"}));
    for (SourceID id : {SourceID::appCaches, SourceID::browserCaches, SourceID::logs, SourceID::systemData,
                        SourceID::tempFiles})
        EXPECT_FALSE(report.results.at(id).partial) << rawValue(id).toStdString();
}
