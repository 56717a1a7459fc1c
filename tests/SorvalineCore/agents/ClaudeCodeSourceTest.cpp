/*
 * Checks how the Claude Code source turns a home folder into cleanup items, using temporary homes
 * with dated files and a fake process inspector. Two kinds of item come out: whole folders below
 * .claude offered for quarantine, and session transcripts grouped by project and calendar month
 * for archiving. The tests either run a full scan and compare ids, lock reasons and safety levels,
 * or call ClaudeSessionGrouping directly. File dates steer the results: a transcript's date picks
 * its month, and a change shortly before the fixed agentNow can lock an item, so dates must be set
 * after anything that would overwrite them.
 */
#include "AgentFixtures.h"
#include "StatusReads.h"

#include "sources/ClaudeCodeSource.h"
#include "sources/ClaudeProjectFolderName.h"
#include "sources/ClaudeSessionGrouping.h"
#include "system/MeasureFaults.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;
namespace Grouping = ClaudeSessionGrouping;

namespace {

// Nine hours ahead of UTC without daylight saving, so a new month starts there at 15:00 UTC on the
// last day of the old one.
const QTimeZone tokyo("Asia/Tokyo");
// The ids differ in letter case on purpose: sessionB is in upper case, so a folder with the same
// id in lower case can test matching that ignores case.
const char* const sessionA = "0b6e1f3c-9d2a-4c1e-8f00-1a2b3c4d5e6f";
const char* const sessionB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
const char* const sessionC = "f47ac10b-58cc-4372-a567-0e02b2c3d479";
// Relative to the home folder, as the writing helpers expect. Put home in front of it for calls
// that need a full path.
const fs::path projects = ".claude/projects";

// Months are counted in Tokyo time unless a test passes another zone.
ClaudeCodeSource source(QTimeZone zone = tokyo)
{
    return ClaudeCodeSource(SourceID::claudeCode, true, std::move(zone));
}

QDateTime utc(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// A Claude Code process with `cwd` as its working folder.
std::shared_ptr<FakeProcessInspector> claudeWorkingIn(const fs::path& cwd)
{
    // The process is known by its executable path, and its working folder is a definite answer.
    // Tests for an unknown folder build their own inspector.
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{42, "/Users/me/.local/bin/claude"}});
    processes->setWorkingDirectory(42, ProcessQuery<std::optional<fs::path>>::known(cwd));
    return processes;
}

} // namespace

TEST(ClaudeCodeSource, NoAgentFolderGivesAnEmptyCompleteResultAndAsksNothing)
{
    TempDir home;
    auto processes = std::make_shared<FakeProcessInspector>();
    // Comparing with the empty result also covers the partial flag and the errors: a missing
    // folder is not a failed read.
    EXPECT_EQ(source().scan(agentContext(home.path(), processes)), ScanResult::empty());
    // Without a folder there is nothing to lock, so the process list is not even requested.
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::processPaths), 0);
}

TEST(ClaudeCodeSource, OffersItsFourFoldersForQuarantine)
{
    TempDir home;
    for (const char* folder : {"plugins/marketplaces/m", "shell-snapshots/s", "file-history/f", "debug/d"})
        home.writeFile(fs::path(".claude") / folder, "data");
    // Makes every entry old, so the rule about recent changes locks nothing and lastTouched has a
    // known value.
    ageTree(home / ".claude");
    const ScanResult result = source().scan(agentContext(home.path()));
    // The expected order is alphabetical by id and not the order in which the folders were created
    // above.
    EXPECT_EQ(idsOf(result), (std::vector<QString>{"claudeCode.debug", "claudeCode.file-history", "claudeCode.plugins",
                                                   "claudeCode.shell-snapshots"}));
    EXPECT_FALSE(result.partial);
    for (const ScanItem& item : result.items) {
        EXPECT_EQ(item.source, SourceID::claudeCode);
        EXPECT_EQ(item.action, ActionKind::quarantine());
        EXPECT_FALSE(item.irreversible);
        EXPECT_FALSE(item.lockReason) << item.id.toStdString();
        // Plugins are the one folder of the four rated yellow; the others are green.
        EXPECT_EQ(item.safety, item.id == "claudeCode.plugins" ? SafetyLevel::yellow : SafetyLevel::green);
        EXPECT_GT(item.size, 0);
        EXPECT_EQ(item.lastTouched, longAgo);
    }
    const ScanItem* plugins = findItem(result, "claudeCode.plugins");
    EXPECT_EQ(plugins->title, "Claude Code plugins");
    EXPECT_EQ(plugins->urls, std::vector<fs::path>{home / ".claude/plugins"});
    EXPECT_EQ(plugins->explanation.howToRegain, "Restore it from quarantine within 7 days.");
    // An item without a way to regain it carries no text at all, rather than an empty one.
    EXPECT_EQ(findItem(result, "claudeCode.debug")->explanation.howToRegain, std::nullopt);
    EXPECT_EQ(findItem(result, "claudeCode.shell-snapshots")->explanation.ifRemoved,
              "Claude Code saves new snapshots when it starts a session.");
}

