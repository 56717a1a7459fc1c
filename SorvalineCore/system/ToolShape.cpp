#include "system/ToolShape.h"

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

using Kind = ToolShape::Kind;

struct EntryRow {
    QString name;
    Kind kind;
    std::vector<EntryRow> below = {};
};

struct Row {
    QString key;
    std::vector<EntryRow> entries;
    QString repositories = {};
    QString projects = {};
};

EntryRow folder(QString name, std::vector<EntryRow> below = {})
{
    return {std::move(name), Kind::folder, std::move(below)};
}

EntryRow file(QString name)
{
    return {std::move(name), Kind::file};
}

// Names a tool gives to folders whatever they hold (group, publisher or module path parts).
const QString anyVisible = u"[^.][^/]*"_s;

// What each tool writes at the top of its folder, as its current versions lay it out; names the tool
// writes no longer (an old format's folder) are kept, since a user's folder may still hold them.
const Row rows[] = {
    {u"packageCaches.gobuild"_s,
     {file(u"README"_s), file(u"trim\\.txt"_s), file(u"testexpire\\.txt"_s), folder(u"[0-9a-f]{2}"_s)}},
    // Module paths begin with a host name, which holds a dot; the unpacked modules hold any project's files.
    {u"packageCaches.gomod"_s,
     {folder(u"cache"_s, {folder(u"download"_s), folder(u"vcs"_s), file(u"lock"_s)}),
      folder(u"[A-Za-z0-9!_~-][^/]*\\.[^/]+"_s, {folder(anyVisible)})},
     {},
     u"[^/]+/.+"_s},
    {u"packageCaches.npm"_s, {folder(u"content-v2"_s), folder(u"index-v5"_s), folder(u"tmp"_s)}},
    {u"logs.user/npm"_s, {file(u"[^.].*\\.log"_s)}},
    {u"packageCaches.pnpm"_s,
     {folder(u"v[0-9]+"_s,
             {folder(u"files"_s), folder(u"index"_s), folder(u"tmp"_s), folder(u"projects"_s), folder(u"links"_s),
              folder(u"metadata[^/]*"_s), folder(u"file\\+[^/]+"_s)}),
      folder(u"tmp"_s)},
     {},
     u"v[0-9]+/links/.+"_s},
    // Yarn 1 unpacks each package into a folder of its own; Yarn 2 and later keep zips.
    {u"packageCaches.yarn"_s,
     {folder(u"v[0-9]+"_s, {folder(u"(npm|git|github|file|https?|link)-[^/]+"_s), folder(u"\\.tmp"_s)}),
      folder(u"\\.tmp"_s), file(u"[^.].*\\.zip"_s), file(u"\\.gitignore"_s)},
     {},
     u"v[0-9]+/[^/]+/.+"_s},
    {u"packageCaches.pip"_s,
     {folder(u"http"_s), folder(u"http-v2"_s), folder(u"wheels"_s), folder(u"selfcheck"_s), file(u"selfcheck\\.json"_s)}},
    // Downloads are files named "formula--version"; a formula built from its source repository keeps a
    // checkout named after the repository's kind.
    {u"packageCaches.homebrew"_s,
     {folder(u"api"_s), folder(u"bootsnap"_s), folder(u"Cask"_s), folder(u"downloads"_s), file(u"\\.cleaned"_s),
      file(u"[^.][^/]*--[^/]+"_s), folder(u"[^.][^/]*--(git|hg|svn|bzr|fossil)"_s), file(u"portable-ruby-[^/]+"_s)},
     u"[^/]+--(git|hg|svn)/\\.(git|hg|svn)"_s,
     u"[^/]+--[^/]+/.+"_s},
    {u"packageCaches.gradle"_s,
     [] {
         const std::vector<EntryRow> below{folder(anyVisible), file(u"[^/]+\\.(lock|properties|bin)"_s),
                                           file(u"[0-9a-f]{32,}"_s)};
         return std::vector<EntryRow>{folder(u"[a-z]+(-[a-z]+)*-[0-9]+"_s, below),
                                      folder(u"[0-9]+(\\.[0-9]+)+(-[a-z0-9-]+)?"_s, below),
                                      folder(u"kotlin-dsl"_s, below), folder(u"groovy-dsl"_s, below),
                                      file(u"user-id\\.txt(\\.lock)?"_s), folder(u"\\.tmp"_s)};
     }()},
    // Group folders, whatever their names, hold group or artifact folders; and the resolver's own.
    {u"packageCaches.maven"_s,
     {folder(anyVisible, {folder(anyVisible), file(u"maven-metadata[^/]*\\.xml[^/]*"_s),
                          file(u"resolver-status\\.properties"_s)}),
      folder(u"\\.cache"_s), folder(u"\\.locks"_s)}},
    // A package's folder is "name-version-build"; neither version nor build holds a dash.
    {u"packageCaches.conda.pkgsDirs"_s,
     {file(u"urls(\\.txt)?"_s), folder(u"cache"_s), folder(u"\\.trash"_s),
      folder(u"[^.][^/]*-[0-9][^/-]*-[^/-]+"_s, {folder(anyVisible)}),
      file(u"[^.][^/]*-[0-9][^/-]*-[^/-]+\\.(conda|tar\\.bz2)"_s)},
     {},
     u"[^/]+/.+"_s},
    // A registry's index is a git clone where cargo fetches it through git; its sources are unpacked crates.
    {u"packageCaches.cargo"_s,
     {folder(u"index"_s), folder(u"cache"_s), folder(u"src"_s), file(u"CACHEDIR\\.TAG"_s)},
     u"index/[^/]+/\\.git"_s,
     u"src/.+"_s},
    {u"packageCaches.bun"_s,
     {folder(u"[^.][^/]*@[^/]*"_s), folder(u"@[^/]+"_s), file(u"[^.][^/]*\\.npm"_s), folder(u"\\.tmp[^/]*"_s),
      file(u"\\.tmp[^/]*"_s)},
     {},
     u"[^/]+/.+"_s},
    {u"packageCaches.uv"_s,
     {folder(u"[a-z]+(-[a-z]+)*-v[0-9]+"_s), file(u"CACHEDIR\\.TAG"_s), file(u"\\.gitignore"_s), file(u"\\.lock"_s),
      folder(u"\\.tmp[^/]*"_s)},
     {},
     u"[a-z]+(-[a-z]+)*-v[0-9]+/.+"_s},
    {u"android.sdk"_s,
     {folder(u"add-ons"_s), folder(u"build-tools"_s), folder(u"cmake"_s), folder(u"cmdline-tools"_s),
      folder(u"emulator"_s), folder(u"extras"_s), folder(u"fonts"_s), folder(u"licenses"_s), folder(u"ndk"_s),
      folder(u"ndk-bundle"_s), folder(u"patcher"_s), folder(u"platform-tools"_s), folder(u"platforms"_s),
      folder(u"skins"_s), folder(u"sources"_s), folder(u"system-images"_s), folder(u"tools"_s),
      file(u"\\.knownPackages"_s), folder(u"\\.temp"_s), folder(u"\\.downloadIntermediates"_s)},
     {},
     u"[^/]+/.+"_s},
    {u"android.avd"_s, {folder(u"[^.][^/]*\\.avd"_s), file(u"[^.][^/]*\\.ini"_s)}},
    {u"localModels.ollama"_s, {folder(u"blobs"_s), folder(u"manifests"_s)}},
    {u"localModels.huggingface"_s,
     {folder(u"(models|datasets|spaces)--[^/]+"_s), folder(u"\\.locks"_s), file(u"version(_diffusers_cache)?\\.txt"_s),
      file(u"CACHEDIR\\.TAG"_s)},
     {},
     u"[^/]+/snapshots/.+"_s},
    // Publisher folders, whatever their names, hold a folder per model.
    {u"localModels.lmstudio"_s, {folder(anyVisible, {folder(anyVisible)})}},
    // The coding agents' own folders: what they keep in files, and their folders by name; a plugin
    // marketplace is a clone of its repository.
    {u"claudeCode"_s,
     {folder(u"projects|todos|shell-snapshots|statsig|ide|plugins|commands|agents|file-history|debug|"
             u"session-env|logs|local|downloads|hooks|skills|output-styles|plans|cache|telemetry|backups"_s),
      file(u"[^/]+\\.(json|jsonl|md|lock|backup|bak)"_s), file(u"\\.[^/]+"_s)},
     u"plugins/(marketplaces|repos)/[^/]+/\\.git"_s,
     u"plugins/.+"_s},
    {u"codex"_s,
     {folder(u"sessions|archived_sessions|generated_images|cache|log|logs|sqlite|tmp|prompts|rules|skills|"
             u"shell_snapshots|vendor_imports|worktrees"_s),
      file(u"[^/]+\\.(json|jsonl|toml|md|sqlite|sqlite-wal|sqlite-shm|lock)"_s), file(u"\\.[^/]+"_s)},
     u"worktrees/.+/\\.git"_s,
     u"(vendor_imports|worktrees)/.+"_s},
};

