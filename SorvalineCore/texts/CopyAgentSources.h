/*
 * Declares free functions that hand out user-visible text as QString, with no object to create
 * first. Functions without parameters stand for one fixed text, while the others take raw values
 * such as byte counts, day counts, names or a merge state. Folder titles come together in two
 * steps: the caller obtains the fixed piece, for instance from a suffix function, and passes it
 * with the names to a title builder. worktreeIntegrationNote can return no text, so its callers
 * have to test the result before using it.
 */
#pragma once
// Catalogue texts of the coding-agent, editor, local-model and worktree sources, with the few
// texts every scan source shares and the builders of the title families.
#include "model/Integration.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace sorvaline::Copy {

// Title builders: the fixed piece is a literal of the key, the values are its placeholders.
QString editorFolderTitle(const QString& editor, const QString& suffix);                             // "%@" + suffix
// The key has a space between product and version but none before suffix, so suffix must bring its
// own: "IDE", "1.2" and " logs" give "IDE 1.2 logs".
QString jetBrainsFolderTitle(const QString& product, const QString& version, const QString& suffix); // "%@ %@" + suffix
// Here the fixed piece comes first. Both parameters are QString, so swapped arguments still
// compile, but the name would then become part of the key and no catalogue entry would match.
QString prefixedTitle(const QString& prefix, const QString& name);                                   // prefix + "%@"

// Shared by several sources
QString appRebuildsCacheNext();
QString filesCouldNotReadSize();
QString notOfferedForRemoval();
// Takes a whole number of days, so the caller works out the date difference and the rounding.
QString notUsedForDays(qint64 days);

// Claude Code folders
QString claudeCodePlugins();
QString claudeCodePluginsMarketplace();
QString installedPluginsStopWorking();
QString claudeCodeShellSnapshots();
QString copiesShellEnvironmentClaude();
QString claudeCodeSavesNew();
QString claudeCodeFileHistory();
QString earlierVersionsFilesClaude();
QString noLongerRewindEarlier();
QString claudeCodeDebugLogs();
QString debugLogsClaudeCode();
QString oldLogsGoneClaude();

// Claude Code session history (the group's what is Copy::claudeSessionGroupWhat in Copy.h)
QString claudeCodeSessionHistory();
QString pastSessionsMoveArchive();
QString restoreArchiveBringSessions();

// Codex
QString codexSessions();
QString codexSessionTranscriptsGrouped();
QString codexArchivedSessions();
QString codexSessionTranscriptsCodex();
QString codexGeneratedImages();
QString imagesCodexGenerated();
QString generatedImagesMoveQuarantine();
QString codexCache();
QString temporaryFilesCodexKeeps();
QString codexThreadHistoryDatabase();
QString codexLocalThreadHistory();
QString codexNoLongerLists();
QString codexLogDatabase();
QString codexLocalLogDatabase();
QString codexLosesLogHistory();
QString databaseArchivedNotDeleted();

// Claude Desktop
QString claudeDesktopCache();
QString claudeDesktopCodeCache();
QString claudeDesktopGPUCache();
QString claudeDesktopGraphicsCache();
QString temporaryWebDataClaude();
QString claudeDesktopCompressedSandbox();
QString compressedZstCopiesSandbox();
QString claudeDesktopWarmStart();
QString leftoverWarmStartData();
QString liveSandboxImageStays();
QString claudeDesktopLiveSandbox();
QString sandboxImageClaudeDesktop();
QString claudeCodeRuntimeClaude();
QString claudeCodeRuntimeFiles();

// Cursor
QString cursorCache();
QString cursorCachedData();
QString cursorCodeCache();
QString cursorGPUCache();
QString cursorAppCaches();
QString temporaryFilesCursorKeeps();

// Editors: VS Code and VS Code Insiders
QString editorCacheSuffix(const QString& editor);
QString editorCachedDataSuffix(const QString& editor);
QString editorExtensionDownloadsTitle(const QString& editor);
QString editorCodeCacheSuffix(const QString& editor);
QString editorGPUCacheSuffix(const QString& editor);
QString editorLogsSuffix(const QString& editor);
// The name is a parameter, so one sentence serves several editors. The Cursor texts above take no
// parameter.
QString temporaryFilesKeepsLoad(const QString& name);
QString logFilesWritesRuns(const QString& name);
QString editorStartsNewLog();

