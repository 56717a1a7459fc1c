/*
 * Lays out `.codex` trees in temporary homes and checks what the Codex source offers for them:
 * item ids, actions, safety levels, texts and lock reasons. Files are first aged so that nothing
 * counts as recent, and then one circumstance is changed: a modification time, the process table,
 * the paths a process holds open, or folder permissions. The order matters, because ageing the
 * tree after such a time change would undo it. Lock reasons are compared as whole sentences, so a
 * new wording in the source has to be repeated here.
 */
#include "AgentFixtures.h"

#include "sources/CodexSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Expected when the process table lists Codex, or when a known answer shows it holding a session
// file open.
const QString runningText = "Codex is running. Close it to clean this up.";
// Expected for both session folders when the question about open files has no known answer.
const QString uncheckedText = "Could not check whether Codex is running. Locked until the next scan.";
// Expected for files changed 300 or 3600 seconds before `agentNow`, both well inside the 24 hours.
const QString recentText = "Used in the last 24 hours. It becomes available after a day without changes.";

// Sessions, archived sessions, images, cache and two databases, all unchanged for months.
void layOutCodex(const TempDir& home)
{
    home.writeFile(".codex/sessions/2025/03/01/rollout.jsonl");
    home.writeFile(".codex/archived_sessions/rollout.jsonl");
    home.writeFile(".codex/generated_images/a.png");
    home.writeFile(".codex/cache/c.bin");
    home.writeFile(".codex/logs_2.sqlite");
    home.writeFile(".codex/thread_history_1.sqlite");
    // Ageing comes after the last write, since writing a file stamps it with the present time.
    ageTree(home / ".codex");
}

} // namespace

TEST(CodexSource, NoAgentFolderGivesAnEmptyCompleteResult)
{
    TempDir home;
    // A missing `.codex` is an ordinary state, not a read error, so the result must equal the
    // empty one and not be partial.
    EXPECT_EQ(CodexSource().scan(agentContext(home.path())), ScanResult::empty());
}

TEST(CodexSource, OffersSessionsImagesCacheAndDatabases)
{
    TempDir home;
    layOutCodex(home);
    const ScanResult result = CodexSource().scan(agentContext(home.path()));
    EXPECT_FALSE(result.partial);
    // Whole vectors are compared, so an extra item, a missing one or another order fails. A
    // database's id is `codex.sqlite.` followed by its file name.
    EXPECT_EQ(idsOf(result), (std::vector<QString>{"codex.archived_sessions", "codex.cache", "codex.generated_images",
                                                   "codex.sessions", "codex.sqlite.logs_2.sqlite",
                                                   "codex.sqlite.thread_history_1.sqlite"}));
    struct Expected {
        const char* id;
        ActionKind action;
        SafetyLevel safety;
    };
    // Only the cache is green, because it can be regenerated; what holds the user's own content is
    // archived or quarantined and stays yellow. The thread history database is not in this table:
    // its texts are checked after the loop.
    for (const Expected& e : {Expected{"codex.archived_sessions", ActionKind::archive(), SafetyLevel::yellow},
                              Expected{"codex.cache", ActionKind::removeRegenerable("codex.cache"), SafetyLevel::green},
                              Expected{"codex.generated_images", ActionKind::quarantine(), SafetyLevel::yellow},
                              Expected{"codex.sessions", ActionKind::archive(), SafetyLevel::yellow},
                              Expected{"codex.sqlite.logs_2.sqlite", ActionKind::archive(), SafetyLevel::yellow}}) {
        const ScanItem* item = findItem(result, e.id);
        // Stops the test here, as the lines below dereference the pointer.
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_EQ(item->action, e.action) << e.id;
        EXPECT_EQ(item->safety, e.safety) << e.id;
        EXPECT_FALSE(item->irreversible);
        EXPECT_FALSE(item->lockReason) << e.id;
        EXPECT_EQ(item->source, SourceID::codex);
    }
    EXPECT_EQ(findItem(result, "codex.sessions")->explanation.howToRegain,
              "Restore the archive in Sorvaline to bring the sessions back.");
    // The cache has no text on regaining it, and that is told by an absent value, not an empty
    // string.
    EXPECT_EQ(findItem(result, "codex.cache")->explanation.howToRegain, std::nullopt);
    const ScanItem* threads = findItem(result, "codex.sqlite.thread_history_1.sqlite");
    EXPECT_EQ(threads->title, "Codex thread history database");
    EXPECT_EQ(threads->explanation.ifRemoved, "Codex no longer lists the threads stored in this database.");
    EXPECT_EQ(threads->explanation.howToRegain,
              "The database is archived, not deleted. Restore the archive in Sorvaline to bring it back.");
}

TEST(CodexSource, DatabasesComeWithTheirCompanionFiles)
{
    TempDir home;
    // Only two of these names make an item. `state.sqlite` has another base name, `logs_2.db`
    // another extension, and `logs_3.sqlite-shm` is a companion whose database does not exist.
    for (const char* name : {"logs_2.sqlite", "logs_2.sqlite-wal", "thread_history_1.sqlite", "state.sqlite",
                             "logs_2.db", "logs_3.sqlite-shm", "thread_history_1.sqlite-shm"})
        home.writeFile(fs::path(".codex") / name);
    ageTree(home / ".codex");
    AppActivity activity(CodexSource::agentApp(), std::make_shared<FakeProcessInspector>());
    const ScanResult result = CodexSource::databaseItems(home / ".codex", activity, agentNow);
    // An assertion rather than an expectation, since both items are then read by index.
    ASSERT_EQ(idsOf(result), (std::vector<QString>{"codex.sqlite.logs_2.sqlite", "codex.sqlite.thread_history_1.sqlite"}));
    EXPECT_EQ(result.items[0].title, "Codex log database");
    // The database comes first, then the companions that exist: `logs_2` has a `-wal` file but no
    // `-shm`, so two paths are listed, not three.
    EXPECT_EQ(result.items[0].urls,
              (std::vector<fs::path>{home / ".codex/logs_2.sqlite", home / ".codex/logs_2.sqlite-wal"}));
    // The text names both kinds of companion file although only the `-wal` exists here.
    EXPECT_EQ(result.items[0].explanation.what,
              "Codex's local log database, with its write-ahead and shared-memory files.");
    EXPECT_EQ(result.items[1].urls, (std::vector<fs::path>{home / ".codex/thread_history_1.sqlite",
                                                           home / ".codex/thread_history_1.sqlite-shm"}));
}

