/*
 * Decides, against the disk as it is at the call, whether a path still fits a pattern.
 * stillMatches first looks for places of a home pattern, by its id or by a counterpart folder; if
 * there are some, matchesPlace tries them and the plain shape is not used. Otherwise the path must
 * be the pattern's root followed by exactly the pattern's components. Both ways end with a walk
 * for links below the root, and one failed test is enough to refuse the path or the place.
 */
#include "rules/RegenerablePaths.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "files/RemovalLeftovers.h"
#include "rules/ClaimedCacheFolders.h"

#include <QStringList>

#include <algorithm>

#include <sys/stat.h>
#include <utility>

namespace sorvaline {

namespace {

// Tests each prefix below the root: for /r with components a and b, first /r/a and then /r/a/b.
// The root itself is not tested, so callers check it with directoryOwner beforehand.
bool hasLinkAlongPath(const std::filesystem::path& root, const std::vector<std::string>& components)
{
    std::filesystem::path current = root;
    for (const auto& component : components) {
        current /= component;
        const auto status = statusOf(current, FollowLinks::no);
        if (!status) {
            if (status.error().isMissing())
                continue; // nothing there (yet): nothing to follow
            // A component whose status cannot be read might be a link, so this failure counts as
            // one.
            return true;
        }
        if (S_ISLNK(status->stat.st_mode))
            return true;
    }
    return false;
}

using Root = RegenerablePattern::Root;

// The path as a file URL's path reads: a folder URL's one trailing separator is not part of it.
std::string urlPathText(const std::filesystem::path& url)
{
    std::string text = url.native();
    // One separator goes and no more: "/a/b/" becomes "/a/b", but "/a/b//" keeps one, which
    // isCleanPath then refuses. The length test keeps "/" whole.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Resolves "." and ".." by text alone, without following links: "/a/x/../b/" becomes "/a/b".
std::filesystem::path standardized(const std::filesystem::path& path)
{
    return std::filesystem::path(urlPathText(path.lexically_normal()));
}

// Empty pieces stay in the result so that isCleanPath can see a doubled separator: "/a//b" gives
// "", "a", "", "b". Empty text gives one empty piece.
std::vector<std::string> splitKeepingEmpty(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        pieces.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return pieces;
        start = slash + 1;
    }
}

// A temporary root that was not found or not trusted is unset, and stillMatches then refuses the
// path.
std::optional<std::filesystem::path> rootOf(RegenerablePattern::Root root, const RegenerableRoots& roots)
{
    switch (root) {
    case Root::home: return roots.home;
    case Root::userTemp: return roots.userTemp;
    case Root::claudeTemp: return roots.claudeTemp;
    }
    return std::nullopt;
}

} // namespace

// Lookups compare exact text, so callers lowercase the name first.
const QSet<QString>& RegenerablePaths::excludedToolCacheNames()
{
    static const QSet<QString> names = {
        QStringLiteral("pypoetry"), QStringLiteral("ms-playwright"), QStringLiteral("cypress"), QStringLiteral("llama.cpp")};
    return names;
}

bool RegenerablePaths::isCleanPath(const std::filesystem::path& url)
{
    const auto pieces = splitKeepingEmpty(urlPathText(url));
    // Piece 0 is the empty text before an absolute path's leading separator, so the check starts
    // at 1. For "/" piece 1 is empty as well, which refuses the bare root.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty() || pieces[i] == "." || pieces[i] == "..")
            return false;
    }
    return true;
}

bool RegenerablePaths::isExcludedCacheFolder(const RegenerablePattern& pattern, const std::vector<std::string>& components)
{
    // Index 2 is the third component below the root, such as "Foo" in "Library/Caches/Foo". With
    // fewer components the name is empty.
    const QString name = components.size() >= 3 ? QString::fromUtf8(components[2]).toLower() : QString();
    const bool thirdParty = pattern.id == QLatin1String("appCaches.thirdParty");
    if (thirdParty && (excludedToolCacheNames().contains(name) || claimedCacheFolderNameSet().contains(name)))
        return true;
    // The Apple name test is for the two app cache patterns; tool names and claimed names count
    // for the third-party one alone.
    if (!thirdParty && pattern.id != QLatin1String("appCaches.container"))
        return false;
    return isAppleCacheFolderName(name);
}