TEST(ClaudeCodeSource, RunningOrUncheckableClaudeCodeLocksEveryFolder)
{
    struct Case {
        const char* name;
        bool unknown;
        QString reason;
    };
    // Both cases lock, but with different texts: a process list that could not be read must not
    // count as Claude Code being closed.
    for (const Case& c : {Case{"running", false, "Claude Code is running. Close it to clean this up."},
                          Case{"unknown", true, "Could not check whether Claude Code is running. Locked until the next scan."}}) {
        TempDir home;
        for (const char* folder : {"plugins/p", "shell-snapshots/s", "file-history/f", "debug/d"})
            home.writeFile(fs::path(".claude") / folder);
        ageTree(home / ".claude");
        auto processes = std::make_shared<FakeProcessInspector>();
        if (c.unknown)
            processes->setProcessTableUnknown();
        else
            processes->setProcessTable({{7, "/opt/homebrew/bin/claude"}});
        const ScanResult result = source().scan(agentContext(home.path(), processes));
        // All four folders stay in the result. A lock withholds the cleanup but does not hide the
        // item.
        ASSERT_EQ(result.items.size(), 4u) << c.name;
        for (const ScanItem& item : result.items) {
            EXPECT_EQ(item.lockReason, c.reason) << c.name << " " << item.id.toStdString();
            EXPECT_EQ(item.safety, SafetyLevel::locked);
        }
    }
}

TEST(ClaudeCodeSource, OnlySnapshotsAndFileHistoryLockWhenChangedWithinADay)
{
    struct Case {
        const char* folder;
        int minutesAgo;
        bool locked;
    };
    // The first two cases stand an hour either side of the 24-hour limit. The debug and plugins
    // folders stay free even one minute after a change, because the rule does not cover them.
    for (const Case& c : {Case{"shell-snapshots", 23 * 60, true}, Case{"shell-snapshots", 25 * 60, false},
                          Case{"file-history", 10, true}, Case{"debug", 1, false}, Case{"plugins", 1, false}}) {
        TempDir home;
        // Minutes become seconds before agentNow: 23 * 60 is 1380 minutes, or 82,800 seconds, just
        // under the 86,400 of a day.
        writeDated(home, fs::path(".claude") / c.folder / "f", agentNow.addSecs(-60LL * c.minutesAgo));
        const ScanResult result = source().scan(agentContext(home.path()));
        ASSERT_EQ(result.items.size(), 1u) << c.folder;
        const ScanItem& item = result.items[0];
        if (c.locked)
            EXPECT_EQ(item.lockReason, "Used in the last 24 hours. It becomes available after a day without changes.")
                << c.folder << " " << c.minutesAgo;
        else
            EXPECT_FALSE(item.lockReason) << c.folder << " " << c.minutesAgo;
    }
}