TEST(CodexSource, ARecentlyWrittenDatabaseIsLockedWhileCodexIsClosed)
{
    TempDir home;
    layOutCodex(home);
    // Five minutes before the scan's time. Only this file is touched, so the other database must
    // stay unlocked: recency is judged for each database by itself.
    setModified(home / ".codex/logs_2.sqlite", agentNow.addSecs(-300));
    const ScanResult result = CodexSource().scan(agentContext(home.path()));
    EXPECT_EQ(findItem(result, "codex.sqlite.logs_2.sqlite")->lockReason, recentText);
    EXPECT_FALSE(findItem(result, "codex.sqlite.thread_history_1.sqlite")->lockReason);
}

// Scans one tree three times while the fake's answer about open files changes from nothing set, to
// one session file, to unknown.
TEST(CodexSource, RunningCodexLocksAllButSessionsItDoesNotHoldOpen)
{
    TempDir home;
    layOutCodex(home);
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{5, "/opt/homebrew/bin/codex"}});
    ScanResult result = CodexSource().scan(agentContext(home.path(), processes));
    for (const char* id : {"codex.cache", "codex.generated_images", "codex.sqlite.logs_2.sqlite",
                           "codex.sqlite.thread_history_1.sqlite"})
        EXPECT_EQ(findItem(result, id)->lockReason, runningText) << id;
    // The process table alone does not lock session folders; what counts for them is whether the
    // running process has a file in them open.
    EXPECT_FALSE(findItem(result, "codex.sessions")->lockReason);
    EXPECT_FALSE(findItem(result, "codex.archived_sessions")->lockReason);

    // One open file locks the whole sessions folder that contains it, while the archived sessions
    // beside it stay free.
    processes->setOpenPaths(5, ProcessQuery<std::vector<fs::path>>::known({home / ".codex/sessions/2025/03/01/rollout.jsonl"}));
    result = CodexSource().scan(agentContext(home.path(), processes));
    EXPECT_EQ(findItem(result, "codex.sessions")->lockReason, runningText);
    EXPECT_FALSE(findItem(result, "codex.archived_sessions")->lockReason);

    // An unknown answer must lock, since it cannot rule out an open session file. The cache keeps
    // the running text, because its lock rests on the process table and needs no open paths.
    processes->setOpenPaths(5, ProcessQuery<std::vector<fs::path>>::unknown());
    result = CodexSource().scan(agentContext(home.path(), processes));
    EXPECT_EQ(findItem(result, "codex.sessions")->lockReason, uncheckedText);
    EXPECT_EQ(findItem(result, "codex.archived_sessions")->lockReason, uncheckedText);
    EXPECT_EQ(findItem(result, "codex.cache")->lockReason, runningText);
}

TEST(CodexSource, SessionsChangedWithinADayAreLocked)
{
    TempDir home;
    layOutCodex(home);
    // Setting the time of a file leaves the folders above it old, so the lock shows that the scan
    // looks at files several levels below `sessions`.
    setModified(home / ".codex/sessions/2025/03/01/rollout.jsonl", agentNow.addSecs(-3600));
    const ScanResult result = CodexSource().scan(agentContext(home.path()));
    EXPECT_EQ(findItem(result, "codex.sessions")->lockReason, recentText);
    // A lock also replaces the yellow level the same folder has when it is unchanged.
    EXPECT_EQ(findItem(result, "codex.sessions")->safety, SafetyLevel::locked);
}

TEST(CodexSource, AnUnlistableAgentFolderStillOffersItsFolders)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    TempDir home;
    layOutCodex(home);
    home.writeFile(".codex/generated_images/private/b.png");
    // Aged a second time because the file just added, and the folder made for it, carry the
    // present time.
    ageTree(home / ".codex");
    ASSERT_EQ(::chmod((home / ".codex").c_str(), 0711), 0); // passable, not listable
    // Closed to everyone but its owner, so the images folder can be listed by the other user but
    // not read to the end.
    ASSERT_EQ(::chmod((home / ".codex/generated_images/private").c_str(), 0700), 0);
    // The scan runs as another user and reports in words which check failed; an empty string means
    // that they all held.
    const ChildVerdict verdict = asNobody(home, [&]() -> std::string {
        const ScanResult result = CodexSource().scan(agentContext(home.path()));
        if (!result.partial || result.errors != std::vector<QString>{"Some folders could not be read."})
            return "the unlistable folder went unnoticed";
        // The two databases are absent, as their names can only be learnt by listing `.codex`. The
        // four folders have fixed names and can be reached by path.
        if (idsOf(result)
            != std::vector<QString>{"codex.archived_sessions", "codex.cache", "codex.generated_images", "codex.sessions"})
            return "items differ";
        if (findItem(result, "codex.generated_images")->lockReason
            != PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")))
            return "the partly read images are not locked";
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}
