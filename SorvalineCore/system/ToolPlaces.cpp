#include "system/ToolPlaces.h"

#include "files/FilePaths.h"
#include "files/PathRelations.h"
#include "files/FileStatus.h"
#include "files/RegularFile.h"
#include "model/RegenerableCatalog.h"
#include "system/MavenSettings.h"
#include "system/ChildNames.h"
#include "system/PlatformLayout.h"
#include "system/ToolShape.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

// The keys of tools the macOS catalogues do not name.
const QString linuxOnlyKeys[] = {u"browserCaches.chromium"_s, u"browserCaches.vivaldi"_s, u"packageCaches.conda.pkgsDirs"_s};

struct Places {
    const PlatformLayout& layout;
    std::filesystem::path home;

    ToolPlace in(const std::filesystem::path& base, const QString& below, QString label = {}) const
    {
        ToolPlace place = ToolPlaces::placeOf(base, home, below);
        place.label = std::move(label);
        if (isMovedBaseFolder(base))
            place.placedBy = u"?"_s;
        return place;
    }
    // A base folder a value moved from where the conventions put it.
    bool isMovedBaseFolder(const std::filesystem::path& base) const
    {
        const std::pair<const std::filesystem::path*, const char*> bases[] = {
            {&layout.cacheFolder, ".cache"}, {&layout.settingsFolder, ".config"},
            {&layout.dataFolder, ".local/share"}, {&layout.stateFolder, ".local/state"}};
        const std::filesystem::path path = trimmedPath(base);
        return std::any_of(std::begin(bases), std::end(bases), [&](const auto& pair) {
            return path == trimmedPath(*pair.first) && path != trimmedPath(home / pair.second);
        });
    }
    ToolPlace inHome(const QString& below, QString label = {}) const { return in(home, below, std::move(label)); }
    ToolPlace inCache(const QString& below) const { return in(layout.cacheFolder, below); }
    ToolPlace inData(const QString& below) const { return in(layout.dataFolder, below); }
    ToolPlace inState(const QString& below) const { return in(layout.stateFolder, below); }

    // The folder a tool's setting names; `unsafe` when it names the home, a folder holding it or a
    // system folder, so that nothing is offered for it.
    struct Setting {
        std::optional<std::filesystem::path> folder;
        bool unsafe = false;
    };
    Setting setting(const char* variable) const { return judged(layout.toolSetting(variable), variable); }
    // `setting` names where the value came from, for the log.
    Setting judged(const std::optional<std::filesystem::path>& value, const char* setting) const
    {
        if (!value)
            return {};
        const auto settled = settledValue(*value);
        if (!settled) {
            qWarning().noquote() << "The folder" << setting << "names is not read: a \"..\" in it leaves a link"
                                 << "or a missing folder.";
            return {std::nullopt, true};
        }
        const std::filesystem::path folder = trimmedPath(*settled);
        if (ToolPlaces::isHomeOrSystemFolder(folder, home))
            return {std::nullopt, true};
        return {folder, false};
    }
    // The place of a setting's folder: read literally, and checked as `holdsOnlyItsToolsData` says once
    // the table gives it its tool's shape.
    ToolPlace named(const std::filesystem::path& folder, const QString& below) const
    {
        ToolPlace place = ToolPlaces::placeOf(folder, home, below);
        place.shape = u"?"_s;
        place.placedBy = u"?"_s;
        return place;
    }

    // Maven's repository where the user's options or settings put it, else in the folder MAVEN_USER_HOME
    // names; none where they name a folder not known here or an unsafe one.
    std::vector<ToolPlace> mavenRepository() const
    {
        const auto options = layout.toolOptions.find("MAVEN_OPTS");
        const MavenSettings::Repository set = MavenSettings::of(
            options == layout.toolOptions.end() ? std::nullopt : std::optional(QString::fromStdString(options->second)),
            home);
        switch (set.kind) {
        case MavenSettings::Repository::Kind::unset:
            return settingOr({{"MAVEN_USER_HOME", u"repository"_s}}, {inHome(u".m2/repository"_s)});
        case MavenSettings::Repository::Kind::unknown: return {};
        case MavenSettings::Repository::Kind::folder: break;
        }
        const Setting found = judged(set.folder, "Maven's settings");
        return found.unsafe ? std::vector<ToolPlace>{} : std::vector<ToolPlace>{named(*found.folder, {})};
    }

