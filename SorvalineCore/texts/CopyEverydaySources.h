#pragma once
// Catalogue texts of the everyday scan sources: browser caches, logs, app caches, local
// snapshots, system data summaries and temporary files. The notes that all sources share are in
// CopyActions.h and CopyAgentSources.h, included here.
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <QString>

namespace sorvaline::Copy {

// Shared by the everyday sources
QString leftoversTitle();
QString filesEarlierCleanupMoved();
QString removedNowNothingElse();
QString showsSizeOnlyNote();

// Browser caches
QString browserCacheTitle(const QString& browser);
QString browserProfileCacheTitle(const QString& browser, const QString& profile);
QString pagesImagesScriptsSaves(const QString& browser);
QString sitesLoadLittleSlower();

// Logs
QString logFilesAppMacOS();
QString smallLogsTitle();
QString logFoldersFilesUnder();
QString appsMacOSStartNew();

// App caches
QString temporaryFilesAppKeeps();
QString temporaryFilesSandboxedApp();
QString filesDeveloperToolKeeps();
QString toolNotGetFiles();
QString smallAppCachesTitle();
QString smallCachesCombinedNote();
QString macOSCachesTitle();
QString macOSManagesClearsSpace();

// Local snapshots
QString localSnapshotTitlePrefix(const QString& date);
QString macOSNotReportSize();
QString snapshotDeletedMacOSAsks();
QString localSnapshotsNotListedDetail(const QString& detail);
QString localSnapshotsCouldNot();

// System data summaries
QString applicationSupport();
QString settingsDatabasesDownloadedContent();
QString messagesAttachments();
QString photosVideosFilesSent();
QString iPhoneIPadBackups();
QString iPhoneIPadBackupsFinder();
QString mailDownloads();
QString attachmentsMailOpenedMessages();
QString trash();
QString itemsMovedTrash();
QString installersArchivesDownloads();
QString diskImagesInstallersArchives();

// Temporary files
QString temporaryFilesAppsMacOS();
QString appsCreateNewTemporary();
QString claudeTempFilesTitle(const QString& project);
QString temporaryFilesClaudeCode();
QString claudeCodeCreatesNew();
QString temporaryFilesInUseTitle();
QString temporaryFilesChangedLast();
QString usedInLast3Days();

} // namespace sorvaline::Copy