TEST(ClaudeSessionGrouping, MonthsFollowTheCalendarsZoneAcrossAMonthBoundary)
{
    // 31 March 20:00 UTC is already 1 April in Tokyo.
    const QDateTime lateMarchUTC = utc(2025, 3, 31, 20);
    EXPECT_EQ(Grouping::monthKey(lateMarchUTC, tokyo), "2025-04");
    EXPECT_EQ(Grouping::monthKey(lateMarchUTC, QTimeZone::utc()), "2025-03");
    EXPECT_EQ(Grouping::monthKey(utc(2025, 3, 31, 14), tokyo), "2025-03"); // 23:00 in Tokyo
    // 15:00 UTC plus nine hours is exactly midnight, so the year changes along with the month.
    EXPECT_EQ(Grouping::monthKey(utc(2024, 12, 31, 15), tokyo), "2025-01");
    // An invalid date gets a key of its own with the usual shape, instead of an empty one.
    EXPECT_EQ(Grouping::monthKey(QDateTime(), tokyo), "0000-00");

    TempDir home;
    const fs::path project = projects / "-Users-me-src-app";
    writeDated(home, project / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 31, 14));
    writeDated(home, project / (std::string(sessionB) + ".jsonl"), lateMarchUTC);
    // This also overwrites the dates of the two transcripts, so both have to be set again
    // afterwards.
    ageTree(home / ".claude");
    setModified(home / project / (std::string(sessionB) + ".jsonl"), lateMarchUTC);
    setModified(home / project / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 31, 14));

    EXPECT_EQ(idsOf(source(tokyo).scan(agentContext(home.path()))),
              (std::vector<QString>{"claudeCode.projects.-Users-me-src-app.2025-03",
                                    "claudeCode.projects.-Users-me-src-app.2025-04"}));
    // The same files counted in UTC both fall in March, so the two groups become one.
    EXPECT_EQ(idsOf(source(QTimeZone::utc()).scan(agentContext(home.path()))),
              (std::vector<QString>{"claudeCode.projects.-Users-me-src-app.2025-03"}));
}

TEST(ClaudeSessionGrouping, GroupsTranscriptsWithTheirAttachmentsPerMonth)
{
    TempDir home;
    const fs::path project = projects / "-Users-me-src-app";
    const QDateTime march = utc(2025, 3, 10, 3);
    const QDateTime may = utc(2025, 5, 20, 3);
    writeDated(home, project / (std::string(sessionB) + ".jsonl"), march);
    writeDated(home, project / (std::string(sessionA) + ".jsonl"), march);
    writeDated(home, project / (std::string(sessionC) + ".jsonl"), may);
    // Belongs to sessionB although its name is in lower case and the transcript's is in upper
    // case.
    home.writeFile(project / "7c9e6679-7425-40de-944b-e07fc1f90ae7/tool-output.txt"); // other letter case
    home.writeFile(project / "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee/orphan.txt");      // no transcript
    home.writeFile(project / "memory/notes.md");
    home.writeFile(project / "memory.jsonl");
    // From here on come entries that must not count as sessions: names that are not session ids, a
    // hidden file, a folder named like a transcript, a link to a transcript, a file outside any
    // project, a linked project and a hidden one.
    home.writeFile(project / "notes.jsonl");
    home.writeFile(project / ("." + std::string(sessionC) + ".jsonl"));
    home.makeDir(project / "11111111-2222-3333-4444-555555555555.jsonl"); // a folder, not a transcript
    fs::create_symlink(home / project / (std::string(sessionC) + ".jsonl"),
                       home / project / "99999999-2222-3333-4444-555555555555.jsonl");
    home.writeFile(projects / "loose-file.jsonl");
    // Following this link would list the same sessions a second time under another project name.
    fs::create_directory_symlink(home / project, home / projects / "-Users-me-linked");
    home.writeFile(projects / ".hidden-project" / (std::string(sessionA) + ".jsonl"));
    ageTree(home / ".claude");
    // ageTree has just moved the transcripts to January, so their own months have to be put back
    // before grouping.
    setModified(home / project / (std::string(sessionA) + ".jsonl"), march);
    setModified(home / project / (std::string(sessionB) + ".jsonl"), march);
    setModified(home / project / (std::string(sessionC) + ".jsonl"), may);

    const Grouping::Outcome outcome = Grouping::groups(home / project, tokyo);
    EXPECT_FALSE(outcome.hadError);
    ASSERT_EQ(outcome.groups.size(), 2u);
    // Transcripts come first, sorted by path, then their attachment folders. The count of 2 is the
    // number of transcripts, not of the three paths.
    EXPECT_EQ(outcome.groups[0],
              (Grouping::SessionGroup{"-Users-me-src-app", "2025-03",
                                      {home / project / (std::string(sessionA) + ".jsonl"),
                                       home / project / (std::string(sessionB) + ".jsonl"),
                                       home / project / "7c9e6679-7425-40de-944b-e07fc1f90ae7"},
                                      2}));
    EXPECT_EQ(outcome.groups[1].month, "2025-05");
    EXPECT_EQ(outcome.groups[1].urls, std::vector<fs::path>{home / project / (std::string(sessionC) + ".jsonl")});

    const ScanResult result = source().scan(agentContext(home.path()));
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(idsOf(result), (std::vector<QString>{"claudeCode.projects.-Users-me-src-app.2025-03",
                                                   "claudeCode.projects.-Users-me-src-app.2025-05"}));
    const ScanItem& first = result.items[0];
    // The title joins the shortened project name and the month with a middle dot, written as an
    // escape so that the source file's encoding does not matter.
    EXPECT_EQ(first.title, QString::fromUtf8("src-app \u00B7 2025-03"));
    EXPECT_EQ(first.safety, SafetyLevel::yellow);
    EXPECT_EQ(first.action, ActionKind::archive());
    EXPECT_FALSE(first.irreversible);
    EXPECT_EQ(first.explanation.what, "2 Claude Code sessions from src-app, last changed in 2025-03, with their attachments.");
    EXPECT_EQ(first.explanation.ifRemoved, "Past sessions move to an archive. Nothing is deleted.");
    EXPECT_EQ(first.explanation.howToRegain, "Restore the archive in Sorvaline to bring the sessions back.");
    // The attachment's file still has the January date from ageTree, so the newest date in the
    // group is that of the transcripts.
    EXPECT_EQ(first.lastTouched, march); // newer than the attachment's file
    EXPECT_GT(first.size, 0);
}

