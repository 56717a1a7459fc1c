#include "system/ToolShape.h"

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

struct Row {
    QString key;
    std::vector<QString> entries;
};

// What each tool writes at the top of its folder, as its current versions lay it out; names the tool
// writes no longer (an old format's folder) are kept, since a user's folder may still hold them.
const Row rows[] = {
    {u"packageCaches.gobuild"_s, {u"README"_s, u"trim\\.txt"_s, u"testexpire\\.txt"_s, u"[0-9a-f]{2}"_s}},
    // Module paths begin with a host name, which holds a dot.
    {u"packageCaches.gomod"_s, {u"cache"_s, u"[A-Za-z0-9!_~-][^/]*\\.[^/]+"_s}},
    {u"packageCaches.npm"_s, {u"content-v2"_s, u"index-v5"_s, u"tmp"_s}},
    {u"logs.user/npm"_s, {u"[^.].*\\.log"_s}},
    {u"packageCaches.pnpm"_s, {u"v[0-9]+"_s, u"tmp"_s}},
    {u"packageCaches.yarn"_s, {u"v[0-9]+"_s, u"\\.tmp"_s, u"[^.].*\\.zip"_s, u"\\.gitignore"_s}},
    {u"packageCaches.pip"_s, {u"http"_s, u"http-v2"_s, u"wheels"_s, u"selfcheck"_s, u"selfcheck\\.json"_s}},
    {u"packageCaches.homebrew"_s,
     {u"api"_s, u"bootsnap"_s, u"Cask"_s, u"downloads"_s, u"\\.cleaned"_s, u"[^.][^/]*--[^/]+"_s,
      u"portable-ruby-[^/]+"_s}},
    {u"packageCaches.gradle"_s,
     {u"[a-z]+(-[a-z]+)*-[0-9]+"_s, u"[0-9]+(\\.[0-9]+)+(-[a-z0-9-]+)?"_s, u"kotlin-dsl"_s, u"groovy-dsl"_s,
      u"user-id\\.txt(\\.lock)?"_s, u"\\.tmp"_s}},
    // Group folders, whatever their names, and the resolver's own.
    {u"packageCaches.maven"_s, {u"[^.][^/]*"_s, u"\\.cache"_s, u"\\.locks"_s}},
    {u"packageCaches.conda.pkgsDirs"_s,
     {u"urls(\\.txt)?"_s, u"cache"_s, u"\\.trash"_s, u"[^.][^/]*-[^/]+-[^/]+"_s, u"[^.][^/]*\\.(conda|tar\\.bz2)"_s}},
    {u"packageCaches.cargo"_s, {u"index"_s, u"cache"_s, u"src"_s}},
    {u"packageCaches.bun"_s, {u"[^.][^/]*@[^/]*"_s, u"@[^/]+"_s, u"[^.][^/]*\\.npm"_s, u"\\.tmp[^/]*"_s}},
    {u"packageCaches.uv"_s,
     {u"[a-z]+(-[a-z]+)*-v[0-9]+"_s, u"CACHEDIR\\.TAG"_s, u"\\.gitignore"_s, u"\\.lock"_s, u"\\.tmp[^/]*"_s}},
    {u"android.sdk"_s,
     {u"add-ons"_s, u"build-tools"_s, u"cmake"_s, u"cmdline-tools"_s, u"emulator"_s, u"extras"_s, u"fonts"_s,
      u"licenses"_s, u"ndk"_s, u"ndk-bundle"_s, u"patcher"_s, u"platform-tools"_s, u"platforms"_s, u"skins"_s,
      u"sources"_s, u"system-images"_s, u"tools"_s, u"\\.knownPackages"_s, u"\\.temp"_s,
      u"\\.downloadIntermediates"_s}},
    {u"android.avd"_s, {u"[^.][^/]*\\.avd"_s, u"[^.][^/]*\\.ini"_s}},
    {u"localModels.ollama"_s, {u"blobs"_s, u"manifests"_s}},
    {u"localModels.huggingface"_s,
     {u"(models|datasets|spaces)--[^/]+"_s, u"\\.locks"_s, u"version(_diffusers_cache)?\\.txt"_s,
      u"CACHEDIR\\.TAG"_s}},
    // Publisher folders, whatever their names.
    {u"localModels.lmstudio"_s, {u"[^.][^/]*"_s}},
};

std::vector<ToolShape> compiled()
{
    std::vector<ToolShape> out;
    for (const Row& row : rows) {
        ToolShape shape{row.key, {}};
        for (const QString& entry : row.entries)
            shape.entries.emplace_back(QRegularExpression::anchoredPattern(entry));
        out.push_back(std::move(shape));
    }
    return out;
}

} // namespace

bool ToolShape::admits(const std::string& name) const
{
    const QString text = QString::fromStdString(name);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QRegularExpression& entry) { return entry.match(text).hasMatch(); });
}

bool ToolShape::marksProject(const std::string& name)
{
    static const char* const markers[] = {".git", "package.json", "go.mod", "Cargo.toml", "pom.xml", "build.gradle",
                                          "build.gradle.kts", "settings.gradle", "pyproject.toml", "setup.py",
                                          "Makefile", "CMakeLists.txt"};
    return std::any_of(std::begin(markers), std::end(markers), [&](const char* marker) { return name == marker; });
}

const ToolShape* ToolShape::of(const QString& key)
{
    static const std::vector<ToolShape> shapes = compiled();
    const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const ToolShape& shape) { return shape.key == key; });
    return found == shapes.end() ? nullptr : &*found;
}

} // namespace sorvaline
