/*
 * Supplies the wording for scan items that are not tied to development work, from browser caches
 * to temporary files, as well as for totals that are only shown. Fixed sentences go straight to
 * detail::text, and names or details fill %@ placeholders in the order of the braces. The limits
 * quoted in the sentences, 1 MB and 3 days, are plain words here and are not read from the scan.
 * The caller therefore has to apply the same limits, and a change to one needs a change in both
 * places.
 */
#include "texts/CopyEverydaySources.h"

#include "texts/CopyAgentSources.h"
#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::appName;
using detail::text;

// Shared by the everyday sources

QString leftoversTitle() { return text(u"Leftovers from an earlier cleanup"_s); }
QString filesEarlierCleanupMoved() { return text(u"Files that an earlier cleanup moved aside but could not finish removing."_s); }
// There is no mention of quarantine or restoring, because this only finishes a removal that was
// begun earlier.
QString removedNowNothingElse() { return text(u"They are removed now. Nothing else changes."_s); }
// The application name is looked up on each call and kept out of the literal, so the catalogue
// text does not depend on it.
QString showsSizeOnlyNote() { return text(u"%@ only shows this size. It does not remove anything here."_s, {appName()}); }

// Browser caches

QString browserCacheTitle(const QString& browser) { return text(u"%@ cache"_s, {browser}); }
// The profile in brackets tells several profiles of one browser apart; browserCacheTitle is the
// form without one.
QString browserProfileCacheTitle(const QString& browser, const QString& profile) { return text(u"%@ cache (%@)"_s, {browser, profile}); }
QString pagesImagesScriptsSaves(const QString& browser) { return text(u"Pages, images and scripts that %@ saves so sites load faster."_s, {browser}); }
QString sitesLoadLittleSlower() { return text(u"Sites load a little slower the first time you open them again. History, bookmarks and passwords stay."_s); }

// Logs

QString logFilesAppMacOS() { return text(u"Log files that an app or macOS writes to your Library/Logs folder."_s); }
QString smallLogsTitle() { return text(u"Small logs"_s); }
// The limit applies to each entry, not to the sum: three logs of 0.5 MB make one item of 1.5 MB,
// and the text still holds.
QString logFoldersFilesUnder() { return text(u"Log folders and files under 1 MB each, combined into one item."_s); }
QString appsMacOSStartNew() { return text(u"Apps and macOS start new log files the next time they need them."_s); }

// App caches

QString temporaryFilesAppKeeps() { return text(u"Temporary files that an app keeps in your Library/Caches folder."_s); }
QString temporaryFilesSandboxedApp() { return text(u"Temporary files that a sandboxed app keeps in its own container."_s); }
QString filesDeveloperToolKeeps() { return text(u"Files that a developer tool keeps in your Library/Caches folder, such as environments, test browsers or models."_s); }
// The exception to the usual cache promise: environments, test browsers or models do not return by
// themselves, so this must not be replaced by a sentence that says they do.
QString toolNotGetFiles() { return text(u"The tool does not get these files back on its own. You install or download them again when you need them."_s); }
QString smallAppCachesTitle() { return text(u"Small app caches"_s); }
QString smallCachesCombinedNote() { return text(u"Cache folders under 1 MB each, combined into one item."_s); }
QString macOSCachesTitle() { return text(u"macOS caches"_s); }
QString macOSManagesClearsSpace() { return text(u"macOS manages these and clears them when space is low."_s); }

// Local snapshots

QString localSnapshotTitlePrefix(const QString& date) { return prefixedTitle(u"Local snapshot "_s, date); }
// The size is unknown, not zero, so the text says that the space is missing from the count.
QString macOSNotReportSize() { return text(u"macOS does not report the size of a local snapshot. The space it frees is not counted here."_s); }
QString snapshotDeletedMacOSAsks() { return text(u"The snapshot is deleted after macOS asks for your administrator password. Time Machine cannot restore files from it afterwards."_s); }
// For a failure that came with an explanation, which is added in brackets. Without one, use
// localSnapshotsCouldNot, since an empty detail would leave "()" behind.
QString localSnapshotsNotListedDetail(const QString& detail) { return text(u"Local snapshots could not be listed. (%@)"_s, {detail}); }
QString localSnapshotsCouldNot() { return text(u"Local snapshots could not be listed."_s); }

// System data summaries

QString applicationSupport() { return text(u"Application Support"_s); }
QString settingsDatabasesDownloadedContent() { return text(u"Settings, databases and downloaded content that apps keep in your Library/Application Support folder."_s); }
QString messagesAttachments() { return text(u"Messages attachments"_s); }
QString photosVideosFilesSent() { return text(u"Photos, videos and files that you sent and received in Messages."_s); }
QString iPhoneIPadBackups() { return text(u"iPhone and iPad backups"_s); }
QString iPhoneIPadBackupsFinder() { return text(u"iPhone and iPad backups that Finder made on this Mac."_s); }
QString mailDownloads() { return text(u"Mail downloads"_s); }
QString attachmentsMailOpenedMessages() { return text(u"Attachments that Mail opened from messages and saved here."_s); }
QString trash() { return text(u"Trash"_s); }
QString itemsMovedTrash() { return text(u"Items that you moved to the Trash."_s); }
QString installersArchivesDownloads() { return text(u"Installers and archives in Downloads"_s); }
QString diskImagesInstallersArchives() { return text(u"Disk images, installers and archives (.dmg, .pkg, .zip) in your Downloads folder."_s); }

// Temporary files

QString temporaryFilesAppsMacOS() { return text(u"Temporary files that apps and macOS leave in your temporary folder."_s); }
QString appsCreateNewTemporary() { return text(u"Apps create new temporary files when they need them."_s); }
QString claudeTempFilesTitle(const QString& project) { return text(u"Claude Code temporary files (%@)"_s, {project}); }
QString temporaryFilesClaudeCode() { return text(u"Temporary files that Claude Code keeps for one project, such as command output."_s); }
QString claudeCodeCreatesNew() { return text(u"Claude Code creates new ones when it needs them. Your projects and session history are not touched."_s); }
// The title says "in use", but the group also takes in files that could not be checked, as
// temporaryFilesChangedLast explains. Doubtful files are counted as used.
QString temporaryFilesInUseTitle() { return text(u"Temporary files in use"_s); }
QString temporaryFilesChangedLast() { return text(u"Temporary files that changed in the last 3 days or could not be checked, so apps may still be using them."_s); }
QString usedInLast3Days() { return text(u"Used in the last 3 days"_s); }

} // namespace sorvaline::Copy
