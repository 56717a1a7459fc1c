/*
 * Produces the sentences, labels and help texts of the command line and the agent server. Most
 * functions pass a fixed English key to text or localizedLabel, with values filling the %@ and
 * %lld placeholders in order. Lines made of a label and a value go through cliLabeledSizeLine or
 * labeledItemLine, which assemble the key from pieces. Sizes pass through formatBytes first, so
 * they enter a key as strings. The functions keep no state and decide little themselves: apart
 * from sourceTitle and safetyLabel, the caller chooses which text fits the situation.
 */
#include "texts/CopyCommandLine.h"

#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::text;

// The prefix becomes part of the key and the size becomes its placeholder, so "Locked: " leads to
// the key "Locked: %@". Pass only fixed wording as prefix, because run-time data there would make
// a key that no catalogue lists. Nothing is put between the two pieces, so the prefix must end
// with its own space.
QString cliLabeledSizeLine(const QString& prefix, qint64 bytes)
{
    return localized(LocalizationValue().appendLiteral(prefix).appendString(formatBytes(bytes)));
}

// Joins a fixed prefix with two values: "Failed: ", "cache" and "in use" give "Failed: cache (in
// use)". Only item and reason may hold run-time data.
QString labeledItemLine(const QString& prefix, const QString& item, const QString& reason)
{
    // The brackets are appended as literals and so belong to the key. Changing them changes the
    // keys of both notDoneLabel and failedLabel, whose catalogue entries must then follow.
    return localized(
        LocalizationValue().appendLiteral(prefix).appendString(item).appendLiteral(u" (").appendString(reason).appendLiteral(u")"));
}

// Summary of a scan and of the quarantine

QString cliCanBeFreedLine(qint64 bytes, const QString& detail) { return text(u"%@ can be freed (%@)"_s, {formatBytes(bytes), detail}); }
// The caller has to choose this text when the total is zero, since cliCanBeFreedLine and
// cliCanBeFreedLabel do not test for it and would print a zero size.
QString cliNothingCanBeFreed() { return text(u"Nothing can be freed."_s); }
QString cliCanBeFreedLabel(qint64 bytes) { return cliLabeledSizeLine(u"Can be freed: "_s, bytes); }
QString cliLockedLabel(qint64 bytes) { return cliLabeledSizeLine(u"Locked: "_s, bytes); }
QString cliInQuarantineLabel(qint64 bytes) { return cliLabeledSizeLine(u"In quarantine: "_s, bytes); }
// With the number after the colon, the same wording fits 1 entry and 5 entries, so no plural form
// is needed.
QString cliQuarantineEntriesLine(qint64 count) { return text(u"Quarantine entries: %lld"_s, {count}); }
QString scanNotFinishEvery() { return text(u"The scan did not finish for every source. The totals can be low."_s); }
QString quarantineListCouldNot() { return text(u"The quarantine list could not be read."_s); }
QString nothingFound() { return text(u"Nothing found."_s); }

// Argument errors

QString daysMustWholeNumber(qint64 lowest, qint64 highest) { return text(u"--days must be a whole number from %lld to %lld."_s, {lowest, highest}); }
// The lower limit 0 is written into the sentence, while daysMustWholeNumber receives its limits as
// arguments. A change of this limit means a new key here.
QString olderMustWholeNumber() { return text(u"--older-than must be a whole number of days, 0 or more."_s); }
// Repeats the input between quotes, so an empty argument shows up as "" and stays visible in the
// message.
QString couldNotReadSize(const QString& input) { return text(u"Could not read \"%@\" as a size. Use bytes or a unit, for example 500MB."_s, {input}); }
// valid is one string, so the caller joins the source names before the call.
QString unknownSourceValidSources(const QString& name, const QString& valid) { return text(u"Unknown source \"%@\". Valid sources: %@."_s, {name, valid}); }
QString unknownSettingValidSettings(const QString& name, const QString& valid) { return text(u"Unknown setting \"%@\". Valid settings: %@."_s, {name, valid}); }
// The shells are spelled out here and again in shellArgumentHelp. Support for another shell needs
// both texts changed.
QString unknownShellUseZsh(const QString& name) { return text(u"Unknown shell \"%@\". Use zsh, bash or fish."_s, {name}); }
QString reportCouldNotWritten() { return text(u"The report could not be written."_s); }

// Titles of sources and safety labels

