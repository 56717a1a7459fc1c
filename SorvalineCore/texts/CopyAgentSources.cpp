/*
 * Builds the titles, explanations, lock reasons and notes for what coding tools, editors, local
 * models and git worktrees leave on disk. Plain sentences go through detail::text with the English
 * text as key, while titles made of a name and a fixed part are assembled as a LocalizationValue
 * and passed to localized(). The worktree texts are layered: smaller sentences are localized first
 * and then inserted as arguments into a larger one. Sizes go through formatBytes() and arrive as
 * strings, so they do not take part in choosing a plural form. No state is kept here, and the
 * caller is responsible for the facts it passes in.
 */
#include "texts/CopyAgentSources.h"

#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::appName;
using detail::text;

// Title builders

QString editorFolderTitle(const QString& editor, const QString& suffix)
{
    // The name is added as an argument and the suffix as part of the key. One table entry for a
    // given suffix therefore serves every editor, and a translation may move the name to another
    // position.
    return localized(LocalizationValue().appendString(editor).appendLiteral(suffix));
}

// Joins product, version and suffix into one title: product "X", version "1.2" and suffix "
// caches" give "X 1.2 caches".
QString jetBrainsFolderTitle(const QString& product, const QString& version, const QString& suffix)
{
    // The space between product and version belongs to the key, but the one before the suffix has
    // to come with the suffix. The order of the append calls is also the order of the arguments,
    // so swapping them changes both the key and the title.
    return localized(
        LocalizationValue().appendString(product).appendLiteral(u" ").appendString(version).appendLiteral(suffix));
}

// The mirror image of editorFolderTitle(): the fixed part comes first and is the key text, so it
// must end with its own space, as "Folder " does.
QString prefixedTitle(const QString& prefix, const QString& name)
{
    return localized(LocalizationValue().appendLiteral(prefix).appendString(name));
}

// Shared by several sources

QString appRebuildsCacheNext() { return text(u"The app rebuilds this cache the next time it needs it."_s); }
// Unlike filesCouldNotRead(), this one also warns that the displayed size is too low, because the
// unread files are not counted in it.
QString filesCouldNotReadSize() { return text(u"Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it."_s); }
QString notOfferedForRemoval() { return text(u"Not offered for removal."_s); }
// The day count is the first integer argument, so it selects the plural form in the tables.
QString notUsedForDays(qint64 days) { return text(u"Not used for %lld days."_s, {days}); }

// Claude Code folders

QString claudeCodePlugins() { return text(u"Claude Code plugins"_s); }
QString claudeCodePluginsMarketplace() { return text(u"Claude Code plugins and marketplace copies stored in the .claude/plugins folder."_s); }
// Names a loss that lasts until the user acts. Caches are described differently, because their
// tools fill them again unasked.
QString installedPluginsStopWorking() { return text(u"Installed plugins stop working until you restore them or install them again."_s); }
QString claudeCodeShellSnapshots() { return text(u"Claude Code shell snapshots"_s); }
QString copiesShellEnvironmentClaude() { return text(u"Copies of your shell environment that Claude Code saves for each session."_s); }
QString claudeCodeSavesNew() { return text(u"Claude Code saves new snapshots when it starts a session."_s); }
QString claudeCodeFileHistory() { return text(u"Claude Code file history"_s); }
QString earlierVersionsFilesClaude() { return text(u"Earlier versions of files that Claude Code edited. Claude Code uses them to rewind changes."_s); }
QString noLongerRewindEarlier() { return text(u"You can no longer rewind to those earlier versions."_s); }
QString claudeCodeDebugLogs() { return text(u"Claude Code debug logs"_s); }
QString debugLogsClaudeCode() { return text(u"Debug logs that Claude Code wrote during past sessions."_s); }
QString oldLogsGoneClaude() { return text(u"The old logs are gone. Claude Code keeps working and writes new logs."_s); }

// Claude Code session history

QString claudeCodeSessionHistory() { return text(u"Claude Code session history, grouped by project and month."_s); }
// Sessions go to the archive and not to quarantine, so the matching way back is
// restoreArchiveBringSessions() and not the 7-day quarantine hint.
QString pastSessionsMoveArchive() { return text(u"Past sessions move to an archive. Nothing is deleted."_s); }
QString restoreArchiveBringSessions() { return text(u"Restore the archive in %@ to bring the sessions back."_s, {appName()}); }

