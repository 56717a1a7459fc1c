/*
 * Shared steps for sources that build scan items. makeRuleItems expands rules into paths, measures
 * them all, then decides each lock from the rule, the app's activity and the measurement, in that
 * order of phases. agentFolder prepares a catalogue for it by moving the rules to where the tool
 * keeps its folder. The rest combines measurements and words the notes about unreadable or long
 * unused data.
 */
#include "sources/SourceHelpers.h"

#include "model/ByteCount.h"
#include "rules/RuleEngine.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ListingFailure.h"
#include "sources/PathState.h"
#include "system/SizeMeasurer.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

namespace {

constexpr qint64 secondsPerDay = 86400;

// Adds sizes without overflow and keeps the latest change. permissionDenied is set only if every
// partial measurement was denied: one denied and one partial for another cause give partial
// without it, and with no partial one it stays false.
DirectoryStats combined(const std::vector<DirectoryStats>& measurements)
{
    DirectoryStats out;
    bool everyPartialDenied = true;
    for (const DirectoryStats& stats : measurements) {
        out.allocatedBytes = saturatingAdd(out.allocatedBytes, stats.allocatedBytes);
        if (stats.newestModification && (!out.newestModification || *stats.newestModification > *out.newestModification))
            out.newestModification = stats.newestModification;
        if (stats.partial) {
            out.partial = true;
            everyPartialDenied = everyPartialDenied && stats.permissionDenied;
        }
    }
    out.permissionDenied = out.partial && everyPartialDenied;
    return out;
}

// `entry` points into the caller's rule list, which must outlive the candidate; the path is its
// own.
struct Candidate {
    const RuleEntry* entry;
    std::filesystem::path url;
    DirectoryStats stats;
};

// The first reason that applies is shown. Process state is asked for only by rules that need it,
// and an unknown answer locks just as a yes does, because the app may be using the data.
std::optional<QString> lockText(const Candidate& candidate, AppActivity& activity, const QDateTime& now)
{
    const Rule& rule = candidate.entry->rule;
    const QString& name = activity.app().name;
    if (rule.safety == SafetyLevel::locked)
        return Copy::shownForInformation();
    if (!rule.lockWhenRunning.isEmpty()) {
        const ProcessQuery<bool>& running = activity.isRunning();
        if (running.isUnknown())
            return Copy::appRunningUnknownLock(name);
        if (*running.value())
            return Copy::appRunningLock(name);
    }
    if (candidate.entry->locksWhenOpen) {
        const auto& open = activity.openPaths();
        if (open.isUnknown())
            return Copy::appRunningUnknownLock(name);
        if (containsOpenPath({candidate.url}, *open.value()))
            return Copy::appRunningLock(name);
    }
    // The difference is in milliseconds, so the limit is 86,400,000; at exactly 24 hours the lock
    // is gone. A change dated after `now` gives a negative difference and locks as well.
    if (candidate.entry->locksWhenRecent && candidate.stats.newestModification &&
        candidate.stats.newestModification->msecsTo(now) < secondsPerDay * 1000)
        return Copy::usedLast24Hours();
    if (candidate.stats.partial)
        return Copy::filesCouldNotRead();
    return std::nullopt;
}

} // namespace

DirectoryStats measureItem(const std::vector<std::filesystem::path>& urls, const Measuring& measuring,
                           const KnownStatuses& known)
{
    std::vector<DirectoryStats> measurements;
    measurements.reserve(urls.size());
    for (const std::filesystem::path& url : urls) {
        if (measuring.stop.stop_requested()) {
            // A stop adds one partial entry, so the sum of what was measured so far is not taken
            // for the full size. It isn't marked as denied, since no permission was refused.
            measurements.push_back(DirectoryStats{0, std::nullopt, true, false});
            break;
        }
        // A status the caller already holds is passed along; without one, measurePath gets the
        // path alone.
        const FileStatus* own = known ? known(url.native()) : nullptr;
        measurements.push_back(own ? measurePath(url, measuring, *own) : measurePath(url, measuring));
    }
    return combined(measurements);
}