QString sourceTitle(SourceID source)
{
    // There is no default case, so a compiler that checks enum switches can warn when a new
    // SourceID has no title. A default would hide that.
    switch (source) {
    case SourceID::claudeCode: return localizedLabel(u"Claude Code"_s);
    case SourceID::codex: return localizedLabel(u"Codex"_s);
    case SourceID::claudeDesktop: return localizedLabel(u"Claude Desktop"_s);
    case SourceID::cursor: return localizedLabel(u"Cursor"_s);
    case SourceID::localModels: return localizedLabel(u"Local Models"_s);
    case SourceID::worktrees: return localizedLabel(u"Worktrees"_s);
    case SourceID::xcode: return localizedLabel(u"Xcode"_s);
    case SourceID::simulators: return localizedLabel(u"Simulators"_s);
    case SourceID::packageCaches: return localizedLabel(u"Package Caches"_s);
    case SourceID::buildArtifacts: return localizedLabel(u"Build Artifacts"_s);
    case SourceID::editors: return localizedLabel(u"Editors"_s);
    case SourceID::android: return localizedLabel(u"Android"_s);
    case SourceID::docker: return localizedLabel(u"Docker"_s);
    case SourceID::systemData: return localizedLabel(u"System Data"_s);
    case SourceID::appCaches: return localizedLabel(u"App caches"_s);
    case SourceID::browserCaches: return localizedLabel(u"Browser caches"_s);
    case SourceID::logs: return localizedLabel(u"Logs"_s);
    case SourceID::tempFiles: return localizedLabel(u"Temporary files"_s);
    }
    // Reached only for a value outside the cases above. The result is a null QString, which shows
    // as a blank title.
    return {};
}

// The checks run from strongest to weakest: locked hides irreversible, and irreversible hides the
// level. A green item with irreversible set is therefore labelled "Irreversible", not "Rebuilds on
// its own".
QString safetyLabel(SafetyLevel level, bool irreversible)
{
    if (level == SafetyLevel::locked)
        return localizedLabel(u"Locked"_s);
    if (irreversible)
        return localizedLabel(u"Irreversible"_s);
    // Every level other than green that gets this far becomes "Recoverable", so a newly added
    // SafetyLevel would take that label without any warning.
    return level == SafetyLevel::green ? localizedLabel(u"Rebuilds on its own"_s) : localizedLabel(u"Recoverable"_s);
}

// A cleanup, item by item

QString openAppCannotUndone() { return text(u"Open the app to do this. It cannot be undone and needs a second confirmation."_s); }
// The "Would" labels describe a run without --apply. The matching labels for finished work are
// quarantinedLabel, archivedLabel and cleanedLabel.
QString wouldQuarantine() { return localizedLabel(u"Would quarantine"_s); }
QString wouldArchive() { return localizedLabel(u"Would archive"_s); }
QString wouldClean() { return localizedLabel(u"Would clean"_s); }
// The escape is a middle dot, which keeps the source plain ASCII. The key holds the character
// itself, so the catalogue entry needs the dot and not the escape.
QString wouldRemoveDirectly() { return text(u"Would remove directly \u00B7 rebuilt by its app when needed"_s); }
QString quarantinedLabel() { return localizedLabel(u"Quarantined"_s); }
QString archivedLabel() { return localizedLabel(u"Archived"_s); }
QString cleanedLabel() { return localizedLabel(u"Cleaned"_s); }
QString cleanedRegenerable() { return text(u"Cleaned \u00B7 rebuilt by its app when needed"_s); }
QString notDoneLabel(const QString& item, const QString& reason) { return labeledItemLine(u"Not done: "_s, item, reason); }
// Writes out the whole key, where notDoneLabel assembles one of the same shape.
QString wouldNotBeDoneLine(const QString& item, const QString& reason) { return text(u"Would not be done: %@ (%@)"_s, {item, reason}); }
QString failedLabel(const QString& item, const QString& reason) { return labeledItemLine(u"Failed: "_s, item, reason); }
QString nothingChangedAddApply() { return text(u"Nothing was changed. Add --apply to do this."_s); }
// The values must stand in placeholder order: count fills %lld, then the formatted size fills %@.
QString itemsCleanedLine(qint64 count, qint64 bytes) { return text(u"Items cleaned: %lld (%@)"_s, {count, formatBytes(bytes)}); }
QString nothingToClean() { return text(u"Nothing to clean."_s); }
QString giveItemIdsUse() { return text(u"Give item ids, or use --all-safe."_s); }
// Counterpart of giveItemIdsUse: that text is for neither ids nor --all-safe, this one for both
// together.
QString useItemIdsSafe() { return text(u"Use item ids or --all-safe, not both."_s); }
// The last sentence holds only if ids are checked before the first item is cleaned.
QString noItemIdRun(const QString& id) { return text(u"No item with the id \"%@\". Run scan to see the ids. Nothing was changed."_s, {id}); }
QString itemsAlternativesThingPick(const QString& ids) { return text(u"These items are alternatives for the same thing: %@. Pick one."_s, {ids}); }
QString cleanupCouldNotStart() { return text(u"The cleanup could not start."_s); }
QString nothingWasChanged() { return text(u"Nothing was changed."_s); }
QString actionCouldNotCompleted() { return text(u"The action could not be completed."_s); }

