/*
 * Crosses a table of editor builds with a table of folders to make one removal rule per pair, then
 * adds the JetBrains results. The scan handles one build at a time, with an activity object of its
 * own, and merges the partial results at the end. The same build table also supplies the process
 * fragments that processSignatures gathers for all editors.
 */
#include "sources/EditorCacheSource.h"

#include "sources/JetBrainsScan.h"
#include "sources/SourceHelpers.h"
#include "system/AppActivity.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

const std::vector<EditorCacheSource::VSCodeVariant>& EditorCacheSource::variants()
{
    static const std::vector<VSCodeVariant> table{
        {u"vscode"_s, u"VS Code"_s, u"Code"_s,
         AgentApp{u"VS Code"_s, {u"/Visual Studio Code.app/"_s, u".app/Contents/MacOS/Code Helper"_s}, {}}},
        {u"vscodeInsiders"_s, u"VS Code Insiders"_s, u"Code - Insiders"_s,
         AgentApp{u"VS Code Insiders"_s,
                  {u"/Visual Studio Code - Insiders.app/"_s, u".app/Contents/MacOS/Code - Insiders"_s}, {}}},
    };
    return table;
}

const std::vector<EditorCacheSource::FolderRow>& EditorCacheSource::folderRows()
{
    // The third column holds functions, not finished text, because each title needs the editor's
    // name. Two builds and six folders make twelve rules.
    static const std::vector<FolderRow> table{
        {u"cache"_s,                u"Cache"_s,                Copy::editorCacheSuffix,             false},
        {u"cachedData"_s,           u"CachedData"_s,           Copy::editorCachedDataSuffix,        false},
        {u"cachedExtensionVSIXs"_s, u"CachedExtensionVSIXs"_s, Copy::editorExtensionDownloadsTitle, false},
        {u"codeCache"_s,            u"Code Cache"_s,           Copy::editorCodeCacheSuffix,         false},
        {u"gpuCache"_s,             u"GPUCache"_s,             Copy::editorGPUCacheSuffix,          false},
        {u"logs"_s,                 u"logs"_s,                 Copy::editorLogsSuffix,              true},
    };
    return table;
}

const QStringList& EditorCacheSource::processSignatures()
{
    // Gathered once, on first use, and shared from then on.
    static const QStringList signatures = [] {
        QStringList out;
        for (const VSCodeVariant& variant : variants())
            out += variant.app.processFragments;
        out += JetBrainsScan::processSignatures();
        return out;
    }();
    return signatures;
}

RuleEntry EditorCacheSource::ruleEntry(const FolderRow& row, const VSCodeVariant& variant, const PlatformLayout& layout,
                                       const std::filesystem::path& home)
{
    Rule rule;
    // Row gpuCache of variant vscode gives the id "editors.vscode.gpuCache" and the place
    // "Library/Application Support/Code/GPUCache": the id uses the keys, the path the folder
    // names.
    rule.id = u"editors."_s + variant.key + u'.' + row.key;
    rule.placeAt(layout.cataloguedPlace(u"Library/Application Support/"_s + variant.supportFolder + u'/' + row.folder, home),
                 home);
    rule.safety = SafetyLevel::green;
    rule.action = ActionKind::removeRegenerable(rule.id);
    rule.irreversible = false;
    // The log flag changes the wording only; safety and action are the same for logs and caches.
    rule.explanation = row.isLog
        ? Explanation{Copy::logFilesWritesRuns(variant.name), Copy::editorStartsNewLog(), std::nullopt}
        : Explanation{Copy::temporaryFilesKeepsLoad(variant.name), Copy::appRebuildsCacheNext(), std::nullopt};
    // Only this build's own processes are listed, so each build's rules carry separate locks.
    rule.lockWhenRunning = variant.app.processFragments + variant.app.bundleIDs;
    return RuleEntry{row.title(variant.name), rule, false, false};
}

ScanResult EditorCacheSource::scan(const ScanContext& context) const
{
    std::vector<ScanResult> parts;
    for (const VSCodeVariant& variant : variants()) {
        AppActivity activity(variant.app, context.processes);
        std::vector<RuleEntry> rows;
        for (const FolderRow& row : folderRows())
            rows.push_back(ruleEntry(row, variant, context.layout, context.home));
        parts.push_back(makeRuleItems(rows, SourceID::editors, activity, context));
    }
    // Appended last, so these items follow those of the VS Code builds.
    parts.push_back(JetBrainsScan::scan(context));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