ScanResult makeRuleItems(const std::vector<RuleEntry>& entries, SourceID source, AppActivity& activity,
                         const ScanContext& context)
{
    std::vector<Candidate> candidates;
    // A rule can match several paths, and each becomes its own candidate and later its own item
    // under the same rule id.
    for (const RuleEntry& entry : entries)
        for (std::filesystem::path& url : RuleEngine::evaluate(entry.rule, context.home, context.stopToken))
            candidates.push_back(Candidate{&entry, std::move(url), {}});
    if (candidates.empty())
        return ScanResult::empty();

    // The list is complete before this starts, and each call writes only the slot of its own
    // index.
    measureEach(candidates.size(), context,
                [&](std::size_t i) { candidates[i].stats = measurePath(candidates[i].url, context); });
    // After a stop some candidates may hold no real measurement, so no items are built from them;
    // the partial flag tells this apart from finding nothing.
    if (context.stopToken.stop_requested()) {
        ScanResult stopped;
        stopped.partial = true;
        return stopped;
    }

    ScanResult result;
    for (const Candidate& candidate : candidates) {
        const Rule& rule = candidate.entry->rule;
        const std::optional<QString> lock = lockText(candidate, activity, context.now);
        result.items.push_back(ScanItemBuilder(source, rule.id, candidate.entry->title)
                                   .urls({candidate.url})
                                   .measured(candidate.stats)
                                   .safety(rule.safety)
                                   .action(rule.action, rule.irreversible)
                                   .explanation(rule.explanation)
                                   .lockedBecause(lock)
                                   .build());
        result.partial = result.partial || candidate.stats.partial;
    }
    return result;
}

std::optional<AgentFolder> agentFolder(const ScanContext& context, const QString& key, const QString& defaultFolder,
                                       std::vector<RuleEntry> catalogue)
{
    const std::vector<ToolPlace> places = context.layout.places(key, defaultFolder, context.home);
    if (places.empty())
        return std::nullopt;
    // Only the first place is used. A folder in any state but missing goes on, so one that can't
    // be read is not treated as absent.
    const ToolPlace& place = places.front();
    if (!isTrustedAnchor(place.anchor, context.home) || pathState(place.folder()) == PathState::missing
        || !holdsOnlyItsToolsData(place, place.folder(), context.home))
        return std::nullopt;
    // section drops the first component, the default folder's name: ".tool/logs/a" becomes
    // "logs/a" below the place. The catalogue came by value, so the caller's rules keep their
    // paths.
    for (RuleEntry& entry : catalogue)
        entry.rule.placeAt(place, context.home, entry.rule.relativePath.section(u'/', 1));
    return AgentFolder{place, std::move(catalogue)};
}

// The second part is filled only when reading was incomplete for a reason other than permission; a
// denied folder is told in the first text instead.
SizeOnlyNote sizeOnlyNote(const DirectoryStats& stats)
{
    if (!stats.partial)
        return {Copy::shownForInformation(), std::nullopt};
    if (stats.permissionDenied)
        return {Copy::filesCouldNotReadSize(), std::nullopt};
    return {Copy::shownForInformation(), someFoldersCouldNotBeRead};
}

std::optional<QString> idleDaysNote(const std::optional<QDateTime>& lastTouched, const QDateTime& now,
                                    std::int64_t minimumDays)
{
    if (!lastTouched)
        return std::nullopt;
    // Whole days, rounded down: 29 days and 23 hours count as 29 and give no note at a minimum of
    // 30. A date in the future stays below any positive minimum.
    const std::int64_t days = lastTouched->msecsTo(now) / (secondsPerDay * 1000);
    if (days < minimumDays)
        return std::nullopt;
    return Copy::notUsedForDays(days);
}

} // namespace sorvaline
