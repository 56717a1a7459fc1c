#include "rules/RegenerablePaths.h"

#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "rules/ClaimedCacheFolders.h"

#include <QStringList>

#include <sys/stat.h>
#include <utility>

namespace sorvaline {

namespace {

bool hasLinkAlongPath(const std::filesystem::path& root, const std::vector<std::string>& components)
{
    std::filesystem::path current = root;
    for (const auto& component : components) {
        current /= component;
        const auto status = statusOf(current, FollowLinks::no);
        if (!status) {
            if (status.error().isMissing())
                continue; // nothing there (yet): nothing to follow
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
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::filesystem::path standardized(const std::filesystem::path& path)
{
    return std::filesystem::path(urlPathText(path.lexically_normal()));
}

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

const QSet<QString>& RegenerablePaths::excludedToolCacheNames()
{
    static const QSet<QString> names = {
        QStringLiteral("pypoetry"), QStringLiteral("ms-playwright"), QStringLiteral("cypress"), QStringLiteral("llama.cpp")};
    return names;
}

bool RegenerablePaths::isCleanPath(const std::filesystem::path& url)
{
    const auto pieces = splitKeepingEmpty(urlPathText(url));
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty() || pieces[i] == "." || pieces[i] == "..")
            return false;
    }
    return true;
}

bool RegenerablePaths::isExcludedCacheFolder(const RegenerablePattern& pattern, const std::vector<std::string>& components)
{
    const QString name = components.size() >= 3 ? QString::fromUtf8(components[2]).toLower() : QString();
    const bool thirdParty = pattern.id == QLatin1String("appCaches.thirdParty");
    if (thirdParty && (excludedToolCacheNames().contains(name) || claimedCacheFolderNameSet().contains(name)))
        return true;
    if (!thirdParty && pattern.id != QLatin1String("appCaches.container"))
        return false;
    return isAppleCacheFolderName(name);
}

bool RegenerablePaths::stillMatches(const std::filesystem::path& url, const RegenerablePattern& pattern,
                                    const RegenerableRoots& roots)
{
    const auto root = rootOf(pattern.root, roots);
    if (!root)
        return false;
    if (!isCleanPath(url))
        return false;

    const std::filesystem::path standardRoot = standardized(*root);
    if (RegenerableRoots::directoryOwner(standardRoot).kind == DirectoryOwner::Kind::symbolicLink)
        return false;
    const auto rootComponents = canonicalPathComponents(*root);
    const auto urlComponents = canonicalPathComponents(url);
    const QString relativePath = pattern.root == Root::home
        ? homeRelativePath(roots.homeFolderCounterparts, pattern.relativePath)
        : pattern.relativePath;
    const auto patternComponents = splitKeepingEmpty(relativePath.toStdString());
    if (urlComponents.size() != rootComponents.size() + patternComponents.size())
        return false;
    for (std::size_t i = 0; i < rootComponents.size(); ++i) {
        if (urlComponents[i] != rootComponents[i])
            return false;
    }
    const std::vector<std::string> below(urlComponents.begin() + std::ptrdiff_t(rootComponents.size()), urlComponents.end());
    for (std::size_t i = 0; i < below.size(); ++i) {
        if (patternComponents[i] != "*" && patternComponents[i] != below[i])
            return false;
    }
    if (isExcludedCacheFolder(pattern, below))
        return false;
    return !hasLinkAlongPath(standardRoot, below);
}

} // namespace sorvaline
