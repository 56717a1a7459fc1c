#include "rules/RegenerablePaths.h"

#include "rules/ClaimedCacheFolders.h"

#include <QStringList>

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace sorvaline {

namespace {

using Root = RegenerablePattern::Root;
using B = Bucket;
constexpr std::optional<int> none = std::nullopt;

// Rows below the home folder that remove one whole folder (or, for a trailing "*", each match).
struct HomeRow {
    const char* id;
    const char* relativePath;
};

std::vector<RegenerablePattern> homeRows(std::initializer_list<HomeRow> rows, Bucket bucket)
{
    std::vector<RegenerablePattern> out;
    for (const auto& row : rows)
        out.push_back({QString::fromLatin1(row.id), Root::home, QString::fromUtf8(row.relativePath), bucket, none, false});
    return out;
}

std::vector<RegenerablePattern> makeBaseRows()
{
    return {
        // id                               root              relativePath                                    bucket    minimumAgeDays  removesContentsOnly
        {"appCaches.thirdParty", Root::home,       "Library/Caches/*",                          B::safe, none, false},
        {"appCaches.container",  Root::home,       "Library/Containers/*/Data/Library/Caches",  B::safe, none, true},
        {"logs.user",            Root::home,       "Library/Logs/*",                            B::safe, none, false},
        {"tempFiles.user",       Root::userTemp,   "*",                                         B::safe, 3,    false},
        {"tempFiles.claude",     Root::claudeTemp, "*",                                         B::safe, 3,    false},
    };
}

std::vector<RegenerablePattern> makeXcodeRows()
{
    return homeRows({
        {"xcode.moduleCache",   "Library/Developer/Xcode/DerivedData/ModuleCache.noindex"},
        {"xcode.sdkStatCaches", "Library/Developer/Xcode/DerivedData/SDKStatCaches.noindex"},
        {"xcode.previews",      "Library/Developer/Xcode/UserData/Previews"},
    }, B::comesBack);
}

std::vector<RegenerablePattern> makePackageCacheRows()
{
    // (suffix, relative path); the id is "packageCaches." + suffix.
    static const std::pair<const char*, const char*> caches[] = {
        {"npm",              ".npm/_cacache"},
        {"pnpm",             "Library/pnpm/store"},
        {"yarn",             "Library/Caches/Yarn"},
        {"pip",              "Library/Caches/pip"},
        {"homebrew",         "Library/Caches/Homebrew"},
        {"cocoapods",        "Library/Caches/CocoaPods"},
        {"swiftpm",          "Library/Caches/org.swift.swiftpm"},
        {"gradle",           ".gradle/caches"},
        {"cargo",            ".cargo/registry"},
        {"bun",              ".bun/install/cache"},
        {"uv",               ".cache/uv"},
        {"conda.miniconda3", "miniconda3/pkgs"},
        {"conda.anaconda3",  "anaconda3/pkgs"},
        {"conda.miniforge3", "miniforge3/pkgs"},
        {"conda.dot-conda",  ".conda/pkgs"},
        {"gobuild",          "Library/Caches/go-build"},
    };
    std::vector<RegenerablePattern> out;
    for (const auto& [suffix, path] : caches)
        out.push_back({QStringLiteral("packageCaches.") + QLatin1String(suffix), Root::home, QString::fromUtf8(path),
                       B::comesBack, none, false});
    return out;
}

std::vector<RegenerablePattern> makeEditorRows()
{
    // Key → folder under "Library/Application Support/"; std::map keeps the keys in ascending order.
    static const std::map<QString, QString> variants = {
        {QStringLiteral("vscode"),         QStringLiteral("Code")},
        {QStringLiteral("vscodeInsiders"), QStringLiteral("Code - Insiders")},
    };
    // (suffix, cache folder)
    static const std::pair<const char*, const char*> cacheFolders[] = {
        {"cache",                "Cache"},
        {"cachedData",           "CachedData"},
        {"cachedExtensionVSIXs", "CachedExtensionVSIXs"},
        {"codeCache",            "Code Cache"},
        {"gpuCache",             "GPUCache"},
    };
    std::vector<RegenerablePattern> out;
    for (const auto& [key, folder] : variants) {
        const QString base = QStringLiteral("Library/Application Support/") + folder + QLatin1Char('/');
        for (const auto& [suffix, cacheFolder] : cacheFolders)
            out.push_back({QStringLiteral("editors.") + key + QLatin1Char('.') + QLatin1String(suffix), Root::home,
                           base + QLatin1String(cacheFolder), B::comesBack, none, false});
        out.push_back({QStringLiteral("editors.") + key + QStringLiteral(".logs"), Root::home,
                       base + QStringLiteral("logs"), B::safe, none, false});
    }
    const auto fixed = homeRows({
        {"editors.jetbrains.logs",     "Library/Logs/JetBrains/*"},
        {"editors.androidStudio.logs", "Library/Logs/Google/*"},
    }, B::safe);
    out.insert(out.end(), fixed.begin(), fixed.end());
    return out;
}

std::vector<RegenerablePattern> makeAgentRows()
{
    return homeRows({
        {"claudeDesktop.cache",             "Library/Application Support/Claude/Cache"},
        {"claudeDesktop.codeCache",         "Library/Application Support/Claude/Code Cache"},
        {"claudeDesktop.gpuCache",          "Library/Application Support/Claude/GPUCache"},
        {"claudeDesktop.graphiteDawnCache", "Library/Application Support/Claude/GraphiteDawnCache"},
        {"cursor.cache",                    "Library/Application Support/Cursor/Cache"},
        {"cursor.cachedData",               "Library/Application Support/Cursor/CachedData"},
        {"cursor.codeCache",                "Library/Application Support/Cursor/Code Cache"},
        {"cursor.gpuCache",                 "Library/Application Support/Cursor/GPUCache"},
        {"cursor.appCaches",                "Library/Caches/com.todesktop.230313mzl4w4u92"},
        {"codex.cache",                     ".codex/cache"},
    }, B::safe);
}

std::vector<RegenerablePattern> makeBrowserRows()
{
    return homeRows({
        {"browserCaches.safari",  "Library/Caches/com.apple.Safari"},
        {"browserCaches.chrome",  "Library/Caches/Google/Chrome"},
        {"browserCaches.edge",    "Library/Caches/Microsoft Edge"},
        {"browserCaches.brave",   "Library/Caches/BraveSoftware/Brave-Browser"},
        {"browserCaches.firefox", "Library/Caches/Firefox/Profiles/*"},
        {"browserCaches.arc",     "Library/Caches/company.thebrowser.Browser"},
        {"browserCaches.opera",   "Library/Caches/com.operasoftware.Opera"},
    }, B::comesBack);
}

void append(std::vector<RegenerablePattern>& to, const std::vector<RegenerablePattern>& rows)
{
    to.insert(to.end(), rows.begin(), rows.end());
}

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

const std::vector<RegenerablePattern>& RegenerablePaths::baseRows()
{
    static const auto rows = makeBaseRows();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::packageCacheRows()
{
    static const auto rows = makePackageCacheRows();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::editorRows()
{
    static const auto rows = makeEditorRows();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::developerToolRows()
{
    static const auto rows = [] {
        auto out = makeXcodeRows();
        append(out, packageCacheRows());
        append(out, editorRows());
        return out;
    }();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::agentRows()
{
    static const auto rows = makeAgentRows();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::browserRows()
{
    static const auto rows = makeBrowserRows();
    return rows;
}

const std::vector<RegenerablePattern>& RegenerablePaths::all()
{
    static const auto rows = [] {
        auto out = baseRows();
        append(out, developerToolRows());
        append(out, agentRows());
        append(out, browserRows());
        return out;
    }();
    return rows;
}

const QSet<QString>& RegenerablePaths::excludedToolCacheNames()
{
    static const QSet<QString> names = {
        QStringLiteral("pypoetry"), QStringLiteral("ms-playwright"), QStringLiteral("cypress"), QStringLiteral("llama.cpp")};
    return names;
}

std::optional<RegenerablePattern> RegenerablePaths::pattern(const QString& id)
{
    for (const auto& p : all()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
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

bool RegenerablePaths::hasLinkAlongPath(const std::filesystem::path& root, const std::vector<std::string>& components)
{
    std::filesystem::path current = root;
    for (const auto& component : components) {
        current /= component;
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue; // nothing there (yet): nothing to follow
            return true;
        }
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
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
    const auto patternComponents = splitKeepingEmpty(pattern.relativePath.toStdString());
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
