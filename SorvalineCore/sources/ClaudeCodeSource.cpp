/*
 * Offers the folders a coding agent keeps in its configuration folder, plus its past sessions.
 * scan first finds that folder, then turns the fixed catalogue into rule items and lets
 * ClaudeSessionGrouping handle the sessions below it. Both halves use the same activity and are
 * merged into one result.
 */
#include "sources/ClaudeCodeSource.h"

#include "sources/ClaudeSessionGrouping.h"
#include "sources/SourceHelpers.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

// Fills in what the catalogue rows have in common: removal goes through quarantine, is not marked
// irreversible, and is tied to the agent's processes. locksWhenRecent is passed on to the entry
// rather than the rule.
RuleEntry entry(const QString& title, const QString& id, const QString& path, SafetyLevel safety,
                Explanation explanation, bool locksWhenRecent)
{
    const AgentApp& app = ClaudeCodeSource::agentApp();
    Rule rule;
    rule.id = id;
    rule.relativePath = path;
    rule.safety = safety;
    rule.action = ActionKind::quarantine();
    rule.irreversible = false;
    rule.explanation = std::move(explanation);
    // Bundle identifiers are added although the list is empty now, so one put into agentApp later
    // takes effect here.
    rule.lockWhenRunning = app.processFragments + app.bundleIDs;
    return RuleEntry{title, rule, locksWhenRecent, false};
}

} // namespace

const AgentApp& ClaudeCodeSource::agentApp()
{
    static const AgentApp app{u"Claude Code"_s,
                              {u"/bin/claude"_s, u"/claude/versions/"_s, u"/claude.app/Contents/MacOS/claude"_s},
                              {}};
    return app;
}

// Paths are written from the home folder with the default folder name in front, the same name scan
// passes to agentFolder along with these rows. Shell snapshots and file history ask to be locked
// when recent; plugins and debug logs do not.
std::vector<RuleEntry> ClaudeCodeSource::catalogue()
{
    return {
        entry(Copy::claudeCodePlugins(), u"claudeCode.plugins"_s, u".claude/plugins"_s, SafetyLevel::yellow,
              {Copy::claudeCodePluginsMarketplace(), Copy::installedPluginsStopWorking(), Copy::restoreWithin7Days()},
              false),
        entry(Copy::claudeCodeShellSnapshots(), u"claudeCode.shell-snapshots"_s, u".claude/shell-snapshots"_s,
              SafetyLevel::green, {Copy::copiesShellEnvironmentClaude(), Copy::claudeCodeSavesNew(), std::nullopt},
              true),
        entry(Copy::claudeCodeFileHistory(), u"claudeCode.file-history"_s, u".claude/file-history"_s,
              SafetyLevel::green,
              {Copy::earlierVersionsFilesClaude(), Copy::noLongerRewindEarlier(), Copy::restoreWithin7Days()}, true),
        entry(Copy::claudeCodeDebugLogs(), u"claudeCode.debug"_s, u".claude/debug"_s, SafetyLevel::green,
              {Copy::debugLogsClaudeCode(), Copy::oldLogsGoneClaude(), std::nullopt}, false),
    };
}

ScanResult ClaudeCodeSource::scan(const ScanContext& context) const
{
    // ~/.claude, or the folder CLAUDE_CONFIG_DIR names where the platform reads it.
    auto agent = agentFolder(context, u"claudeCode"_s, u".claude"_s, catalogue());
    // No usable folder gives an empty result, not a partial one.
    if (!agent)
        return ScanResult::empty();
    // One activity for the whole scan: the process questions are asked once for every item.
    AppActivity activity(agentApp(), context.processes);
    std::vector<ScanResult> parts;
    parts.push_back(makeRuleItems(agent->entries, SourceID::claudeCode, activity, context));
    // Starts from the folder that was found, not from a fixed path, so the sessions are looked up
    // in the same place as the rule items.
    parts.push_back(ClaudeSessionGrouping::items(agent->place.folder() / "projects", calendarTimeZone_, activity,
                                                 context.now, context));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