// Editors: JetBrains products
QString jetBrainsCachesSuffix(const QString& product, const QString& version);
QString jetBrainsLogsSuffix(const QString& product, const QString& version);
QString rebuildsIndexesNextTime(const QString& product);
// Expects the newer version that stays, not the version of the folder being described.
QString olderVersionVersionKeeps(const QString& newerVersion);

// Local models
QString modelOllamaDownloadedRun();
QString modelRepositoryHuggingFace();
QString modelLMStudioDownloaded();
QString speechRecognitionModelWhisper();
QString modelsCheckpointsFilesPyTorch();
QString noLongerLoadModel(const QString& tool);
// Takes the plain byte count, not a size that is already formatted.
QString redownloadSize(qint64 bytes);
QString sharedBlobStays(qint64 sharedBytes);
QString huggingFaceTools();
QString whisperModelTitlePrefix(const QString& model);
QString whisperModels();
QString pyTorchCache();
QString modelManifestsCouldNot();
QString ollamaModelFilesCould();

// Worktrees: titles
QString worktreeTitle(const QString& name, const std::optional<QString>& branch);
QString worktreeBuildOutputTitle(const QString& name);
QString orphanWorktreeTitle(const QString& name);
QString folderTitlePrefix(const QString& folder);
QString staleWorktreeRecordsTitle(qint64 count, const QString& repository);
QString filesKeptFromWorktreeTitle(const QString& name);

// Worktrees: explanations
QString worktreeWhat(const std::optional<QString>& branch);
// An empty branch means there is no branch name to show. headOnBranchOrTag is separate because in
// Git a detached HEAD has no current branch, yet a tag or another branch can still hold its
// commit. The last three arguments are all qint64, so the compiler does not notice a swap of
// items, bytes and kept files.
QString worktreeIfRemoved(const std::optional<QString>& branch, bool headOnBranchOrTag, const Integration& integration,
                          qint64 ignoredItems, qint64 ignoredBytes, qint64 keptFiles);
QString gitWorktreeRemoveDeletes();
QString runGitWorktreeAdd();
QString buildOutputDependenciesWorktree();
QString foldersMoveQuarantineRun();
QString mainRepositoryMovedDeleted();
QString wholeFolderEverythingMoves();
QString folderClaudeWorktreesGit();
QString gitNotListFolder();
QString gitListsWorktreesWhose();
QString gitWorktreePruneRemoves();
QString listedWorktreeFolderMoved();
QString listedWorktreeNoBranch();
QString listedWorktreeDiskNot();
QString listedWorktreeDiskUnknown();
QString noUncommittedChangesWorktree();
QString githubMergeCheckNote();

// Worktrees: lock reasons and scan notes
QString worktreeUncommittedLock(qint64 changedTracked, qint64 untracked);
QString worktreeChangedRecently(qint64 days);
QString runningClaudeCodeCodex();
// Separate from runningClaudeCodeCodex, so that a check without an answer is not shown as a
// running agent.
QString couldNotCheckWhetherRunningCoding();
QString trackedFilesMarkedGit();
QString repositorySettingsRunCommandsDuring();
QString containsGitSubmodulesState();
QString gitFileWorktreeCould();
QString gitWorktreeMarkedLocked();
QString gitCouldNotReport();
QString gitReportedFileNames();
QString worktreeNotBranchCommits();
QString commitsNotMainBranch();
QString couldNotCheckWhetherCommits();
QString ignoredFilesContainAnother();
QString gitCouldNotReportStatus();
QString gitCouldNotList();

// Worktrees: pieces of the composed texts
// None for notIntegrated and unknown.
std::optional<QString> worktreeIntegrationNote(const Integration& integration);
// keptFiles comes first here but last in worktreeIfRemoved. All these counts are qint64, so
// arguments copied from one call to the other compile and show wrong numbers.
QString worktreeArtifactsFate(qint64 keptFiles, qint64 buildOutputItems, qint64 buildOutputBytes);

} // namespace sorvaline::Copy
