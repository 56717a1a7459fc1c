/*
 * Builds the catalog of folder patterns whose contents can be regenerated, each with an id, a
 * root, a path below it, a bucket, an optional minimum age and a contents-only flag. The make
 * functions write the rows, group by group; each public accessor builds its group on first call
 * and keeps it for the life of the program. developerToolRows joins three groups, all joins every
 * group in a fixed order, and pattern searches that list by id.
 */
#include "model/RegenerableCatalog.h"

#include <map>
#include <utility>

namespace sorvaline::RegenerableCatalog {

namespace {

using Root = RegenerablePattern::Root;
using B = Bucket;
// Stands in the minimumAgeDays column for a row without an age limit.
constexpr std::optional<int> none = std::nullopt;

// Rows below the home folder that remove one whole folder (or, for a trailing "*", each match).
struct HomeRow {
    const char* id;
    const char* relativePath;
};

// Fills in what these rows share: the home root, one bucket, no minimum age and removal of the
// folder itself. A row that differs in any of these must be written out in full, as in
// makeBaseRows.
std::vector<RegenerablePattern> homeRows(std::initializer_list<HomeRow> rows, Bucket bucket)
{
    std::vector<RegenerablePattern> out;
    for (const auto& row : rows)
        out.push_back({QString::fromLatin1(row.id), Root::home, QString::fromUtf8(row.relativePath), bucket, none, false});
    return out;
}

std::vector<RegenerablePattern> makeBaseRows()
{
    // The fields are positional, so their order must match RegenerablePattern. The container row
    // removes contents only, leaving each Caches folder in place; the two temporary rows have
    // their own roots and the only minimum age, 3 days.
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
    // The pair "npm", ".npm/_cacache" gives the id "packageCaches.npm". A suffix may hold a point
    // itself, as in "packageCaches.conda.miniconda3", so the id cannot be split into exactly two
    // parts.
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
    // Each variant gets five cache rows and one log row. For "vscode" and "cache" the id is
    // "editors.vscode.cache" and the path "Library/Application Support/Code/Cache". With two
    // variants and the two fixed rows below, the group has 2 * 6 + 2 = 14 rows.
    for (const auto& [key, folder] : variants) {
        const QString base = QStringLiteral("Library/Application Support/") + folder + QLatin1Char('/');
        for (const auto& [suffix, cacheFolder] : cacheFolders)
            out.push_back({QStringLiteral("editors.") + key + QLatin1Char('.') + QLatin1String(suffix), Root::home,
                           base + QLatin1String(cacheFolder), B::comesBack, none, false});
        // Logs go to the safe bucket, unlike the caches of the same editor, so this row stays
        // outside the inner loop.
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
    // homeRows gives all rows one bucket, so an agent folder that belongs in another bucket needs
    // a separate call.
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
    // The Firefox row ends in "*" and so matches each profile's folder; the other rows with a path
    // name a single folder.
    return homeRows({
        {"browserCaches.safari",  "Library/Caches/com.apple.Safari"},
        {"browserCaches.chrome",  "Library/Caches/Google/Chrome"},
        {"browserCaches.edge",    "Library/Caches/Microsoft Edge"},
        {"browserCaches.brave",   "Library/Caches/BraveSoftware/Brave-Browser"},
        {"browserCaches.firefox", "Library/Caches/Firefox/Profiles/*"},
        {"browserCaches.arc",     "Library/Caches/company.thebrowser.Browser"},
        {"browserCaches.opera",   "Library/Caches/com.operasoftware.Opera"},
        // No place on macOS; the layout's tool places say where they are elsewhere.
        {"browserCaches.chromium", ""},
        {"browserCaches.vivaldi",  ""},
    }, B::comesBack);
}

std::vector<RegenerablePattern> makeSettingRows()
{
    // The row has no path of its own but keeps its id, so pattern can still find its bucket and
    // flags. Joined to the home folder, an empty path would name the home folder itself, so a user
    // of these rows must take it as no place.
    return homeRows({{"packageCaches.conda.pkgsDirs", ""}}, B::comesBack);
}

void append(std::vector<RegenerablePattern>& to, const std::vector<RegenerablePattern>& rows)
{
    // The two vectors must be different objects: inserting a vector's own range into itself is
    // undefined.
    to.insert(to.end(), rows.begin(), rows.end());
}

} // namespace

const std::vector<RegenerablePattern>& baseRows()
{
    // Built once, on the first call, even when threads race for it. The returned reference stays
    // valid until the program's static objects are destroyed. The other accessors work the same
    // way.
    static const auto rows = makeBaseRows();
    return rows;
}

const std::vector<RegenerablePattern>& packageCacheRows()
{
    static const auto rows = makePackageCacheRows();
    return rows;
}

const std::vector<RegenerablePattern>& editorRows()
{
    static const auto rows = makeEditorRows();
    return rows;
}

const std::vector<RegenerablePattern>& developerToolRows()
{
    // The lambda runs once to initialize the static. The Xcode rows come first and have no
    // accessor of their own, so this list and all are the ways to reach them.
    static const auto rows = [] {
        auto out = makeXcodeRows();
        append(out, packageCacheRows());
        append(out, editorRows());
        return out;
    }();
    return rows;
}

const std::vector<RegenerablePattern>& agentRows()
{
    static const auto rows = makeAgentRows();
    return rows;
}

const std::vector<RegenerablePattern>& browserRows()
{
    static const auto rows = makeBrowserRows();
    return rows;
}

const std::vector<RegenerablePattern>& settingRows()
{
    static const auto rows = makeSettingRows();
    return rows;
}

const std::vector<RegenerablePattern>& all()
{
    // baseRows is copied here, so appending leaves its own table unchanged. None of the group
    // accessors may call all, since entering this initialization again from within itself is
    // undefined.
    static const auto rows = [] {
        auto out = baseRows();
        append(out, developerToolRows());
        append(out, agentRows());
        append(out, browserRows());
        append(out, settingRows());
        return out;
    }();
    return rows;
}

std::optional<RegenerablePattern> pattern(const QString& id)
{
    // A linear search that returns a copy of the first match, so ids must be unique across all
    // groups: a later row with the same id could never be found. The match is exact, and an
    // unknown id gives none.
    for (const auto& p : all()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

} // namespace sorvaline::RegenerableCatalog
