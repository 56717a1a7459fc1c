#pragma once
// Folders in Library/Caches and Library/Logs that a dedicated source owns, derived from the regenerable
// patterns, and the names of Apple's own cache folders.
#include "system/PlatformLayout.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace sorvaline {

// Home-relative, sorted, without repeats.
const QStringList& claimedCacheFolderPaths();
// Lowercased first component below Library/Caches of each claimed path.
const QSet<QString>& claimedCacheFolderNameSet();
// Lowercased names of Apple cache folders that lack the "com.apple." prefix.
const QSet<QString>& appleCacheNames();

// Literal part (before any "*") of each home pattern under the folder prefix whose id lacks the id prefix;
// in table order, repeats kept.
QStringList claimedFolderNames(const QString& folderPrefix, const QString& idPrefix);
// The same paths without repeats, sorted, below `base`.
std::vector<std::filesystem::path> claimedFolderURLs(const std::filesystem::path& base, const QString& folderPrefix,
                                                     const QString& idPrefix);
std::vector<std::filesystem::path> claimedCacheFolderURLs(const std::filesystem::path& base);

bool isAppleCacheFolderName(const QString& name);

// The folders the places of every catalogued pattern, every keyed place and the fixed claims name on this
// platform, up to their first "*", except those whose id has `idPrefix`; sorted, without repeats.
std::vector<std::filesystem::path> claimedFolders(const ToolPlaceTable& places,
                                                  const std::vector<FolderCounterpart>& counterparts,
                                                  const std::filesystem::path& home, const QString& idPrefix);

} // namespace sorvaline