// The listing that finds a transcript and its attachment folder reads their statuses; measuring them
// takes those instead of reading them again.
TEST(ClaudeSessionGrouping, ReadsTheStatusOfEachTranscriptAndAttachmentOnce)
{
    TempDir home;
    const fs::path project = projects / "-Users-me-src-app";
    const std::string transcript = std::string(sessionA) + ".jsonl";
    writeDated(home, project / transcript, utc(2025, 3, 10, 3));
    home.writeFile(project / sessionA / "tool-output.txt", std::string(7000, 'o'));
    setModified(home / project / transcript, utc(2025, 3, 10, 3));
    // Asked on a real file first: where the library reads statuses in another way the counts would
    // mean nothing, so the test is skipped.
    if (!StatusReads::countable(home / project / transcript))
        GTEST_SKIP() << "the file toolkit reads statuses without statx here, which this test counts";

    const StatusReads reads;
    const ScanResult result = source().scan(agentContext(home.path()));
    // The counts are compared before the test's own lstat calls below, which look at some of the
    // same files.
    EXPECT_EQ(reads.of(transcript), 1);
    EXPECT_EQ(reads.of(sessionA), 1);
    ASSERT_EQ(result.items.size(), 1u);
    struct stat file {};
    struct stat attachment {};
    ASSERT_EQ(::lstat((home / project / transcript).c_str(), &file), 0);
    ASSERT_EQ(::lstat((home / project / sessionA / "tool-output.txt").c_str(), &attachment), 0);
    // st_blocks counts units of 512 bytes, so the size is the space taken on disk and not the
    // length of the files. The sum holds the two files only and nothing for the attachment folder
    // itself.
    EXPECT_EQ(result.items[0].size, (file.st_blocks + attachment.st_blocks) * 512);
}