    // The package folders CONDA_PKGS_DIRS lists, each absolute and safe one, less those a conda row of the
    // catalogue already reads.
    std::vector<ToolPlace> condaPackageFolders() const
    {
        const auto list = layout.toolOptions.find("CONDA_PKGS_DIRS");
        if (list == layout.toolOptions.end())
            return {};
        std::vector<ToolPlace> out;
        std::vector<std::filesystem::path> taken;
        for (const RegenerablePattern& row : RegenerableCatalog::packageCacheRows())
            if (row.id.startsWith(u"packageCaches.conda."_s) && !row.relativePath.isEmpty())
                taken.push_back(home / row.relativePath.toStdString());
        // Split as bytes: an entry is a file name, whatever its encoding.
        const std::string& value = list->second;
        for (std::size_t from = 0; from <= value.size();) {
            const std::size_t end = std::min(value.find(',', from), value.size());
            std::string_view text = std::string_view(value).substr(from, end - from);
            from = end + 1;
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
                text.remove_prefix(1);
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.remove_suffix(1);
            if (!text.starts_with('/'))
                continue;
            const Setting found = judged(std::filesystem::path(std::string(text)), "CONDA_PKGS_DIRS");
            if (found.unsafe || std::any_of(taken.begin(), taken.end(), [&](const auto& folder) {
                    return pathsOverlap(*found.folder, folder);
                }))
                continue;
            taken.push_back(*found.folder);
            out.push_back(named(*found.folder, {}));
        }
        return out;
    }

    // The first setting given decides: its folder (with `below`), or nothing when it is unsafe; with none
    // given, the default places.
    std::vector<ToolPlace> settingOr(std::initializer_list<std::pair<const char*, QString>> settings,
                                     std::vector<ToolPlace> defaults) const
    {
        for (const auto& [variable, below] : settings) {
            const Setting found = setting(variable);
            if (found.unsafe)
                return {};
            if (found.folder)
                return {named(*found.folder, below)};
        }
        return defaults;
    }
};

// Folders in the configuration folder, or the home, that hold browsers' profiles.
const char* const browserProfileFolders[] = {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
                                             "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev",
                                             "BraveSoftware", "opera", "vivaldi", "mozilla"};
// The ordinary folders of a home, as the desktop's user folders name them by default.
const char* const ordinaryFolders[] = {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates",
                                       "Videos"};

// A setting's place is checked against its tool's shape (its key, or "key/label"), and must neither be nor
// hold the base folders, the home's own folders or any other tool's or source's place.
void giveSettingsTheirChecks(ToolPlaceTable& table, const PlatformLayout& layout, const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> kept = ToolPlaces::keptWhole(home, {home / ".config", layout.settingsFolder});
    kept.insert(kept.end(), {layout.cacheFolder, layout.settingsFolder, layout.dataFolder, layout.stateFolder});
    std::vector<std::pair<QString, std::filesystem::path>> placesByKey;
    for (const auto& [key, places] : table)
        for (const ToolPlace& place : places)
            placesByKey.emplace_back(key, ToolPlaces::literalFolder(place));
    const std::vector<FolderCounterpart> counterparts = ToolPlaces::counterpartsForLinux(layout, home);
    for (const RegenerablePattern& pattern : RegenerableCatalog::all())
        if (pattern.root == RegenerablePattern::Root::home && !table.contains(pattern.id))
            placesByKey.emplace_back(pattern.id, ToolPlaces::literalFolder(cataloguedPlace(counterparts, pattern.relativePath, home)));
    for (const FolderCounterpart& counterpart : counterparts)
        placesByKey.emplace_back(QString(), counterpart.here.folder());
    for (auto& [key, places] : table)
        for (ToolPlace& place : places) {
            if (!place.isPlacedByValue())
                continue;
            place.placedBy = place.label.isEmpty() ? key : key + u'/' + place.label;
            place.others = kept;
            // What the system data rows read in a moved base folder is shown, never removed.
            if (key.startsWith(u"systemData."_s))
                place = ToolPlace{place.anchor, place.below, place.label};
            if (!place.isNamedBySetting())
                continue;
            place.shape = place.placedBy;
            for (const auto& [otherKey, folder] : placesByKey)
                if (otherKey != key)
                    place.others.push_back(folder);
        }
}

} // namespace

