/*
 * Works out which folders belong to dedicated sources, so that code handling general cache and log
 * folders can tell them apart. There are two routes: one cuts the catalogue's home patterns down
 * to their literal text, the other resolves patterns and keyed places through the platform's place
 * table. Both add the fixed claims where caches are concerned and end sorted without repeats. The
 * shared lists are built on first use and then returned by reference, so they do not follow later
 * changes.
 */
#include "rules/ClaimedCacheFolders.h"

#include "rules/RegenerablePaths.h"

#include <algorithm>

namespace sorvaline {

namespace {

constexpr QLatin1String cachesPrefix("Library/Caches/");

// Claimed although no pattern names them alone: their tools keep caches in several subfolders.
const QStringList& fixedClaimedCacheFolders()
{
    static const QStringList paths = {QStringLiteral("Library/Caches/JetBrains"), QStringLiteral("Library/Caches/Google")};
    return paths;
}

QStringList sortedWithoutRepeats(QStringList paths)
{
    // std::unique removes only neighbouring equals, so the sort has to come first.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<std::filesystem::path> below(const std::filesystem::path& base, const QStringList& relativePaths)
{
    std::vector<std::filesystem::path> out;
    out.reserve(std::size_t(relativePaths.size()));
    for (const QString& rel : relativePaths)
        out.push_back(base / rel.toStdString());
    return out;
}

} // namespace

// Filters by the text of the pattern before cutting it, so the prefix must match the path as
// catalogued, including case and the closing slash.
QStringList claimedFolderNames(const QString& folderPrefix, const QString& idPrefix)
{
    QStringList out;
    for (const auto& pattern : RegenerableCatalog::all()) {
        if (pattern.root != RegenerablePattern::Root::home || !pattern.relativePath.startsWith(folderPrefix)
            || pattern.id.startsWith(idPrefix))
            continue;
        QStringList literal;
        for (const QString& component : pattern.relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (component == QLatin1String("*"))
                break;
            literal.append(component);
        }
        out.append(literal.join(QLatin1Char('/')));
    }
    return out;
}

std::vector<std::filesystem::path> claimedFolderURLs(const std::filesystem::path& base, const QString& folderPrefix,
                                                     const QString& idPrefix)
{
    return below(base, sortedWithoutRepeats(claimedFolderNames(folderPrefix, idPrefix)));
}

const QStringList& claimedCacheFolderPaths()
{
    // Patterns whose id starts with "appCaches." are left out, so that group's own entries do not
    // count as claimed by another source. The fixed folders join before sorting, which also merges
    // one that a pattern already names.
    static const QStringList paths =
        sortedWithoutRepeats(claimedFolderNames(QString(cachesPrefix), QStringLiteral("appCaches.")) + fixedClaimedCacheFolders());
    return paths;
}

const QSet<QString>& claimedCacheFolderNameSet()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const QString& path : claimedCacheFolderPaths()) {
            // "Library/Caches/JetBrains" loses its 15-character prefix and yields "jetbrains". A
            // pattern with "*" directly below Library/Caches is cut to "Library/Caches", leaves no
            // pieces here and adds no name. Lookups must lowercase their side as well.
            const QStringList pieces = path.mid(cachesPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!pieces.isEmpty())
                out.insert(pieces.first().toLower());
        }
        return out;
    }();
    return names;
}

std::vector<std::filesystem::path> claimedCacheFolderURLs(const std::filesystem::path& base)
{
    return below(base, claimedCacheFolderPaths());
}

std::vector<std::filesystem::path> claimedFolders(const ToolPlaceTable& places,
                                                  const std::vector<FolderCounterpart>& counterparts,
                                                  const std::filesystem::path& home, const QString& idPrefix)
{
    std::vector<std::filesystem::path> out;
    // Collects the places of one catalogued path, which can be several on a platform. The filter
    // looks at the key, so the fixed claims, passed with an empty key, are not caught by a
    // non-empty id prefix.
    auto add = [&](const QString& key, const QString& catalogued) {
        if (key.startsWith(idPrefix))
            return;
        for (const ToolPlace& place : ToolPlaces::placesOf(places, counterparts, key, catalogued, home))
            out.push_back(ToolPlaces::literalFolder(place));
    };
    for (const auto& pattern : RegenerableCatalog::all())
        if (pattern.root == RegenerablePattern::Root::home)
            add(pattern.id, pattern.relativePath);
    for (const QString& path : fixedClaimedCacheFolders())
        add(QString(), path);
    // System Data's whole configuration and data folders hold the places of many tools: that show-only
    // row claims none of them.
    for (const auto& [key, keyed] : places)
        for (const ToolPlace& place : keyed)
            if (!key.startsWith(idPrefix) && key != u"systemData.appSupport")
                out.push_back(ToolPlaces::literalFolder(place));
    // The catalogue, the fixed claims and the keyed places can name the same folder, so repeats
    // are expected here.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

const QSet<QString>& appleCacheNames()
{
    // Entries must be lowercase, because the lookup lowercases the folder name first.
    static const QSet<QString> names = {
        QStringLiteral("cloudkit"), QStringLiteral("geoservices"), QStringLiteral("familycircle"), QStringLiteral("familycircled")};
    return names;
}

bool isAppleCacheFolderName(const QString& name)
{
    const QString lower = name.toLower();
    // The dot closing the prefix matters: "com.apple.Safari" matches and "com.applesauce" does
    // not. "CloudKit" matches through the name set.
    return lower.startsWith(QLatin1String("com.apple.")) || appleCacheNames().contains(lower);
}

} // namespace sorvaline