TEST(ClaudeSessionGrouping, AnAttachmentFolderBelongsToOneTranscriptOnly)
{
    // Transcript names differing only in letter case: one March, one May. Each case lists the
    // attachment folders present and which month's group receives each of them.
    const std::string upper = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
    const std::string lower = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
    const std::string mixed = "AaAaAaAa-bbbb-CCCC-dddd-EEEEEEEEEEEE";
    // In the first case the folder is in lower case, so May's transcript, spelled the same, takes
    // it although March's matches too when case is ignored. In the last case neither is spelled
    // the same: the names differ at their second letter, where A sorts before a, so May's
    // upper-case transcript comes first by path and wins.
    const struct {
        const char* name;
        std::string marchTranscript;
        std::string mayTranscript;
        std::vector<std::string> folders;
        std::vector<std::string> marchFolders;
        std::vector<std::string> mayFolders;
    } cases[] = {
        {"the exact name wins", upper, lower, {lower}, {}, {lower}},
        {"the exact name wins the other way", lower, upper, {lower}, {lower}, {}},
        {"each its own", upper, lower, {upper, lower}, {upper}, {lower}},
        {"neither exact: the first by path", mixed, upper, {lower}, {}, {lower}},
    };
    const QDateTime march = utc(2025, 3, 10, 3);
    const QDateTime may = utc(2025, 5, 20, 3);
    for (const auto& c : cases) {
        TempDir home;
        const fs::path relative = projects / "-Users-me-src-app";
        const fs::path project = home / relative;
        // These files are not dated, so they carry the time of the test run. The expected months
        // follow from the transcripts alone.
        for (const std::string& folder : c.folders)
            home.writeFile(relative / folder / "out.txt");
        writeDated(home, relative / (c.marchTranscript + ".jsonl"), march);
        writeDated(home, relative / (c.mayTranscript + ".jsonl"), may);

        const Grouping::Outcome outcome = Grouping::groups(project, QTimeZone::utc());
        ASSERT_EQ(outcome.groups.size(), 2u) << c.name;
        // Builds the expected list in the order that groups() uses: the transcript first, then its
        // folders.
        const auto expected = [&](const std::string& transcript, const std::vector<std::string>& folders) {
            std::vector<fs::path> urls{project / (transcript + ".jsonl")};
            for (const std::string& folder : folders)
                urls.push_back(project / folder);
            return urls;
        };
        // Groups come in month order, so the first is March and the second is May.
        EXPECT_EQ(outcome.groups[0].urls, expected(c.marchTranscript, c.marchFolders)) << c.name;
        EXPECT_EQ(outcome.groups[1].urls, expected(c.mayTranscript, c.mayFolders)) << c.name;
    }
}

TEST(ClaudeSessionGrouping, TwoFoldersMatchingTwoTranscriptsButForCaseGoOneToEach)
{
    TempDir home;
    const fs::path relative = projects / "-Users-me-src-app";
    const fs::path project = home / relative;
    writeDated(home, relative / "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl", utc(2025, 3, 10, 3));
    writeDated(home, relative / "AaAaAaAa-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl", utc(2025, 5, 20, 3));
    // Both folders match both transcripts once case is ignored, and neither is spelled like one of
    // them. Giving each transcript its first match without marking it as taken would list one
    // folder twice and lose the other.
    home.writeFile(relative / "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee/out.txt");
    home.writeFile(relative / "aAaAaAaA-bbbb-cccc-dddd-eeeeeeeeeeee/out.txt");

    const Grouping::Outcome outcome = Grouping::groups(project, QTimeZone::utc());
    ASSERT_EQ(outcome.groups.size(), 2u);
    // Two paths each, the transcript and one folder. This must hold before the second element is
    // read below.
    ASSERT_EQ(outcome.groups[0].urls.size(), 2u);
    ASSERT_EQ(outcome.groups[1].urls.size(), 2u);
    // Compared as a set, so the test leaves open which transcript gets which folder, as long as
    // each folder is used once.
    std::set<fs::path> folders{outcome.groups[0].urls[1], outcome.groups[1].urls[1]};
    EXPECT_EQ(folders, (std::set<fs::path>{project / "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
                                           project / "aAaAaAaA-bbbb-cccc-dddd-eeeeeeeeeeee"}));
}

TEST(ClaudeSessionGrouping, CaseTwinsInOneMonthListTheirFolderOnce)
{
    TempDir home;
    const fs::path relative = projects / "-Users-me-src-app";
    const fs::path project = home / relative;
    const QDateTime march = utc(2025, 3, 10, 3);
    writeDated(home, relative / "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl", march);
    writeDated(home, relative / "AaAaAaAa-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl", march);
    home.writeFile(relative / "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee/out.txt");

    const Grouping::Outcome outcome = Grouping::groups(project, QTimeZone::utc());
    ASSERT_EQ(outcome.groups.size(), 1u);
    // Both transcripts match the folder and share the month. A second entry for it would have the
    // same path archived twice.
    EXPECT_EQ(outcome.groups[0].urls, (std::vector<fs::path>{project / "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl",
                                                              project / "AaAaAaAa-BBBB-CCCC-DDDD-EEEEEEEEEEEE.jsonl",
                                                              project / "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"}));
    EXPECT_EQ(outcome.groups[0].sessionCount, 2);
}