bool ToolPlaces::isHomeOrSystemFolder(const std::filesystem::path& folder, const std::filesystem::path& home)
{
    if (isOrHolds(folder, home) || isSystemFolder(folder))
        return true;
    const auto real = resolvedPath(folder);
    return real && isSystemFolder(*real);
}

bool ToolPlaces::isOrHoldsWorkTree(const std::filesystem::path& folder)
{
    auto marks = [](const std::vector<std::string>& names) {
        return std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return isVersionControlName(name) || isProjectMarker(name);
        });
    };
    const ChildNames top = childNames(folder);
    if (top.unreadable || marks(top.names))
        return true;
    for (const std::string& name : top.names) {
        const auto status = statusOf(folder / name, FollowLinks::no);
        if (!status || !status->isDirectory())
            continue;
        const ChildNames inside = childNames(folder / name);
        if (marks(inside.names))
            return true;
    }
    return false;
}

std::vector<std::filesystem::path> ToolPlaces::userFolders(const std::filesystem::path& home,
                                                           const std::vector<std::filesystem::path>& settingsFolders)
{
    std::vector<std::filesystem::path> out;
    for (const char* folder : ordinaryFolders)
        out.push_back(home / folder);
    std::vector<std::filesystem::path> lists{home / ".config/user-dirs.dirs"};
    for (const std::filesystem::path& settings : settingsFolders)
        lists.push_back(settings / "user-dirs.dirs");
    for (const std::filesystem::path& list : lists) {
        const auto text = readRegularFile(list, 64 * 1024);
        if (!text || !*text)
            continue;
        // The desktop writes one "XDG_<NAME>_DIR=\"$HOME/<folder>\"" (or an absolute path) a line.
        for (QByteArray line : (**text).split('\n')) {
            line = line.trimmed();
            const qsizetype equals = line.indexOf('=');
            if (line.startsWith('#') || !line.startsWith("XDG_") || equals < 0 || !line.left(equals).endsWith("_DIR"))
                continue;
            QByteArray value = line.mid(equals + 1);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            std::filesystem::path folder;
            if (value.startsWith("$HOME/"))
                folder = home / std::string(value.mid(6).constData(), std::size_t(value.size() - 6));
            else if (value.startsWith('/'))
                folder = std::string(value.constData(), std::size_t(value.size()));
            else
                continue;
            folder = trimmedPath(folder);
            if (folder != trimmedPath(home) && std::find(out.begin(), out.end(), folder) == out.end())
                out.push_back(folder);
        }
    }
    return out;
}

std::vector<std::filesystem::path> ToolPlaces::keptWhole(const std::filesystem::path& home,
                                                         const std::vector<std::filesystem::path>& settingsFolders)
{
    std::vector<std::filesystem::path> out{home / ".local", home / ".cache", home / ".config", home / ".local/share",
                                           home / ".local/state", home / ".mozilla"};
    for (std::filesystem::path& folder : userFolders(home, settingsFolders))
        out.push_back(std::move(folder));
    for (const std::filesystem::path& settings : settingsFolders)
        for (const char* folder : browserProfileFolders)
            out.push_back(settings / folder);
    return out;
}

