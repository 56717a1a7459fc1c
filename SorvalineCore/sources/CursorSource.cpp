/*
 * Builds removable scan items from a fixed table of cache folders belonging to one app. The scan
 * walks the table, passes over folders the platform layout has no place for, and lets ruleEntry
 * make a rule for each of the others; makeRuleItems turns those rules into the result. One app
 * description feeds both the activity checked during the scan and the lock list stored in each
 * rule.
 */
#include "sources/CursorSource.h"

#include "sources/SourceHelpers.h"
#include "system/AppActivity.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

const AgentApp& CursorSource::cursorApp()
{
    static const AgentApp app{u"Cursor"_s, {u"/Cursor.app/Contents/MacOS/"_s}, {}};
    return app;
}

const std::vector<CursorSource::Folder>& CursorSource::folders()
{
    // Titles are localized once, in the language current at first use.
    static const std::vector<Folder> table{
        {u"cache"_s,      Copy::cursorCache(),      u"Library/Application Support/Cursor/Cache"_s},
        {u"cachedData"_s, Copy::cursorCachedData(), u"Library/Application Support/Cursor/CachedData"_s},
        {u"codeCache"_s,  Copy::cursorCodeCache(),  u"Library/Application Support/Cursor/Code Cache"_s},
        {u"gpuCache"_s,   Copy::cursorGPUCache(),   u"Library/Application Support/Cursor/GPUCache"_s},
        {u"appCaches"_s,  Copy::cursorAppCaches(),  u"Library/Caches/com.todesktop.230313mzl4w4u92"_s},
    };
    return table;
}

RuleEntry CursorSource::ruleEntry(const Folder& folder, const PlatformLayout& layout, const std::filesystem::path& home)
{
    const AgentApp& app = cursorApp();
    Rule rule;
    // The folder keyed "cache" gets "cursor.cache". The scan builds the same string to ask the
    // layout for places, so the two must change together.
    rule.id = u"cursor."_s + folder.id;
    rule.placeAt(layout.cataloguedPlace(folder.path, home), home);
    rule.safety = SafetyLevel::green;
    rule.action = ActionKind::removeRegenerable(rule.id);
    rule.irreversible = false;
    rule.explanation = Explanation{Copy::temporaryFilesCursorKeeps(), Copy::appRebuildsCacheNext(), std::nullopt};
    // Stored in the rule itself, apart from the activity object the scan passes along.
    rule.lockWhenRunning = app.processFragments + app.bundleIDs;
    return RuleEntry{folder.title, rule, false, false};
}

ScanResult CursorSource::scan(const ScanContext& context) const
{
    // One activity object serves every row of this scan.
    AppActivity activity(cursorApp(), context.processes);
    std::vector<RuleEntry> rows;
    for (const Folder& folder : folders())
        // A folder this platform lists with no place is kept nowhere here.
        if (!context.layout.places(u"cursor."_s + folder.id, folder.path, context.home).empty())
            rows.push_back(ruleEntry(folder, context.layout, context.home));
    return makeRuleItems(rows, SourceID::cursor, activity, context);
}

} // namespace sorvaline
