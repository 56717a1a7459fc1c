#pragma once
// The fixed catalogue of regenerable output shapes, and the check made just before such output is removed.
#include "rules/RegenerablePattern.h"
#include "rules/RegenerableRoots.h"

#include <QSet>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

class RegenerablePaths {
public:
    RegenerablePaths() = delete;

    // Every pattern: base, developer-tool, agent and browser rows, in that order.
    static const std::vector<RegenerablePattern>& all();
    static const std::vector<RegenerablePattern>& baseRows();
    // The Xcode rows, then the package-cache rows, then the editor rows.
    static const std::vector<RegenerablePattern>& developerToolRows();
    static const std::vector<RegenerablePattern>& packageCacheRows();
    static const std::vector<RegenerablePattern>& editorRows();
    static const std::vector<RegenerablePattern>& agentRows();
    static const std::vector<RegenerablePattern>& browserRows();

    // Lowercased names of tool folders in Library/Caches that hold more than a cache.
    static const QSet<QString>& excludedToolCacheNames();

    static std::optional<RegenerablePattern> pattern(const QString& id);

    // Whether the path still has the pattern's shape under the roots, read from the disk now.
    static bool stillMatches(const std::filesystem::path& url, const RegenerablePattern& pattern,
                             const RegenerableRoots& roots);
    // No doubled or trailing separator, no "." and no "..".
    static bool isCleanPath(const std::filesystem::path& url);
    // Components are those below the pattern's root.
    static bool isExcludedCacheFolder(const RegenerablePattern& pattern, const std::vector<std::string>& components);
    // A symbolic link, or an entry that cannot be read, at any step below the root.
    static bool hasLinkAlongPath(const std::filesystem::path& root, const std::vector<std::string>& components);
};

} // namespace sorvaline