namespace {

// The path against one place of a keyed home pattern: the same shape below the place's anchor, no link
// below it, an anchor other than the home trusted, and no folder another source claims.
bool matchesPlace(const std::vector<std::string>& urlComponents, const std::filesystem::path& url,
                  const ToolPlace& place, const RegenerablePattern& pattern, const RegenerableRoots& roots)
{
    if (!isTrustedAnchor(place.anchor, roots.home))
        return false;
    const std::filesystem::path standardRoot = standardized(place.anchor);
    // hasLinkAlongPath starts below the anchor, so a link at the anchor itself has to be refused
    // here.
    if (RegenerableRoots::directoryOwner(standardRoot).kind == DirectoryOwner::Kind::symbolicLink)
        return false;
    const auto rootComponents = canonicalPathComponents(place.anchor);
    const std::vector<PlaceStep> placeComponents = place.steps();
    // Equal counts keep the comparisons below in range: an anchor of 3 components with 2 steps
    // accepts only a path of 5.
    if (urlComponents.size() != rootComponents.size() + placeComponents.size())
        return false;
    // Never the anchor itself: a place names a folder below it.
    if (placeComponents.empty() && trimmedPath(place.anchor) == trimmedPath(roots.home))
        return false;
    if (!std::equal(rootComponents.begin(), rootComponents.end(), urlComponents.begin()))
        return false;
    const std::vector<std::string> below(urlComponents.begin() + std::ptrdiff_t(rootComponents.size()),
                                         urlComponents.end());
    // The logs source offers again what an interrupted removal left beside a place's folder or file.
    const bool leftoverBeside = pattern.id == QLatin1String("logs.user") && !below.empty()
        && isRemovalLeftoverName(below.back());
    for (std::size_t i = 0; i < below.size(); ++i) {
        // Only the last name is excused: with two steps, the leftover must still lie in a folder
        // that matches the first.
        const bool leftoverHere = leftoverBeside && i + 1 == below.size();
        if (!leftoverHere && !placeComponents[i].matches(below[i]))
            return false;
    }
    // What a setting names is removed only as the scan would offer it now.
    if (!leftoverBeside && !holdsOnlyItsToolsData(place, url, roots.home))
        return false;
    if (pattern.id.startsWith(QLatin1String("appCaches."))) {
        // The last component is the name here, since places differ in depth; isExcludedCacheFolder
        // uses a fixed index instead.
        const QString name = QString::fromStdString(url.filename().native()).toLower();
        const bool container = pattern.id == QLatin1String("appCaches.container");
        if (!container && RegenerablePaths::excludedToolCacheNames().contains(name))
            return false;
        // Claimed folders also refuse container caches, which the tool names above do not.
        const auto claimed = claimedFolders(roots.toolPlaces, roots.folderCounterparts, roots.home,
                                            QStringLiteral("appCaches."));
        if (std::any_of(claimed.begin(), claimed.end(), [&](const auto& folder) { return pathsOverlap(url, folder); }))
            return false;
    }
    return !hasLinkAlongPath(standardRoot, below);
}

} // namespace

bool RegenerablePaths::stillMatches(const std::filesystem::path& url, const RegenerablePattern& pattern,
                                    const RegenerableRoots& roots)
{
    if (pattern.root == Root::home) {
        // A keyed pattern matches one of its places, a pattern this platform keeps elsewhere its counterpart.
        std::optional<std::vector<ToolPlace>> places;
        // An entry under the pattern's id wins over a counterpart of its relative path. An entry
        // with an empty list still counts as found, so it matches nothing.
        if (const auto keyed = roots.toolPlaces.find(pattern.id); keyed != roots.toolPlaces.end())
            places = keyed->second;
        else if (auto counterpart = counterpartPlace(roots.folderCounterparts, pattern.relativePath))
            places = std::vector{std::move(*counterpart)};
        if (places) {
            if (!isCleanPath(url))
                return false;
            const auto urlComponents = canonicalPathComponents(url);
            return std::any_of(places->begin(), places->end(), [&](const ToolPlace& place) {
                return matchesPlace(urlComponents, url, place, pattern, roots);
            });
        }
    }
    // Reached by the temporary patterns and by home patterns that have no place of their own.
    const auto root = rootOf(pattern.root, roots);
    // An empty relative path names nothing below the root, so it is refused.
    if (!root || pattern.relativePath.isEmpty())
        return false;
    if (!isCleanPath(url))
        return false;

    const std::filesystem::path standardRoot = standardized(*root);
    if (RegenerableRoots::directoryOwner(standardRoot).kind == DirectoryOwner::Kind::symbolicLink)
        return false;
    const auto rootComponents = canonicalPathComponents(*root);
    const auto urlComponents = canonicalPathComponents(url);
    const auto patternComponents = splitKeepingEmpty(pattern.relativePath.toStdString());
    if (urlComponents.size() != rootComponents.size() + patternComponents.size())
        return false;
    for (std::size_t i = 0; i < rootComponents.size(); ++i) {
        if (urlComponents[i] != rootComponents[i])
            return false;
    }
    const std::vector<std::string> below(urlComponents.begin() + std::ptrdiff_t(rootComponents.size()), urlComponents.end());
    for (std::size_t i = 0; i < below.size(); ++i) {
        // A "*" accepts any single name, here also one that starts with "."; other components must
        // be equal, case included.
        if (patternComponents[i] != "*" && patternComponents[i] != below[i])
            return false;
    }
    if (isExcludedCacheFolder(pattern, below))
        return false;
    // The text can fit while a folder on the way has since become a link, so the disk is asked
    // last.
    return !hasLinkAlongPath(standardRoot, below);
}

} // namespace sorvaline