// Codex

QString codexSessions() { return text(u"Codex sessions"_s); }
QString codexSessionTranscriptsGrouped() { return text(u"Codex session transcripts, grouped by date."_s); }
QString codexArchivedSessions() { return text(u"Codex archived sessions"_s); }
QString codexSessionTranscriptsCodex() { return text(u"Codex session transcripts that Codex already moved to its archive."_s); }
QString codexGeneratedImages() { return text(u"Codex generated images"_s); }
QString imagesCodexGenerated() { return text(u"Images that Codex generated for you."_s); }
QString generatedImagesMoveQuarantine() { return text(u"The generated images move to quarantine."_s); }
QString codexCache() { return text(u"Codex cache"_s); }
QString temporaryFilesCodexKeeps() { return text(u"Temporary files that Codex keeps to start faster."_s); }
QString codexThreadHistoryDatabase() { return text(u"Codex thread history database"_s); }
// Names the companion files because recent changes can still sit in the write-ahead file and not
// yet in the main one. The three belong together when the database is moved or restored.
QString codexLocalThreadHistory() { return text(u"Codex's local thread history database, with its write-ahead and shared-memory files."_s); }
QString codexNoLongerLists() { return text(u"Codex no longer lists the threads stored in this database."_s); }
QString codexLogDatabase() { return text(u"Codex log database"_s); }
QString codexLocalLogDatabase() { return text(u"Codex's local log database, with its write-ahead and shared-memory files."_s); }
QString codexLosesLogHistory() { return text(u"Codex loses the log history stored in this database."_s); }
// Says just "The database", so it can follow the thread history text as well as the log text.
QString databaseArchivedNotDeleted() { return text(u"The database is archived, not deleted. Restore the archive in %@ to bring it back."_s, {appName()}); }

// Claude Desktop

QString claudeDesktopCache() { return text(u"Claude Desktop cache"_s); }
QString claudeDesktopCodeCache() { return text(u"Claude Desktop code cache"_s); }
QString claudeDesktopGPUCache() { return text(u"Claude Desktop GPU cache"_s); }
QString claudeDesktopGraphicsCache() { return text(u"Claude Desktop graphics cache"_s); }
QString temporaryWebDataClaude() { return text(u"Temporary web data that Claude Desktop keeps to load faster."_s); }
QString claudeDesktopCompressedSandbox() { return text(u"Claude Desktop compressed sandbox copies"_s); }
// Covers compressed copies and warm-start data together, while leftoverWarmStartData() describes
// an item with warm-start data alone.
QString compressedZstCopiesSandbox() { return text(u"Compressed (.zst) copies of the sandbox image files, and leftover warm-start data."_s); }
QString claudeDesktopWarmStart() { return text(u"Claude Desktop warm-start data"_s); }
QString leftoverWarmStartData() { return text(u"Leftover warm-start data that Claude Desktop keeps next to its sandbox bundles."_s); }
// Sets the compressed copies apart from the live image that claudeDesktopLiveSandbox() names. It
// holds only as long as the item it describes leaves that image out.
QString liveSandboxImageStays() { return text(u"The live sandbox image stays in place. Claude Desktop may download these copies again."_s); }
QString claudeDesktopLiveSandbox() { return text(u"Claude Desktop live sandbox image"_s); }
QString sandboxImageClaudeDesktop() { return text(u"The sandbox image Claude Desktop starts for Claude Code sessions: disk image, boot files and session data."_s); }
QString claudeCodeRuntimeClaude() { return text(u"Claude Code runtime for Claude Desktop"_s); }
QString claudeCodeRuntimeFiles() { return text(u"Claude Code runtime files that Claude Desktop downloaded for its sandbox."_s); }

// Cursor

QString cursorCache() { return text(u"Cursor cache"_s); }
QString cursorCachedData() { return text(u"Cursor cached data"_s); }
QString cursorCodeCache() { return text(u"Cursor code cache"_s); }
QString cursorGPUCache() { return text(u"Cursor GPU cache"_s); }
QString cursorAppCaches() { return text(u"Cursor app caches"_s); }
QString temporaryFilesCursorKeeps() { return text(u"Temporary files that Cursor keeps to load faster."_s); }

