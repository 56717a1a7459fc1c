/*
 * Builds the Codex scan result from two parts: rule entries for fixed folders, and one archive
 * item for each thread-history or log database found directly in the Codex folder. The scan first
 * resolves that folder and returns an empty result without it, then filters the cache entry, makes
 * both parts and merges them. Both parts share one AppActivity for their locks.
 */
#include "sources/CodexSource.h"

#include "model/FileURL.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ListingFailure.h"
#include "sources/PathState.h"
#include "sources/SourceHelpers.h"
#include "system/ChildNames.h"
#include "system/ToolPlace.h"
#include "system/NameOrder.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 msecsPerDay = 86400LL * 1000;
const std::string threadHistoryPrefix = "thread_history_";
const std::string logsPrefix = "logs_";

struct Row {
    QString title;
    QString id;
    QString path;
    SafetyLevel safety;
    ActionKind action;
    bool locksWhileRunning; // otherwise only while Codex holds one of its files open
    Explanation explanation;
};

RuleEntry entry(Row row)
{
    const AgentApp& app = CodexSource::agentApp();
    Rule rule;
    rule.id = row.id;
    rule.relativePath = row.path;
    rule.safety = row.safety;
    rule.action = std::move(row.action);
    rule.irreversible = false;
    rule.explanation = std::move(row.explanation);
    // Session rows leave this list unset and instead set both trailing flags of the RuleEntry, so
    // a row takes one way of locking or the other, not both.
    if (row.locksWhileRunning)
        rule.lockWhenRunning = app.processFragments + app.bundleIDs;
    const bool sessions = !row.locksWhileRunning;
    return RuleEntry{row.title, rule, sessions, sessions};
}

Explanation sessionsExplanation(const QString& what)
{
    return {what, Copy::pastSessionsMoveArchive(), Copy::restoreArchiveBringSessions()};
}

bool isDatabaseName(const std::string& name)
{
    // Matching the end of the name keeps companions out: "logs_1.sqlite" passes, while
    // "logs_1.sqlite-wal" does not and so gets no item of its own; databaseFiles() adds it to its
    // database.
    return name.ends_with(".sqlite") && (name.starts_with(threadHistoryPrefix) || name.starts_with(logsPrefix));
}

} // namespace

const AgentApp& CodexSource::agentApp()
{
    static const AgentApp app{u"Codex"_s, {u"/bin/codex"_s, u"/MacOS/codex"_s}, {}};
    return app;
}

std::vector<RuleEntry> CodexSource::catalogue()
{
    // The id "codex.cache" appears in the rule, in its removal action and again in scan(), which
    // finds the entry by it. Change them together, or the cache escapes the filter there.
    return {
        entry({Copy::codexSessions(), u"codex.sessions"_s, u".codex/sessions"_s, SafetyLevel::yellow,
               ActionKind::archive(), false, sessionsExplanation(Copy::codexSessionTranscriptsGrouped())}),
        entry({Copy::codexArchivedSessions(), u"codex.archived_sessions"_s, u".codex/archived_sessions"_s,
               SafetyLevel::yellow, ActionKind::archive(), false,
               sessionsExplanation(Copy::codexSessionTranscriptsCodex())}),
        entry({Copy::codexGeneratedImages(), u"codex.generated_images"_s, u".codex/generated_images"_s,
               SafetyLevel::yellow, ActionKind::quarantine(), true,
               {Copy::imagesCodexGenerated(), Copy::generatedImagesMoveQuarantine(), Copy::restoreWithin7Days()}}),
        entry({Copy::codexCache(), u"codex.cache"_s, u".codex/cache"_s, SafetyLevel::green,
               ActionKind::removeRegenerable(u"codex.cache"_s), true,
               {Copy::temporaryFilesCodexKeeps(), Copy::appRebuildsCacheNext(), std::nullopt}}),
    };
}