// Quarantine listing and restoring

QString quarantineIsEmpty() { return text(u"Quarantine is empty."_s); }
QString incompleteLabel() { return localizedLabel(u"Incomplete"_s); }
QString inProgressLabel() { return localizedLabel(u"In progress"_s); }
QString notQuarantineEntryId(const QString& id) { return text(u"\"%@\" is not a quarantine entry id. Run quarantine list to see them."_s, {id}); }
QString restoredLine(const QString& item, qint64 bytes) { return text(u"Restored: %@ (%@)"_s, {item, formatBytes(bytes)}); }

// Help texts of commands

QString showsFreedMacScanning() { return text(u"Shows what can be freed on this Mac. Scanning only reads; cleaning needs --apply."_s); }
QString listsFreedSource() { return text(u"Lists what can be freed, by source."_s); }
QString showsTotalsSitsQuarantine() { return text(u"Shows totals and what sits in quarantine."_s); }
QString cleansGivenItemsWithout() { return text(u"Cleans the given items. Without --apply it only shows what would be done."_s); }
QString listsSitsQuarantinePuts() { return text(u"Lists what sits in quarantine and puts entries back."_s); }
QString listsQuarantineEntriesReads() { return text(u"Lists quarantine entries. Reads only."_s); }
QString putsOneQuarantineEntry() { return text(u"Puts one quarantine entry back where it was."_s); }
QString readsSettingAppReads() { return text(u"Reads a setting of the app. Reads only; the app changes settings."_s); }
QString printsTrueFalseOne() { return text(u"Prints true or false for one setting."_s); }
QString runsMCPServerStdin() { return text(u"Runs an MCP server on stdin and stdout for coding agents. Agents can read scan results; cleaning is off until you turn it on in the app."_s); }
QString printsShellCompletionScript() { return text(u"Prints a shell completion script."_s); }

// Help texts of options and arguments

QString printVersionedJSONReport() { return text(u"Print a versioned JSON report."_s); }
// For a command that also offers --brief. It states which option wins when both are given, and the
// command has to keep to that.
QString printVersionedJSONReportWins() { return text(u"Print a versioned JSON report. Wins over --brief."_s); }
QString sourceIdRepeatableExample() { return text(u"Only this source id (repeatable), for example worktrees."_s); }
QString itemsNotTouchedLeast() { return text(u"Only items not touched for at least this many days."_s); }
// "At least" includes the limit: with 500MB, an item of exactly 500MB is listed.
QString itemsLeastSizeBytes() { return text(u"Only items of at least this size: bytes or a unit, for example 500MB."_s); }
// Takes its limits the way daysMustWholeNumber does. Passing the same two numbers to both keeps
// the help and the error message in agreement.
QString idleDaysThresholdBuild(qint64 lowest, qint64 highest) { return text(u"Idle days threshold for build output and orphaned worktrees (%lld to %lld)."_s, {lowest, highest}); }
QString notRunGhCheck() { return text(u"Do not run gh to check whether branches were merged."_s); }
QString printOneLineExample() { return text(u"Print one line, for example for a shell prompt or a session hook."_s); }
// "More than" excludes the limit, unlike the minimum size above: with 1GB, a total of exactly 1GB
// prints nothing.
QString briefPrintNothingUnless() { return text(u"With --brief: print nothing unless more than this can be freed, for example 1GB."_s); }
QString settingNameExampleClaudeAutoTidy() { return text(u"Setting name, for example claudeAutoTidy."_s); }
QString shellArgumentHelp() { return text(u"zsh, bash or fish."_s); }
QString entryIdPrintedQuarantine() { return text(u"Entry id, as printed by quarantine list."_s); }
QString itemIdsPrintedScan() { return text(u"Item ids, as printed by scan."_s); }
// All three conditions must hold, so a green, unlocked item that would be removed directly is not
// covered.
QString everyItemGreenUnlocked() { return text(u"Every item that is green, unlocked and moves to quarantine."_s); }
QString withoutFlagNothingChanged() { return text(u"Do it. Without this flag nothing is changed."_s); }

// Agent server

QString cleaningThroughAgentsOff() { return text(u"Cleaning through agents is off. Turn it on in Settings > Agents."_s); }
// Promises that nothing was changed, so arguments have to be checked before any action starts.
QString argumentMissingNotValid(const QString& name) { return text(u"The argument \"%@\" is missing or not valid. Nothing was changed."_s, {name}); }

} // namespace sorvaline::Copy