std::vector<ToolPlace> ToolPlaces::placesOf(const ToolPlaceTable& table,
                                            const std::vector<FolderCounterpart>& counterparts, const QString& key,
                                            const QString& catalogued, const std::filesystem::path& home)
{
    if (const auto found = table.find(key); found != table.end())
        return found->second;
    return {cataloguedPlace(counterparts, catalogued, home)};
}

std::filesystem::path ToolPlaces::literalFolder(const ToolPlace& place)
{
    if (place.isNamedBySetting())
        return place.folder();
    std::filesystem::path folder = place.given.empty() ? place.anchor : place.anchor / place.given;
    for (const QString& component : place.below.split(u'/', Qt::SkipEmptyParts)) {
        if (component.contains(u'*'))
            break;
        folder /= component.toStdString();
    }
    return folder;
}

ToolPlace ToolPlaces::placeOf(const std::filesystem::path& folder, const std::filesystem::path& home, QString below)
{
    const std::filesystem::path trimmed = trimmedPath(folder);
    const std::filesystem::path trimmedHome = trimmedPath(home);
    if (trimmed != trimmedHome && pathIsInside(trimmed, trimmedHome)) {
        // The value's own steps stay its bytes, read as characters.
        ToolPlace place{trimmedHome, std::move(below)};
        place.given = trimmed.lexically_relative(trimmedHome);
        return place;
    }
    return {trimmed, std::move(below)};
}

ToolPlaceTable ToolPlaces::forMacOS()
{
    ToolPlaceTable table;
    for (const QString& key : linuxOnlyKeys)
        table[key] = {};
    return table;
}

