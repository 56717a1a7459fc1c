#pragma once
// Finding repositories under the home folder, and comparing locations that can be spelt in
// several ways.
#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sorvaline::WorktreeDiscovery {

struct Repositories {
    std::vector<std::filesystem::path> urls; // in discovery order, a repository before those inside it
    bool failed = false;
    bool operator==(const Repositories&) const = default;
};

// Never entered by the search, at any level.
const std::set<std::string, std::less<>>& skippedNames();

// Folders with a ".git" folder, searched down to three levels below `folder` (at depth 0), never
// entering hidden folders, links, "Library" or "node_modules".
Repositories repositories(const std::filesystem::path& folder, int depth = 0);

// ".", ".." and repeated separators removed; no trailing separator.
std::filesystem::path standardized(const std::filesystem::path& url);
QSet<QString> normalizedPath(const std::filesystem::path& url);
// Whether a text equals one of the forms or lies below it; letter case ignored.
bool pathContainsComponent(const QSet<QString>& forms, const QStringList& texts);

} // namespace sorvaline::WorktreeDiscovery