TEST(ClaudeSessionGrouping, NamesAndTitles)
{
    EXPECT_TRUE(Grouping::isSessionFile(std::string(sessionA) + ".jsonl"));
    EXPECT_TRUE(Grouping::isSessionFile(std::string(sessionB) + ".jsonl"));
    // Near misses: plain words, another extension, an id in braces, an id without dashes, and a
    // further suffix after .jsonl.
    for (const char* name : {"memory.jsonl", "notes.jsonl", "0b6e1f3c-9d2a-4c1e-8f00-1a2b3c4d5e6f.json",
                             "{0b6e1f3c-9d2a-4c1e-8f00-1a2b3c4d5e6f}.jsonl", "0b6e1f3c9d2a4c1e8f001a2b3c4d5e6f.jsonl",
                             "0b6e1f3c-9d2a-4c1e-8f00-1a2b3c4d5e6f.jsonl.bak"})
        EXPECT_FALSE(Grouping::isSessionFile(name)) << name;

    // The leading -Users- and the user name are cut off. With nothing left after the user name, as
    // in -Users-me, only the first dash goes, and the same holds for paths that do not start with
    // -Users-. A name of dashes alone stays as it is, so the title is not empty.
    EXPECT_EQ(Grouping::displayName("-Users-me-src-app"), "src-app");
    EXPECT_EQ(Grouping::displayName("-Users-me"), "Users-me");
    EXPECT_EQ(Grouping::displayName("-home-me-src"), "home-me-src");
    EXPECT_EQ(Grouping::displayName("---"), "---");
}