std::vector<std::filesystem::path> CodexSource::databaseFiles(const std::string& databaseName,
                                                              const std::filesystem::path& codexFolder)
{
    std::vector<std::filesystem::path> files;
    // SQLite may hold committed changes in the "-wal" file that the main file lacks, so the
    // companions have to travel with their database in one item.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path url = codexFolder / (databaseName + suffix);
        // One that cannot be looked at is kept: its measurement then says it was not fully read.
        if (pathState(url) != PathState::missing)
            files.push_back(std::move(url));
    }
    return files;
}

Explanation CodexSource::databaseExplanation(bool isLogDatabase)
{
    if (isLogDatabase)
        return {Copy::codexLocalLogDatabase(), Copy::codexLosesLogHistory(), Copy::databaseArchivedNotDeleted()};
    return {Copy::codexLocalThreadHistory(), Copy::codexNoLongerLists(), Copy::databaseArchivedNotDeleted()};
}

ScanResult CodexSource::databaseItems(const std::filesystem::path& codexFolder, AppActivity& activity,
                                      const QDateTime& now, const Measuring& measuring)
{
    const ChildNames listing = childNames(codexFolder);
    std::vector<std::string> names;
    for (const std::string& name : listing.names)
        if (isDatabaseName(name))
            names.push_back(name);
    sortNames(names);

    ScanResult result;
    for (const std::string& name : names) {
        if (measuring.stop.stop_requested()) {
            result.partial = true;
            break;
        }
        // isDatabaseName() lets just two prefixes through, so a name that isn't thread history is
        // a log. A third prefix added there would be labelled a log here.
        const bool isLog = !name.starts_with(threadHistoryPrefix);
        std::vector<std::filesystem::path> files = databaseFiles(name, codexFolder);
        // Measured while this function still holds the paths; the builder takes them over by move
        // further down.
        const DirectoryStats stats = measureItem(files, measuring);
        // The first reason found wins: running, then recently used, then not fully read. A change
        // 23 hours before `now` is 82,800,000 ms old, under the 86,400,000 limit, and locks; one
        // exactly 24 hours old does not. A modification time later than `now` gives a negative
        // difference and locks too.
        std::optional<QString> lock = activity.runningLockReason();
        if (!lock && stats.newestModification && stats.newestModification->msecsTo(now) < msecsPerDay)
            lock = Copy::usedLast24Hours();
        if (!lock && stats.partial)
            lock = Copy::filesCouldNotRead();
        result.items.push_back(
            ScanItemBuilder(SourceID::codex, u"codex.sqlite."_s + pathIDText(name),
                            isLog ? Copy::codexLogDatabase() : Copy::codexThreadHistoryDatabase())
                .urls(std::move(files))
                .measured(stats)
                .safety(SafetyLevel::yellow)
                .action(ActionKind::archive())
                .explanation(databaseExplanation(isLog))
                .lockedBecause(std::move(lock))
                .build());
        result.partial = result.partial || stats.partial;
    }
    // Items built from the names that were read are kept; the result is only marked partial and
    // given the error.
    if (listing.unreadable) {
        result.partial = true;
        result.errors = {someFoldersCouldNotBeRead};
    }
    return result;
}

ScanResult CodexSource::scan(const ScanContext& context) const
{
    // ~/.codex, or the folder CODEX_HOME names where the platform reads it.
    auto agent = agentFolder(context, u"codex"_s, u".codex"_s, catalogue());
    if (!agent)
        return ScanResult::empty();
    std::vector<RuleEntry>& entries = agent->entries;
    // The cache is removed directly, so where a setting moved it, it is offered only as the removal check
    // would take it.
    const std::vector<ToolPlace> cache = context.layout.places(u"codex.cache"_s, u".codex/cache"_s, context.home);
    // Without a place for the cache the entry goes as well. Otherwise the first place alone
    // decides, and the other entries are left as they are.
    std::erase_if(entries, [&](const RuleEntry& entry) {
        return entry.rule.id == u"codex.cache"_s
            && (cache.empty() || !holdsOnlyItsToolsData(cache.front(), cache.front().folder(), context.home));
    });
    AppActivity activity(agentApp(), context.processes);
    std::vector<ScanResult> parts;
    parts.push_back(makeRuleItems(entries, SourceID::codex, activity, context));
    parts.push_back(databaseItems(agent->place.folder(), activity, context.now, context));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