// Editors: VS Code and VS Code Insiders

QString editorCacheSuffix(const QString& editor) { return editorFolderTitle(editor, u" cache"_s); }
// Each suffix in this group starts with a space, because editorFolderTitle() puts nothing between
// the name and the suffix. With the name "X" this gives "X cache".
QString editorCachedDataSuffix(const QString& editor) { return editorFolderTitle(editor, u" cached data"_s); }
QString editorExtensionDownloadsTitle(const QString& editor) { return editorFolderTitle(editor, u" extension downloads"_s); }
QString editorCodeCacheSuffix(const QString& editor) { return editorFolderTitle(editor, u" code cache"_s); }
QString editorGPUCacheSuffix(const QString& editor) { return editorFolderTitle(editor, u" GPU cache"_s); }
QString editorLogsSuffix(const QString& editor) { return editorFolderTitle(editor, u" logs"_s); }
QString temporaryFilesKeepsLoad(const QString& name) { return text(u"Temporary files that %@ keeps to load faster."_s, {name}); }
QString logFilesWritesRuns(const QString& name) { return text(u"Log files that %@ writes while it runs."_s, {name}); }
QString editorStartsNewLog() { return text(u"The editor starts new log files the next time it runs."_s); }

// Editors: JetBrains products

QString jetBrainsCachesSuffix(const QString& product, const QString& version) { return jetBrainsFolderTitle(product, version, u" caches"_s); }
QString jetBrainsLogsSuffix(const QString& product, const QString& version) { return jetBrainsFolderTitle(product, version, u" logs"_s); }
QString rebuildsIndexesNextTime(const QString& product)
{
    // Indexes come back by themselves but the Local History does not. The second sentence is the
    // user's warning of a real loss and must stay with the first.
    return text(u"%@ rebuilds its indexes the next time it opens a project. This folder also keeps its Local History of your changes, which does not come back."_s, {product});
}
// The argument is the version that stays, not the older one that the item is about. Passing the
// older one would turn the meaning around.
QString olderVersionVersionKeeps(const QString& newerVersion) { return text(u"This is an older version. Version %@ keeps its own files."_s, {newerVersion}); }

// Local models

QString modelOllamaDownloadedRun() { return text(u"A model that Ollama downloaded to run on this Mac."_s); }
QString modelRepositoryHuggingFace() { return text(u"A model repository that Hugging Face tools downloaded to the local cache."_s); }
QString modelLMStudioDownloaded() { return text(u"A model that LM Studio downloaded to run on this Mac."_s); }
QString speechRecognitionModelWhisper() { return text(u"A speech recognition model that Whisper downloaded to the local cache."_s); }
QString modelsCheckpointsFilesPyTorch() { return text(u"Models, checkpoints and other files that PyTorch downloaded to its local cache."_s); }
// The tool may be a single name or the plural from huggingFaceTools(); "can" is right for both, so
// one key is enough.
QString noLongerLoadModel(const QString& tool) { return text(u"%@ can no longer load this model until you restore it or download it again."_s, {tool}); }
// For 4,100,000,000 bytes formatBytes() gives "4.1 GB" in a locale with a decimal point. It
// follows the process locale, so the number may be written differently from the sentence around it
// when a language override is set.
QString redownloadSize(qint64 bytes) { return text(u"Downloading it again is a %@ download."_s, {formatBytes(bytes)}); }
// Zero would read "0 bytes is shared with other models and stays", so this suits a model that does
// share files.
QString sharedBlobStays(qint64 sharedBytes) { return text(u"%@ is shared with other models and stays."_s, {formatBytes(sharedBytes)}); }
QString huggingFaceTools() { return text(u"Hugging Face tools"_s); }
QString whisperModelTitlePrefix(const QString& model) { return prefixedTitle(u"Whisper model "_s, model); }
QString whisperModels() { return text(u"Whisper models"_s); }
QString pyTorchCache() { return text(u"PyTorch cache"_s); }
QString modelManifestsCouldNot() { return text(u"Some model manifests could not be read, so those models are not listed."_s); }
// Without all the model files it is unknown which are used by several models. A size or a removal
// based on the readable ones alone could count a shared file as belonging to one model.
QString ollamaModelFilesCould() { return text(u"Some Ollama model files could not be read, so shared files cannot be told apart."_s); }

