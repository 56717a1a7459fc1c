/*
 * Lists a desktop application's web caches, its runtime folder and its virtual machine bundles.
 * The caches and the runtime go through the shared rule machinery; the bundles are split by hand
 * into copies that can be removed and a live image that is shown but stays locked. scan checks the
 * data folder first, then runs both parts with one shared activity and merges them. Folders that
 * cannot be listed add a partial result with an error and leave the other findings in place.
 */
#include "sources/ClaudeDesktopSource.h"

#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/PathState.h"
#include "sources/SourceHelpers.h"
#include "system/ChildNames.h"
#include "system/NameOrder.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

const char* const bundlesFolder = "vm_bundles";
const std::string warmName = "warm";

// The copies Claude Desktop can fetch again: "warm" and visible ".zst" files. Everything else in a
// bundle, hidden entries included, makes up the live image.
bool isCopyEntry(const std::string& name)
{
    // The comparison is case-sensitive. "disk.img.zst" is a copy; ".disk.img.zst", which may still
    // be in the making, and "disk.img" fall to the live image.
    return name == warmName || (name.ends_with(".zst") && !name.starts_with('.'));
}

// A running application comes first, then an incomplete reading. Without either, the item stays
// unlocked.
std::optional<QString> copyLock(AppActivity& activity, const DirectoryStats& stats)
{
    if (auto running = activity.runningLockReason())
        return running;
    if (stats.partial)
        return Copy::filesCouldNotRead();
    return std::nullopt;
}

// Shared by the compressed copies and the warm-start data; only the first text differs.
Explanation copiesExplanation(const QString& what)
{
    return {what, Copy::liveSandboxImageStays(), Copy::restoreWithin7Days()};
}

// Keeps the order of the names, so sorted names give sorted paths.
std::vector<std::filesystem::path> under(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    std::vector<std::filesystem::path> urls;
    urls.reserve(names.size());
    for (const std::string& name : names)
        urls.push_back(folder / name);
    return urls;
}

} // namespace

// Known by bundle identifier alone, since the list of process fragments is empty.
const AgentApp& ClaudeDesktopSource::agentApp()
{
    static const AgentApp app{u"Claude Desktop"_s, {}, {u"com.anthropic.claudefordesktop"_s}};
    return app;
}

std::vector<ClaudeDesktopSource::Cache> ClaudeDesktopSource::caches()
{
    return {
        {u"cache"_s, Copy::claudeDesktopCache(), u"Cache"_s},
        {u"codeCache"_s, Copy::claudeDesktopCodeCache(), u"Code Cache"_s},
        {u"gpuCache"_s, Copy::claudeDesktopGPUCache(), u"GPUCache"_s},
        {u"graphiteDawnCache"_s, Copy::claudeDesktopGraphicsCache(), u"GraphiteDawnCache"_s},
    };
}

// Builds one row per cache folder and a last one for the runtime. placeAt ties them to the data
// folder the layout gave, so the rows follow it when the platform puts it elsewhere.
std::vector<RuleEntry> ClaudeDesktopSource::entries(const ToolPlace& dataFolder, const std::filesystem::path& home)
{
    const AgentApp& app = agentApp();
    std::vector<RuleEntry> rows;
    for (const Cache& cache : caches()) {
        Rule rule;
        rule.id = u"claudeDesktop."_s + cache.id;
        rule.placeAt(dataFolder, home, cache.folder);
        rule.safety = SafetyLevel::green;
        // Reads the identifier set above, so that assignment has to come first.
        rule.action = ActionKind::removeRegenerable(rule.id);
        rule.explanation = {Copy::temporaryWebDataClaude(), Copy::appRebuildsCacheNext(), std::nullopt};
        rule.lockWhenRunning = app.processFragments + app.bundleIDs;
        rows.push_back(RuleEntry{cache.title, rule, false, false});
    }
    Rule runtime;
    runtime.id = u"claudeDesktop.claudeCodeVM"_s;
    runtime.placeAt(dataFolder, home, u"claude-code-vm"_s);
    // Shown for its size but not offered. No processes are listed to lock it, because its safety
    // level does so whether or not the application runs.
    runtime.safety = SafetyLevel::locked;
    runtime.action = ActionKind::quarantine();
    runtime.explanation = {Copy::claudeCodeRuntimeFiles(), Copy::notOfferedForRemoval(), std::nullopt};
    rows.push_back(RuleEntry{Copy::claudeCodeRuntimeClaude(), runtime, false, false});
    return rows;
}

// One shared shape for a folder that could not be listed: no items, partial, and the general error
// text.
ScanResult ClaudeDesktopSource::unreadableResult()
{
    ScanResult result;
    result.partial = true;
    result.errors = {someFoldersCouldNotBeRead};
    return result;
}