ToolPlaceTable ToolPlaces::forLinux(const PlatformLayout& layout, const std::filesystem::path& home)
{
    const Places p{layout, home};
    // npm keeps its logs beside its cache, in the folder its cache setting names.
    const std::vector<ToolPlace> npmFolder = p.settingOr({{"npm_config_cache", {}}, {"NPM_CONFIG_CACHE", {}}}, {p.inHome(u".npm"_s)});
    auto belowEach = [](std::vector<ToolPlace> places, const QString& below, const QString& label = {}) {
        for (ToolPlace& place : places) {
            place.below = place.below.isEmpty() ? below : place.below + u'/' + below;
            place.label = label;
        }
        return places;
    };
    auto joined = [](std::vector<ToolPlace> a, const std::vector<ToolPlace>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // GOPATH may list several folders; the first holds the module cache.
    const std::vector<ToolPlace> goModules = [&] {
        if (const auto gopath = layout.toolSetting("GOPATH"); gopath && gopath->native().find(':') != std::string::npos)
            return std::vector<ToolPlace>{};
        return p.settingOr({{"GOMODCACHE", {}}, {"GOPATH", u"pkg/mod"_s}}, {p.inHome(u"go/pkg/mod"_s)});
    }();

    ToolPlaceTable table{
        // Every application's own folder in the cache folder, and the caches of Flatpak and Snap apps,
        // which keep theirs in their own sandboxed home.
        {u"appCaches.thirdParty"_s, {p.inCache(u"*"_s)}},
        {u"appCaches.container"_s, {p.inHome(u".var/app/*/cache"_s), p.inHome(u"snap/*/*/.cache"_s)}},
        // Apps keep their logs in the state folder, in a folder of their own.
        {u"logs.user"_s, joined({p.inState(u"*/logs"_s), p.inState(u"*/log"_s), p.inState(u"*/*.log"_s)},
                                belowEach(npmFolder, u"_logs"_s, u"npm"_s))},

        {u"packageCaches.npm"_s, belowEach(npmFolder, u"_cacache"_s)},
        {u"packageCaches.pnpm"_s,
         joined(p.settingOr({{"npm_config_store_dir", {}}, {"NPM_CONFIG_STORE_DIR", {}}, {"PNPM_HOME", u"store"_s}}, {p.inData(u"pnpm/store"_s)}),
                {p.inCache(u"pnpm"_s)})},
        {u"packageCaches.yarn"_s,
         joined(p.settingOr({{"YARN_CACHE_FOLDER", {}}}, {p.inCache(u"yarn"_s)}),
                p.settingOr({{"YARN_GLOBAL_FOLDER", u"cache"_s}}, {p.inHome(u".yarn/berry/cache"_s)}))},
        {u"packageCaches.pip"_s, p.settingOr({{"PIP_CACHE_DIR", {}}}, {p.inCache(u"pip"_s)})},
        {u"packageCaches.homebrew"_s, p.settingOr({{"HOMEBREW_CACHE", {}}}, {p.inCache(u"Homebrew"_s)})},
        {u"packageCaches.cocoapods"_s, {}},
        {u"packageCaches.swiftpm"_s, {p.inCache(u"org.swift.swiftpm"_s)}},
        {u"packageCaches.gradle"_s, p.settingOr({{"GRADLE_USER_HOME", u"caches"_s}}, {p.inHome(u".gradle/caches"_s)})},
        {u"packageCaches.maven"_s, p.mavenRepository()},
        {u"packageCaches.conda.pkgsDirs"_s, p.condaPackageFolders()},
        {u"packageCaches.cargo"_s, p.settingOr({{"CARGO_HOME", u"registry"_s}}, {p.inHome(u".cargo/registry"_s)})},
        {u"packageCaches.bun"_s,
         p.settingOr({{"BUN_INSTALL_CACHE_DIR", {}}, {"BUN_INSTALL", u"install/cache"_s}},
                     {p.inHome(u".bun/install/cache"_s)})},
        {u"packageCaches.uv"_s, p.settingOr({{"UV_CACHE_DIR", {}}}, {p.inCache(u"uv"_s)})},
        {u"packageCaches.gomod"_s, goModules},
        {u"packageCaches.gobuild"_s, p.settingOr({{"GOCACHE", {}}}, {p.inCache(u"go-build"_s)})},

        // Chromium's family keeps every profile's caches in one folder in the cache folder.
        {u"browserCaches.safari"_s, {}},
        {u"browserCaches.arc"_s, {}},
        {u"browserCaches.chrome"_s,
         {p.inCache(u"google-chrome"_s), p.inCache(u"google-chrome-beta"_s), p.inCache(u"google-chrome-unstable"_s)}},
        {u"browserCaches.chromium"_s, {p.inCache(u"chromium"_s), p.inCache(u"chromium-headless"_s)}},
        {u"browserCaches.edge"_s,
         {p.inCache(u"microsoft-edge"_s), p.inCache(u"microsoft-edge-beta"_s), p.inCache(u"microsoft-edge-dev"_s)}},
        {u"browserCaches.brave"_s, {p.inCache(u"BraveSoftware/Brave-Browser"_s)}},
        {u"browserCaches.firefox"_s, {p.inCache(u"mozilla/firefox/*"_s)}},
        {u"browserCaches.opera"_s, {p.inCache(u"opera"_s)}},
        {u"browserCaches.vivaldi"_s, {p.inCache(u"vivaldi"_s)}},

        // Apps keep their settings and data in the configuration and data folders; the data folder's Trash
        // is the trash row's alone.
        {u"systemData.appSupport"_s, {p.in(layout.dataFolder, {}), p.in(layout.settingsFolder, {})}},
        // The desktop's trash, laid out as freedesktop.org's Trash standard says.
        {u"systemData.trash"_s, {p.inData(u"Trash"_s)}},
        {u"systemData.messages"_s, {}},
        {u"systemData.deviceBackups"_s, {}},
        {u"systemData.mailDownloads"_s, {}},

        {u"android.sdk"_s, p.settingOr({{"ANDROID_HOME", {}}, {"ANDROID_SDK_ROOT", {}}}, {p.inHome(u"Android/Sdk"_s)})},
        {u"android.avd"_s,
         p.settingOr({{"ANDROID_AVD_HOME", {}}, {"ANDROID_USER_HOME", u"avd"_s}}, {p.inHome(u".android/avd"_s)})},

        {u"localModels.ollama"_s, p.settingOr({{"OLLAMA_MODELS", {}}}, {p.inHome(u".ollama/models"_s)})},
        {u"localModels.huggingface"_s,
         p.settingOr({{"HF_HUB_CACHE", {}}, {"HUGGINGFACE_HUB_CACHE", {}}, {"HF_HOME", u"hub"_s}},
                     {p.inCache(u"huggingface/hub"_s)})},
        {u"localModels.lmstudio"_s, p.settingOr({{"LM_STUDIO_HOME", u"models"_s}}, {p.inHome(u".lmstudio/models"_s)})},
        {u"localModels.lmstudiocache"_s, {p.inCache(u"lm-studio/models"_s)}},
        {u"localModels.whisper"_s, {p.inCache(u"whisper"_s)}},
        {u"localModels.torch"_s, {p.inCache(u"torch"_s)}},

        // The coding agents' own folders, and Codex's cache in its folder.
        {u"claudeCode"_s, p.settingOr({{"CLAUDE_CONFIG_DIR", {}}}, {p.inHome(u".claude"_s)})},
        {u"codex"_s, p.settingOr({{"CODEX_HOME", {}}}, {p.inHome(u".codex"_s)})},
        {u"codex.cache"_s, p.settingOr({{"CODEX_HOME", u"cache"_s}}, {p.inHome(u".codex/cache"_s)})},

        // JetBrains IDEs and Android Studio log inside their per-version cache folders, which their cache
        // items count; Cursor's caches here are its configuration folder's, which its other rows read.
        {u"editors.jetbrains.logs"_s, {}},
        {u"editors.androidStudio.logs"_s, {}},
        {u"cursor.appCaches"_s, {}},

        // Xcode and the simulators exist only on the Mac.
        {u"xcode"_s, {}},
        {u"xcode.moduleCache"_s, {}},
        {u"xcode.sdkStatCaches"_s, {}},
        {u"xcode.previews"_s, {}},
    };
    giveSettingsTheirChecks(table, layout, home);
    return table;
}

std::vector<FolderCounterpart> ToolPlaces::counterpartsForLinux(const PlatformLayout& layout,
                                                                const std::filesystem::path& home)
{
    const Places p{layout, home};
    // The rows these serve name fixed folders of their apps, which their own checks read.
    auto unchecked = [](ToolPlace place) {
        place.placedBy.clear();
        return place;
    };
    // Electron apps (Claude Desktop and the editors) keep their data in the configuration folder; JetBrains
    // IDEs and Android Studio keep their per-version caches (with their logs inside) in the cache folder.
    // JetBrains' data folder holds installed plugins, not caches, so it has no counterpart here.
    return {
        {u"Library/Application Support/Claude"_s, unchecked(p.in(layout.settingsFolder, u"Claude"_s))},
        {u"Library/Application Support/Cursor"_s, unchecked(p.in(layout.settingsFolder, u"Cursor"_s))},
        {u"Library/Application Support/Code"_s, unchecked(p.in(layout.settingsFolder, u"Code"_s))},
        {u"Library/Application Support/Code - Insiders"_s, unchecked(p.in(layout.settingsFolder, u"Code - Insiders"_s))},
        {u"Library/Caches/JetBrains"_s, unchecked(p.inCache(u"JetBrains"_s))},
        {u"Library/Caches/Google"_s, unchecked(p.inCache(u"Google"_s))},
    };
}

} // namespace sorvaline