TEST(ClaudeSessionGrouping, AWorkingFolderLocksOnlyItsProjectsNewestMonth)
{
    TempDir home;
    const fs::path projectPath = home / "src/app";
    fs::create_directories(projectPath / "sub");
    // The folder name has to come from the same function that the source can apply to a working
    // folder; a name typed by hand would not fit the random temporary path.
    const std::string folderName = claudeProjectFolderName(QString::fromStdString(projectPath.native())).toStdString();
    const fs::path project = projects / folderName;
    writeDated(home, project / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    writeDated(home, project / (std::string(sessionC) + ".jsonl"), utc(2025, 5, 10, 3));
    writeDated(home, projects / "-Users-me-other" / (std::string(sessionB) + ".jsonl"), utc(2025, 5, 10, 3));

    const QString running = "Claude Code is running. Close it to clean this up.";
    const QString marchID = QString("claudeCode.projects.") + folderName.c_str() + ".2025-03";
    const QString mayID = QString("claudeCode.projects.") + folderName.c_str() + ".2025-05";

    // The process works in the project folder itself, so the month that its session would be
    // writing to is locked. The older month and the other project stay free.
    ScanResult result = source().scan(agentContext(home.path(), claudeWorkingIn(projectPath)));
    ASSERT_EQ(result.items.size(), 3u);
    EXPECT_EQ(findItem(result, mayID)->lockReason, running);
    EXPECT_FALSE(findItem(result, marchID)->lockReason);
    EXPECT_FALSE(findItem(result, "claudeCode.projects.-Users-me-other.2025-05")->lockReason);

    // A subfolder has a different encoded name and so counts as a different project: nothing here
    // is locked.
    result = source().scan(agentContext(home.path(), claudeWorkingIn(projectPath / "sub")));
    EXPECT_FALSE(findItem(result, mayID)->lockReason);

    auto unknown = std::make_shared<FakeProcessInspector>();
    unknown->setProcessTable({{42, "/Users/me/.local/bin/claude"}});
    // The process is certainly there but its folder is not known, so the newest month is locked
    // with the text for a failed check. Older months remain free.
    unknown->setWorkingDirectory(42, ProcessQuery<std::optional<fs::path>>::unknown());
    result = source().scan(agentContext(home.path(), unknown));
    EXPECT_EQ(findItem(result, mayID)->lockReason,
              "Could not check whether Claude Code is running. Locked until the next scan.");
    EXPECT_FALSE(findItem(result, marchID)->lockReason);
}

TEST(ClaudeSessionGrouping, ALongWorkingFolderNameMatchesOnItsFirst200Characters)
{
    TempDir home;
    // 3 characters for /w/ and 227 more make 230, and the size check below confirms that encoding
    // keeps the length.
    const fs::path longPath = "/w/" + std::string(227, 'x'); // folder name of 230 characters
    const QString longName = claudeProjectFolderName(QString::fromStdString(longPath.native()));
    ASSERT_EQ(longName.size(), 230);
    // The first 200 characters, then a dash and a short ending. Only this form may match a longer
    // working folder name.
    const std::string cut = longName.left(200).toStdString() + "-1a2b3c";
    writeDated(home, projects / cut / (std::string(sessionA) + ".jsonl"), utc(2025, 5, 10, 3));
    writeDated(home, projects / longName.left(200).toStdString() / (std::string(sessionA) + ".jsonl"),
               utc(2025, 5, 10, 3));
    const ScanResult result = source().scan(agentContext(home.path(), claudeWorkingIn(longPath)));
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(findItem(result, QString("claudeCode.projects.") + cut.c_str() + ".2025-05")->lockReason,
              "Claude Code is running. Close it to clean this up.");
    // Without the "-" after the cut the name is another project's.
    EXPECT_FALSE(findItem(result, "claudeCode.projects." + longName.left(200) + ".2025-05")->lockReason);
}

TEST(ClaudeSessionGrouping, OpenFilesAndRecentChangesLockAMonth)
{
    TempDir home;
    const fs::path project = projects / "-Users-me-app";
    // The path is kept because the fake process later reports exactly this file as open.
    const fs::path open = writeDated(home, project / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    writeDated(home, project / (std::string(sessionB) + ".jsonl"), utc(2025, 4, 10, 3));
    // Ten minutes before agentNow, so it lands in June 2025 and becomes the third and newest
    // month.
    writeDated(home, project / (std::string(sessionC) + ".jsonl"), agentNow.addSecs(-600));

    auto processes = std::make_shared<FakeProcessInspector>();
    // The last part of this path is a version number and not claude, and the process must still be
    // recognised as Claude Code.
    processes->setProcessTable({{9, "/Users/me/.local/share/claude/versions/1.0.58"}});
    processes->setOpenPaths(9, ProcessQuery<std::vector<fs::path>>::known({open}));
    ScanResult result = source().scan(agentContext(home.path(), processes));
    ASSERT_EQ(result.items.size(), 3u);
    // Three months with three outcomes: March holds the open file, April is untouched, and June
    // changed within the last day.
    EXPECT_EQ(result.items[0].lockReason, "Claude Code is running. Close it to clean this up.");
    EXPECT_FALSE(result.items[1].lockReason);
    EXPECT_EQ(result.items[2].lockReason, "Used in the last 24 hours. It becomes available after a day without changes.");
    EXPECT_EQ(result.items[2].safety, SafetyLevel::locked);
    // The process questions are asked once for the whole scan, not once per month.
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::openPaths), 1);

    // When the open files cannot be listed, any month might be in use, so all three are locked,
    // and this text also replaces the one about recent use for June.
    processes->setOpenPaths(9, ProcessQuery<std::vector<fs::path>>::unknown());
    result = source().scan(agentContext(home.path(), processes));
    for (const ScanItem& item : result.items)
        EXPECT_EQ(item.lockReason, "Could not check whether Claude Code is running. Locked until the next scan.");
}