// Splits a bundle's entries into at most two items. Each entry goes into exactly one of them, so
// no bytes are counted twice, and an empty bundle gives no item.
ScanResult ClaudeDesktopSource::bundleItems(const std::filesystem::path& bundle, AppActivity& activity,
                                            const Measuring& measuring)
{
    const ChildNames listing = childNames(bundle);
    // Stops before splitting: with an incomplete listing neither the copies nor the live image
    // could be described in full.
    if (listing.unreadable)
        return unreadableResult();
    std::vector<std::string> names = listing.names;
    // Listing order is not fixed, so sorting keeps an item's paths the same from scan to scan. The
    // split below preserves that order in both lists.
    sortNames(names);
    std::vector<std::string> copies;
    std::vector<std::string> live;
    // The names are moved out, so the names vector must not be read after this loop.
    for (std::string& name : names)
        (isCopyEntry(name) ? copies : live).push_back(std::move(name));

    // The whole folder name goes into the identifiers: "a.bundle" gives
    // "claudeDesktop.vm.a.bundle.compressed" and "claudeDesktop.vm.a.bundle.live".
    const QString bundleName = QString::fromStdString(bundle.filename().native());
    ScanResult result;
    if (!copies.empty()) {
        std::vector<std::filesystem::path> urls = under(bundle, copies);
        // Measured before the builder takes the paths by move; the other way round there would be
        // nothing left to measure.
        const DirectoryStats stats = measureItem(urls, measuring);
        result.items.push_back(ScanItemBuilder(SourceID::claudeDesktop, u"claudeDesktop.vm."_s + bundleName + u".compressed"_s,
                                               Copy::claudeDesktopCompressedSandbox())
                                   .urls(std::move(urls))
                                   .measured(stats)
                                   .safety(SafetyLevel::yellow)
                                   .action(ActionKind::quarantine())
                                   .explanation(copiesExplanation(Copy::compressedZstCopiesSandbox()))
                                   .lockedBecause(copyLock(activity, stats))
                                   .build());
        result.partial = result.partial || stats.partial;
    }
    if (!live.empty()) {
        std::vector<std::filesystem::path> urls = under(bundle, live);
        const DirectoryStats stats = measureItem(urls, measuring);
        // The lock reason is fixed here and the activity is not asked, because the live image
        // stays locked even when the application is closed.
        result.items.push_back(ScanItemBuilder(SourceID::claudeDesktop, u"claudeDesktop.vm."_s + bundleName + u".live"_s,
                                               Copy::claudeDesktopLiveSandbox())
                                   .urls(std::move(urls))
                                   .measured(stats)
                                   .safety(SafetyLevel::locked)
                                   .action(ActionKind::quarantine())
                                   .explanation(Explanation{Copy::sandboxImageClaudeDesktop(),
                                                            Copy::notOfferedForRemoval(), std::nullopt})
                                   .lockedBecause(Copy::claudeDesktopSandboxNote())
                                   .build());
        result.partial = result.partial || stats.partial;
    }
    return result;
}

// Handles the warm folder that lies beside the bundles; one inside a bundle is counted among that
// bundle's copies instead. The identifier needs no bundle name, as there is a single such folder.
ScanResult ClaudeDesktopSource::warmItem(const std::filesystem::path& warmFolder, AppActivity& activity,
                                         const Measuring& measuring)
{
    const DirectoryStats stats = measureItem({warmFolder}, measuring);
    ScanResult result;
    result.items.push_back(ScanItemBuilder(SourceID::claudeDesktop, u"claudeDesktop.vm.warm"_s,
                                           Copy::claudeDesktopWarmStart())
                               .urls({warmFolder})
                               .measured(stats)
                               .safety(SafetyLevel::yellow)
                               .action(ActionKind::quarantine())
                               .explanation(copiesExplanation(Copy::leftoverWarmStartData()))
                               .lockedBecause(copyLock(activity, stats))
                               .build());
    result.partial = stats.partial;
    return result;
}

// Lists the folder once and picks out the bundles and the warm folder by name. Their types are
// checked just before use, and other entries are ignored.
ScanResult ClaudeDesktopSource::vmBundleItems(const std::filesystem::path& dataFolder, AppActivity& activity,
                                              const Measuring& measuring)
{
    const std::filesystem::path folder = dataFolder / bundlesFolder;
    const ChildNames listing = childNames(folder);
    std::vector<std::string> bundles;
    bool hasWarm = false;
    for (const std::string& name : listing.names) {
        if (name.ends_with(".bundle"))
            bundles.push_back(name);
        hasWarm = hasWarm || name == warmName;
    }
    // Sorted so that bundles appear in the same order in each scan.
    sortNames(bundles);

    std::vector<ScanResult> parts;
    for (const std::string& name : bundles) {
        if (measuring.stop.stop_requested()) {
            // An empty partial result records that the remaining bundles were not looked at.
            parts.push_back(ScanResult{{}, true, {}});
            break;
        }
        // Requires a real directory: a file or link with a matching name is passed over, so the
        // scan does not follow a link to another place.
        if (entryKind(folder / name) == EntryKind::directory)
            parts.push_back(bundleItems(folder / name, activity, measuring));
    }
    if (hasWarm && entryKind(folder / warmName) == EntryKind::directory)
        parts.push_back(warmItem(folder / warmName, activity, measuring));
    // Added beside whatever was found, so names read before a listing failed still give their
    // items.
    if (listing.unreadable)
        parts.push_back(unreadableResult());
    return ScanResult::merged(std::move(parts));
}

ScanResult ClaudeDesktopSource::scan(const ScanContext& context) const
{
    const ToolPlace dataFolder = context.layout.cataloguedPlace(u"Library/Application Support/Claude"_s, context.home);
    const std::filesystem::path folder = dataFolder.folder();
    // The anchor is checked before the state of the folder is asked. Only a missing folder ends
    // quietly here; one that exists but cannot be read goes on, so that the listings can report
    // the failure.
    if (!isTrustedAnchor(dataFolder.anchor, context.home) || pathState(folder) == PathState::missing)
        return ScanResult::empty();
    // Shared by both parts, so rule items and bundle copies are judged by the same view of the
    // running processes.
    AppActivity activity(agentApp(), context.processes);
    std::vector<ScanResult> parts;
    parts.push_back(makeRuleItems(entries(dataFolder, context.home), SourceID::claudeDesktop, activity, context));
    parts.push_back(vmBundleItems(folder, activity, context));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