ToolShape::Entry compiled(const EntryRow& row)
{
    ToolShape::Entry entry{QRegularExpression(QRegularExpression::anchoredPattern(row.name)), row.kind, {}};
    for (const EntryRow& below : row.below)
        entry.below.push_back(compiled(below));
    return entry;
}

// A pattern that matches nothing where a row gives none.
QRegularExpression wholePattern(const QString& pattern)
{
    return QRegularExpression(pattern.isEmpty() ? u"(?!)"_s : QRegularExpression::anchoredPattern(pattern));
}

std::vector<ToolShape> compiled()
{
    std::vector<ToolShape> out;
    for (const Row& row : rows) {
        ToolShape shape{row.key, {}, wholePattern(row.repositories), wholePattern(row.projects)};
        for (const EntryRow& entry : row.entries)
            shape.entries.push_back(compiled(entry));
        out.push_back(std::move(shape));
    }
    return out;
}

bool matchesWhole(const QRegularExpression& pattern, std::string_view text)
{
    return pattern.match(QString::fromUtf8(text.data(), qsizetype(text.size()))).hasMatch();
}

} // namespace

const ToolShape::Entry* ToolShape::admitted(const std::string& name, Kind kind) const
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.kind == kind && matchesWhole(entry.name, name);
    });
    return found == entries.end() ? nullptr : &*found;
}

bool ToolShape::keepsRepositoryAt(std::string_view relative) const
{
    return matchesWhole(repositories, relative);
}

bool ToolShape::keepsProjectAt(std::string_view relative) const
{
    return matchesWhole(projects, relative);
}

bool isVersionControlName(std::string_view name)
{
    return name == ".git" || name == ".hg" || name == ".svn";
}

bool isProjectMarker(std::string_view name)
{
    static const char* const markers[] = {"package.json", "go.mod", "Cargo.toml", "pom.xml", "build.gradle",
                                          "build.gradle.kts", "settings.gradle", "settings.gradle.kts",
                                          "pyproject.toml", "setup.py", "Makefile", "CMakeLists.txt"};
    return std::any_of(std::begin(markers), std::end(markers), [&](const char* marker) { return name == marker; });
}

const ToolShape* ToolShape::of(const QString& key)
{
    static const std::vector<ToolShape> shapes = compiled();
    const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const ToolShape& shape) { return shape.key == key; });
    return found == shapes.end() ? nullptr : &*found;
}

} // namespace sorvaline
