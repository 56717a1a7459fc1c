#pragma once
// The checks made just before regenerable output is removed (the catalogue of shapes is RegenerableCatalog).
#include "model/RegenerableCatalog.h"
#include "rules/RegenerableRoots.h"

#include <QSet>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

namespace RegenerablePaths {

// Lowercased names of tool folders in Library/Caches that hold more than a cache.
const QSet<QString>& excludedToolCacheNames();

// Whether the path still has the pattern's shape under the roots, read from the disk now.
bool stillMatches(const std::filesystem::path& url, const RegenerablePattern& pattern,
                  const RegenerableRoots& roots);
// No doubled or trailing separator, no "." and no "..".
bool isCleanPath(const std::filesystem::path& url);
// Components are those below the pattern's root.
bool isExcludedCacheFolder(const RegenerablePattern& pattern, const std::vector<std::string>& components);

} // namespace RegenerablePaths

} // namespace sorvaline