// Worktrees: titles

QString worktreeTitle(const QString& name, const std::optional<QString>& branch)
{
    // The choice depends on whether a value is present, not on its content: an empty string would
    // still take this path and leave nothing after "on". A missing branch has to be passed as
    // nullopt.
    if (branch)
        return text(u"Worktree %@ on %@"_s, {name, *branch});
    return text(u"Worktree %@, no branch"_s, {name});
}
QString worktreeBuildOutputTitle(const QString& name) { return text(u"Build output in worktree %@"_s, {name}); }
QString orphanWorktreeTitle(const QString& name) { return text(u"Worktree %@ without its repository"_s, {name}); }
QString folderTitlePrefix(const QString& folder) { return prefixedTitle(u"Folder "_s, folder); }
// The count comes first and the repository second, matching %lld and %@ in the key. The count also
// selects the plural form.
QString staleWorktreeRecordsTitle(qint64 count, const QString& repository) { return text(u"%lld stale worktree records in %@"_s, {count, repository}); }
QString filesKeptFromWorktreeTitle(const QString& name) { return text(u"Files kept from worktree %@"_s, {name}); }

// Worktrees: explanations

QString worktreeWhat(const std::optional<QString>& branch)
{
    // The branch sentence is localized on its own and then inserted as an argument. Both cases can
    // so share the longer key below, and a percent sign in a branch name is not read as a
    // placeholder.
    const QString branchSentence = branch ? text(u"Branch %@."_s, {*branch}) : text(u"No branch checked out."_s);
    return text(u"A git worktree: a second checkout of the repository. %@"_s, {branchSentence});
}

// Tells what is lost and what stays when git removes the worktree. It first builds the fate of the
// commits, adds the integration note if there is one, and then picks one of three endings by
// keptFiles and ignoredItems.
QString worktreeIfRemoved(const std::optional<QString>& branch, bool headOnBranchOrTag, const Integration& integration,
                          qint64 ignoredItems, qint64 ignoredBytes, qint64 keptFiles)
{
    // A checked-out branch takes precedence, and headOnBranchOrTag matters only without one. The
    // last case makes no promise about the commit, because git may in time discard a commit that
    // no branch or tag reaches.
    QString fate;
    if (branch)
        fate = text(u"The branch %@ and its commits stay in the repository."_s, {*branch});
    else if (headOnBranchOrTag)
        fate = text(u"No branch is checked out here. Its commit is on a branch or tag, so it stays in the repository."_s);
    else
        fate = text(u"No branch is checked out here."_s);
    // Notes exist for merged, pushed and squash-merged commits. For the other kinds the result is
    // nullopt and the sentence stays as it is, without a trailing space.
    if (const auto note = worktreeIntegrationNote(integration))
        fate += u' ' + *note;

    // Tested first because kept files make the words "without quarantine" in the other two endings
    // untrue. Ignored items are not dropped in this case: worktreeArtifactsFate() reports them as
    // build output.
    if (keptFiles > 0) {
        return text(u"git worktree remove deletes this folder directly. %@ %@"_s,
                    {fate, worktreeArtifactsFate(keptFiles, ignoredItems, ignoredBytes)});
    }
    // Catches zero, and negative counts as well, so the text does not speak of 0 ignored files.
    if (ignoredItems < 1)
        return text(u"git worktree remove deletes this folder directly, without quarantine. %@"_s, {fate});
    // Three items of 1,500,000 bytes give "3 ignored files and folders (1.5 MB) are deleted with
    // it." It is a text of its own so that its count can select the plural form.
    const QString ignored =
        text(u"%lld ignored files and folders (%@) are deleted with it."_s, {ignoredItems, formatBytes(ignoredBytes)});
    return text(u"git worktree remove deletes this folder directly, without quarantine. %@ %@"_s, {fate, ignored});
}