TEST(ClaudeSessionGrouping, UnreadableFoldersGiveAPartialResultWithWhatCouldBeRead)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    TempDir home;
    const fs::path readable = projects / "-Users-me-a";
    const fs::path closed = projects / "-Users-me-b";
    const fs::path unsearchable = projects / "-Users-me-c";
    writeDated(home, readable / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    // Put inside an attachment folder, so that closing it later leaves the transcript readable but
    // the group only partly measured.
    home.writeFile(readable / std::string(sessionA) / "secret/x");
    writeDated(home, closed / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    writeDated(home, unsearchable / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    // Also moves the transcripts from March to January, which is why the id expected below ends in
    // 2025-01.
    ageTree(home / ".claude");
    ASSERT_EQ(::chmod((home / closed).c_str(), 0700), 0);
    ASSERT_EQ(::chmod((home / unsearchable).c_str(), 0744), 0); // listable, but no entry can be looked at
    ASSERT_EQ(::chmod((home / readable / std::string(sessionA) / "secret").c_str(), 0700), 0);

    // Permission bits do not hold root back, so the scan runs in a child process as another user.
    // The child reports by text, and an empty one means success.
    const ChildVerdict verdict = asNobody(home, [&]() -> std::string {
        const ScanResult result = source().scan(agentContext(home.path()));
        if (!result.partial)
            return "not partial";
        if (result.errors != std::vector<QString>{"Some folders could not be read."})
            return "errors differ";
        // The two closed projects yield no item at all and show up only in the partial flag and
        // the error. The readable project is still offered, though locked.
        if (idsOf(result) != std::vector<QString>{"claudeCode.projects.-Users-me-a.2025-01"}) {
            std::string ids;
            for (const QString& id : idsOf(result))
                ids += id.toStdString() + " ";
            return "items differ: " + ids;
        }
        if (result.items[0].lockReason != PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")))
            return "the partly read month is not locked";
        // Asked directly as well: the folder can be listed, yet no entry can be examined. That
        // must be reported as an error and not look like a project without sessions.
        const auto outcome = Grouping::groups(home / unsearchable, tokyo);
        if (!outcome.hadError || !outcome.groups.empty())
            return "an unsearchable project folder went unnoticed";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

TEST(ClaudeCodeSource, AStopEndsTheScanEarlyAndPartial)
{
    TempDir home;
    // Five projects with three sessions each, all in March, give five groups. Together with the
    // debug folder that makes the 6 items of a complete scan.
    for (int project = 0; project < 5; ++project)
        for (const char* session : {sessionA, sessionB, sessionC})
            writeDated(home, projects / ("-p" + std::to_string(project)) / (std::string(session) + ".jsonl"),
                       utc(2025, 3, 10, 3));
    for (int i = 0; i < 50; ++i)
        home.writeFile(".claude/debug/log" + std::to_string(i));

    const std::size_t complete = source().scan(agentContext(home.path())).items.size();
    ASSERT_EQ(complete, 6u);

    std::stop_source stop;
    // Atomic, so the count stays right even if files are measured on more than one thread.
    std::atomic<int> reads = 0;
    MeasureFaults faults;
    // Runs at each status read during measuring and asks for the stop at the third one, so the
    // scan is interrupted in the middle of its work and not before it starts.
    faults.statEntry = [&](const fs::path&, struct stat&) {
        if (++reads == 3)
            stop.request_stop();
        return 0;
    };
    ScanContext context = agentContext(home.path());
    context.stopToken = stop.get_token();
    ScanResult result;
    {
        // The hook is in force only inside this block. The counter and the stop source it refers
        // to are declared earlier, so they outlive it.
        const MeasureFaults::Scope scope(std::move(faults));
        result = source().scan(context);
    }
    EXPECT_TRUE(result.partial);
    // Well below the 65 files written above, so the scan has to notice the stop soon and not
    // merely mark a finished result as partial.
    EXPECT_LT(reads.load(), 20);
    EXPECT_LT(result.items.size(), complete);
}

TEST(ClaudeSessionGrouping, ProjectFoldersThatDifferOnlyInBytesThatAreNotUtf8AreTwoGroups)
{
    TempDir home;
    writeDated(home, projects / "-home-me-caf\xE8" / (std::string(sessionA) + ".jsonl"), utc(2025, 3, 10, 3));
    writeDated(home, projects / "-home-me-caf\xE9" / (std::string(sessionB) + ".jsonl"), utc(2025, 3, 11, 3));

    const ScanResult result = source().scan(agentContext(home.path(), std::make_shared<FakeProcessInspector>()));
    // Items with equal ids would fall into one map entry, so a size of 2 proves that the ids
    // differ.
    std::map<QString, std::vector<fs::path>> urlsByID;
    for (const ScanItem& item : result.items)
        if (item.id.startsWith("claudeCode.projects."))
            urlsByID[item.id] = item.urls;
    ASSERT_EQ(urlsByID.size(), 2u);
    // In the id the stray byte is written as a percent sign and its hex value, while the path
    // keeps the raw byte and so still leads to the real folder.
    EXPECT_EQ(urlsByID["claudeCode.projects.-home-me-caf%E8.2025-03"],
              std::vector<fs::path>{home / projects / "-home-me-caf\xE8" / (std::string(sessionA) + ".jsonl")});
    EXPECT_EQ(urlsByID["claudeCode.projects.-home-me-caf%E9.2025-03"],
              std::vector<fs::path>{home / projects / "-home-me-caf\xE9" / (std::string(sessionB) + ".jsonl")});
}
