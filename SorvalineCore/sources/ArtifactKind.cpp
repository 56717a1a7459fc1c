/*
 * Holds the fixed table of build-output folders and a set of their names derived from it. Both are
 * built on first use and then shared by reference, so a row added to the table reaches the name
 * set without a second edit.
 */
#include "sources/ArtifactKind.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

const std::vector<ArtifactKind>& ArtifactKind::all()
{
    // node_modules is the one row without markers, which lets BuildArtifactsSource offer it
    // without asking git. For the other rows one marker is enough: a target folder beside either
    // Cargo.toml or pom.xml qualifies for the git check.
    static const std::vector<ArtifactKind> table = {
        {u"node_modules"_s, {}, u"npm"_s},
        {u".venv"_s, {u"pyproject.toml"_s, u"requirements.txt"_s, u"setup.py"_s, u"Pipfile"_s}, u"Python"_s},
        {u"target"_s, {u"Cargo.toml"_s, u"pom.xml"_s}, u"Cargo / Maven"_s},
        {u".next"_s, {u"package.json"_s}, u"Next.js"_s},
        {u".nuxt"_s, {u"package.json"_s}, u"Nuxt"_s},
        {u".svelte-kit"_s, {u"package.json"_s}, u"SvelteKit"_s},
        {u".turbo"_s, {u"package.json"_s}, u"Turborepo"_s},
        {u".parcel-cache"_s, {u"package.json"_s}, u"Parcel"_s},
        {u".expo"_s, {u"package.json"_s}, u"Expo"_s},
        {u"dist"_s, {u"package.json"_s, u"pyproject.toml"_s, u"setup.py"_s}, {}},
        {u"build"_s,
         {u"package.json"_s, u"build.gradle"_s, u"build.gradle.kts"_s, u"CMakeLists.txt"_s, u"pyproject.toml"_s,
          u"pubspec.yaml"_s},
         {}},
        {u".gradle"_s, {u"build.gradle"_s, u"build.gradle.kts"_s, u"settings.gradle"_s, u"settings.gradle.kts"_s},
         u"Gradle"_s},
        {u"Pods"_s, {u"Podfile"_s}, u"CocoaPods"_s},
        {u".dart_tool"_s, {u"pubspec.yaml"_s}, u"Dart"_s},
        {u".build"_s, {u"Package.swift"_s}, u"SwiftPM"_s},
        {u"coverage"_s, {u"package.json"_s, u"pyproject.toml"_s}, {}},
        {u".pytest_cache"_s, {u"pyproject.toml"_s, u"pytest.ini"_s, u"setup.cfg"_s, u"tox.ini"_s}, u"pytest"_s},
        {u".mypy_cache"_s, {u"pyproject.toml"_s, u"mypy.ini"_s, u"setup.cfg"_s}, u"mypy"_s},
        {u".tox"_s, {u"tox.ini"_s, u"pyproject.toml"_s}, u"tox"_s},
    };
    return table;
}

const std::set<std::string, std::less<>>& ArtifactKind::folderNames()
{
    // std::less<> allows a lookup with a string view or literal without building a std::string.
    // The lambda runs once, under the language's thread-safe initialisation of local statics.
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> out;
        for (const ArtifactKind& kind : all())
            out.insert(kind.name.toStdString());
        return out;
    }();
    return names;
}

} // namespace sorvaline