// States without condition that the branch stays, so it fits a worktree that has one.
// worktreeIfRemoved() is the version that tells the cases apart.
QString gitWorktreeRemoveDeletes() { return text(u"git worktree remove deletes this folder directly, without quarantine, with the files git ignores in it. The branch and its commits stay in the repository."_s); }
QString runGitWorktreeAdd() { return text(u"Run git worktree add with the branch to check it out again."_s); }
QString buildOutputDependenciesWorktree() { return text(u"Build output and dependencies in this worktree that git ignores. Tools recreate them. Files like .env are not included."_s); }
// These folders are moved and can be restored, in contrast to a removal through git, which deletes
// the worktree directly.
QString foldersMoveQuarantineRun() { return text(u"These folders move to quarantine. Run the project's build or install step to recreate them."_s); }
// Without the main repository git has nothing to compare with, so unsaved work can be neither
// found nor ruled out. The user has to judge that.
QString mainRepositoryMovedDeleted() { return text(u"Its main repository was moved or deleted. Git cannot check it for unsaved work."_s); }
QString wholeFolderEverythingMoves() { return text(u"The whole folder, with everything in it, moves to quarantine."_s); }
QString folderClaudeWorktreesGit() { return text(u"A folder in .claude/worktrees that git does not list as a worktree."_s); }
QString gitNotListFolder() { return text(u"Git does not list this folder as a worktree. Shown for information. %@ does not remove it."_s, {appName()}); }
QString gitListsWorktreesWhose() { return text(u"Git still lists worktrees whose folders no longer exist."_s); }
// Pruning touches the records and not the folders. The four texts below name cases in which a
// record is still worth keeping.
QString gitWorktreePruneRemoves() { return text(u"git worktree prune removes only these records from the repository. No files are deleted."_s); }
QString listedWorktreeFolderMoved() { return text(u"A listed worktree folder was moved, not deleted. Run git worktree repair with its new path to reconnect it."_s); }
// With no branch checked out, the record's HEAD can be the last reference to the newest commits.
// Pruning it could leave them open to git's cleanup.
QString listedWorktreeNoBranch() { return text(u"A listed worktree has no branch, so its latest commits may be held only by this record. Run git worktree repair if its folder was moved."_s); }
// Here the state of the disk is unknown, while listedWorktreeDiskNot() is for a disk known to be
// absent. In both cases a missing folder does not prove that the worktree was deleted.
QString listedWorktreeDiskUnknown() { return text(u"Could not check whether the disk of a listed worktree is connected. Connect the disk and scan again."_s); }
QString listedWorktreeDiskNot() { return text(u"A listed worktree is on a disk that is not connected. Connect the disk and scan again."_s); }
QString noUncommittedChangesWorktree() { return text(u"No uncommitted changes in this worktree."_s); }
// This is a statement about what leaves the computer. If the check ever sends more than branch
// names and commit IDs, the text has to change with it.
QString githubMergeCheckNote() { return text(u"Uses your own gh login. Branch names and commit IDs are sent to GitHub; nothing else leaves this Mac."_s); }

// Worktrees: lock reasons and scan notes

QString worktreeUncommittedLock(qint64 changedTracked, qint64 untracked)
{
    // A text takes its plural form from its first count alone, so two counts in one sentence could
    // not both be right. Each part is localized separately and then joined: 2 and 1 give "2
    // changed tracked files" and the singular form for one untracked file.
    const QString changed = text(u"%lld changed tracked files"_s, {changedTracked});
    const QString fresh = text(u"%lld untracked files"_s, {untracked});
    return text(u"%@ and %@ are not committed. Commit them to make this worktree available."_s, {changed, fresh});
}
// The number is the length of the quiet period that is required, not the days since the last
// change.
QString worktreeChangedRecently(qint64 days) { return text(u"Changed in the last %lld days. It becomes available once it stays unchanged that long."_s, {days}); }
QString runningClaudeCodeCodex() { return text(u"A running Claude Code, Codex, Cursor or Xcode process is using this worktree. Close it to clean this up."_s); }
// An unknown result locks the worktree just as a running tool does, but the text says that the
// check failed and does not claim that a tool was found.
QString couldNotCheckWhetherRunningCoding() { return text(u"Could not check whether a running coding tool is using this worktree. Locked until the next scan."_s); }
// Git's assume-unchanged and skip-worktree marks have this effect. A clean status then proves
// nothing, so the worktree is held back.
QString trackedFilesMarkedGit() { return text(u"Some tracked files here are marked so that git does not report their changes, so this worktree is not offered."_s); }
// Belongs to the scan, where the status check is skipped. repositorySettingsRunCommands() is the
// text for a removal that was turned down for the same reason.
QString repositorySettingsRunCommandsDuring() { return text(u"This repository's own settings run commands during a status check. It is not checked here."_s); }
QString containsGitSubmodulesState() { return text(u"Contains git submodules. Their state is not checked here. Remove this worktree with git."_s); }
QString gitFileWorktreeCould() { return text(u"The .git file of this worktree could not be read, so it is not offered."_s); }
QString gitWorktreeMarkedLocked() { return text(u"Git has this worktree marked as locked. Unlock it with git worktree unlock first."_s); }
QString gitCouldNotReport() { return text(u"Git could not report the status of this worktree, so it is not offered."_s); }
QString gitReportedFileNames() { return text(u"Git reported some file names that could not be read, so this worktree is not offered."_s); }
QString worktreeNotBranchCommits() { return text(u"This worktree is not on a branch. Commits made here may not be on any branch, so it is not offered."_s); }
// A definite answer, while couldNotCheckWhetherCommits() below is for when there was no answer.
// Mixing them up would present a guess as a fact.
QString commitsNotMainBranch() { return text(u"Its commits are not on the main branch or a remote yet."_s); }
QString couldNotCheckWhetherCommits() { return text(u"Could not check whether its commits are pushed."_s); }
QString ignoredFilesContainAnother() { return text(u"Ignored files here contain another git repository or worktree, so this worktree is not offered."_s); }
// Speaks of several worktrees and names none, so it suits the scan as a whole. gitCouldNotReport()
// is the text for a single worktree.
QString gitCouldNotReportStatus() { return text(u"Git could not report the status of some worktrees."_s); }
QString gitCouldNotList() { return text(u"Git could not list the worktrees of some repositories."_s); }

// Worktrees: pieces of the composed texts

std::optional<QString> worktreeIntegrationNote(const Integration& integration)
{
    // Turns the result of the integration check into a sentence, or into nullopt when there is
    // nothing reassuring to say. The caller can then leave the note out without comparing kinds
    // itself.
    switch (integration.kind) {
    case Integration::Kind::merged: return text(u"Its commits are already on %@."_s, {integration.branch});
    case Integration::Kind::pushed: return text(u"Its commits are also on %@."_s, {integration.branch});
    case Integration::Kind::squashMerged:
        // Plain digits, never grouped, in every language.
        return text(u"Its commits were merged on GitHub in pull request #%@."_s, {QString::number(integration.pr)});
    // A negative and an unknown result both give no note, so the user is not told that commits are
    // missing elsewhere when that was merely not established.
    case Integration::Kind::notIntegrated:
    case Integration::Kind::unknown: return std::nullopt;
    }
    // Reached only when kind holds a value outside the listed ones. The switch has no default, so
    // a compiler can warn when a new kind is added without a text.
    return std::nullopt;
}

// Describes two groups with different fates: files that go to quarantine and build output that is
// deleted. worktreeIfRemoved() passes its ignored items and bytes as the build output figures.
QString worktreeArtifactsFate(qint64 keptFiles, qint64 buildOutputItems, qint64 buildOutputBytes)
{
    // Kept files and build output each get a sentence of their own, so each count can select its
    // own plural form.
    const QString kept = text(u"%lld files that are not build output (like .env) go to quarantine for 7 days."_s, {keptFiles});
    // Below one item the sentence leaves out both number and size, so it does not read "0 items, 0
    // bytes".
    const QString output = buildOutputItems < 1
        ? text(u"Build output is deleted."_s)
        : text(u"Build output (%lld items, %@) is deleted."_s, {buildOutputItems, formatBytes(buildOutputBytes)});
    // Two kept files and 5 items of 3,000,000 bytes end in "Build output (5 items, 3 MB) is
    // deleted." after the sentence on the 2 files. The space is added here, outside the keys.
    return kept + u' ' + output;
}

} // namespace sorvaline::Copy
