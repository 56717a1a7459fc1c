#include "system/PlatformLayout.h"

#include "files/FilePaths.h"
#include "files/PathRelations.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path under(const std::filesystem::path& root, const std::filesystem::path& absolute)
{
    return root / absolute.relative_path();
}

std::string claudeTempName()
{
    return "claude-" + std::to_string(::getuid());
}

// The "applications" folders of the data folder and of the shared data folders XDG_DATA_DIRS lists (by
// default /usr/local/share and /usr/share), in the order the base-directory rules search them.
std::vector<std::filesystem::path> applicationFoldersOf(const PlatformLayout::Environment& environment,
                                                        const std::filesystem::path& dataFolder,
                                                        const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> folders{dataFolder / "applications"};
    const auto listed = environment.find("XDG_DATA_DIRS");
    if (listed == environment.end() || listed->second.empty()) {
        for (const char* shared : {"/usr/local/share", "/usr/share"})
            folders.push_back(under(root, shared) / "applications");
        return folders;
    }
    // Split as bytes: an entry is a file name, whatever its encoding.
    const std::string& list = listed->second;
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t end = std::min(list.find(':', from), list.size());
        const std::string entry = list.substr(from, end - from);
        if (entry.starts_with('/'))
            folders.push_back(std::filesystem::path(entry) / "applications");
        from = end + 1;
    }
    return folders;
}

constexpr const char* baseFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

// Environment settings by which tools move the folders the sources read.
constexpr const char* toolSettingVariables[] = {
    "npm_config_cache", "NPM_CONFIG_CACHE", "NPM_CONFIG_STORE_DIR", "YARN_CACHE_FOLDER", "YARN_GLOBAL_FOLDER", "PNPM_HOME", "npm_config_store_dir",
    "GOCACHE", "GOMODCACHE", "GOPATH", "PIP_CACHE_DIR", "UV_CACHE_DIR", "CARGO_HOME", "GRADLE_USER_HOME",
    "MAVEN_USER_HOME", "BUN_INSTALL", "BUN_INSTALL_CACHE_DIR", "HOMEBREW_CACHE",
    "OLLAMA_MODELS", "HF_HOME", "HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE", "LM_STUDIO_HOME",
    "ANDROID_USER_HOME", "ANDROID_AVD_HOME", "ANDROID_HOME", "ANDROID_SDK_ROOT", "CLAUDE_CONFIG_DIR", "CODEX_HOME",
};

// Settings that name several folders or hold options: conda's comma-separated package folders, Maven's
// options, which may set its repository.
constexpr const char* toolOptionVariables[] = {"CONDA_PKGS_DIRS", "MAVEN_OPTS"};

// Only absolute values count, as the base-directory rules say of XDG_*; tools treat theirs alike.
std::optional<std::filesystem::path> absoluteSetting(const PlatformLayout::Environment& environment,
                                                     const char* variable)
{
    const auto found = environment.find(variable);
    if (found == environment.end() || !found->second.starts_with('/'))
        return std::nullopt;
    return std::filesystem::path(found->second);
}

// A base folder's value with its "." and ".." steps taken once; one that cannot be is not used.
std::optional<std::filesystem::path> settledBaseFolder(const PlatformLayout::Environment& environment,
                                                       const char* variable)
{
    const auto value = absoluteSetting(environment, variable);
    if (!value)
        return std::nullopt;
    const auto settled = settledValue(*value);
    if (!settled)
        qWarning().noquote() << "The folder" << variable << "names is not used: a \"..\" in it leaves a link"
                             << "or a missing folder.";
    return settled;
}

// The folder each base-folder variable names by default.
std::filesystem::path defaultBaseFolder(const std::string& variable, const std::filesystem::path& home)
{
    if (variable == "XDG_CONFIG_HOME")
        return home / ".config";
    if (variable == "XDG_DATA_HOME")
        return home / ".local/share";
    if (variable == "XDG_CACHE_HOME")
        return home / ".cache";
    return home / ".local/state";
}

// A base folder that is the home, holds it or is a system folder would turn the home or the system into a
// tool's folder, and one that is or holds another base folder, the home's ordinary folders or a browser's
// profile would turn those into its own: the default stands instead.
std::optional<std::filesystem::path> baseFolderSetting(const PlatformLayout::Environment& environment,
                                                       const char* variable, const std::filesystem::path& home)
{
    auto folder = settledBaseFolder(environment, variable);
    if (!folder)
        return std::nullopt;
    *folder = trimmedPath(*folder);
    if (ToolPlaces::isHomeOrSystemFolder(*folder, home))
        return std::nullopt;
    const bool settings = std::string_view(variable) == "XDG_CONFIG_HOME";
    std::vector<std::filesystem::path> settingsFolders{home / ".config"};
    if (const auto moved = settledBaseFolder(environment, "XDG_CONFIG_HOME"); moved && !settings)
        settingsFolders.push_back(*moved);
    // The configuration folder is where browsers keep their profiles.
    std::vector<std::filesystem::path> kept = ToolPlaces::keptWhole(home, settings ? std::vector<std::filesystem::path>{} : settingsFolders);
    for (const char* other : baseFolderVariables)
        if (other != std::string_view(variable))
            if (const auto otherFolder = settledBaseFolder(environment, other))
                kept.push_back(trimmedPath(*otherFolder));
    const std::filesystem::path own = defaultBaseFolder(variable, home);
    for (const std::filesystem::path& other : kept)
        if (trimmedPath(other) != trimmedPath(own) && isOrHolds(*folder, other))
            return std::nullopt;
    // Nor may it turn somebody's work into its folders.
    if (ToolPlaces::isOrHoldsWorkTree(*folder))
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<ToolPlace> counterpartPlace(const std::vector<FolderCounterpart>& counterparts, const QString& path)
{
    for (const FolderCounterpart& counterpart : counterparts) {
        const QString& folder = counterpart.catalogued;
        if (path != folder && !(path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/'))
            continue;
        ToolPlace place = counterpart.here;
        const QString rest = path.mid(folder.size() + 1);
        if (!rest.isEmpty())
            place.below = place.below.isEmpty() ? rest : place.below + u'/' + rest;
        return place;
    }
    return std::nullopt;
}

ToolPlace cataloguedPlace(const std::vector<FolderCounterpart>& counterparts, const QString& path,
                          const std::filesystem::path& home)
{
    return counterpartPlace(counterparts, path).value_or(ToolPlace{home, path});
}

std::vector<ToolPlace> PlatformLayout::places(const QString& key, const QString& catalogued,
                                              const std::filesystem::path& home) const
{
    return ToolPlaces::placesOf(toolPlaces, folderCounterparts, key, catalogued, home);
}

std::optional<std::filesystem::path> PlatformLayout::toolSetting(const std::string& variable) const
{
    const auto found = toolSettings.find(variable);
    if (found == toolSettings.end())
        return std::nullopt;
    return found->second;
}

PlatformLayout PlatformLayout::forMacOS(const std::filesystem::path& home, const std::filesystem::path& root)
{
    PlatformLayout layout;
    layout.kind = Kind::macOS;
    layout.volumeMountFolders = {under(root, "/Volumes")};
    layout.applicationFolders = {under(root, "/Applications")};
    layout.usersFolder = under(root, "/Users");
    layout.settingsFolder = home / "Library" / "Preferences";
    layout.dataFolder = home / "Library" / "Application Support";
    layout.cacheFolder = home / "Library" / "Caches";
    layout.stateFolder = home / "Library" / "Logs";
    layout.dockerCandidates = {under(root, "/usr/local/bin/docker"), under(root, "/opt/homebrew/bin/docker"),
                               home / ".docker/bin/docker", home / ".orbstack/bin/docker",
                               under(root, "/Applications/Docker.app/Contents/Resources/bin/docker")};
    layout.ghCandidates = {under(root, "/opt/homebrew/bin/gh"), under(root, "/usr/local/bin/gh")};
    layout.lsofCandidates = {under(root, "/usr/sbin/lsof")};
    layout.browserPrograms = {
        {u"safari"_s, {u"Safari.app"_s}},
        {u"chrome"_s, {u"Google Chrome.app"_s}},
        {u"edge"_s, {u"Microsoft Edge.app"_s}},
        {u"brave"_s, {u"Brave Browser.app"_s}},
        {u"firefox"_s, {u"Firefox.app"_s, u"Firefox Developer Edition.app"_s, u"Firefox Nightly.app"_s}},
        {u"arc"_s, {u"Arc.app"_s}},
        {u"opera"_s, {u"Opera.app"_s}},
    };
    layout.archivePrograms = {"/usr/bin/unzip", "/usr/bin/zipinfo", "/usr/bin/ditto"};
    layout.hasFullDiskAccessGate = true;
    layout.hasLocalSnapshots = true;
    layout.hasSimulatorTools = true;
    layout.systemVolumeMounts = {under(root, "/"), under(root, "/System/Volumes/Preboot"),
                                 under(root, "/System/Volumes/Update")};
    layout.swapVolumeMount = under(root, "/System/Volumes/VM");
    layout.appRoots = {under(root, "/Applications")};
    layout.homeAppFolders = {"Applications"};
    layout.homeUserFileFolders = {".Trash", "Library/Mobile Documents", "Library/CloudStorage"};
    layout.sharedUserFolders = {under(root, "/Users/Shared")};
    layout.systemDataFolders = {under(root, "/Library"), under(root, "/private/var"), under(root, "/private/tmp"),
                                under(root, "/usr/local"), under(root, "/opt")};
    layout.userTempCheck = TempRootCheck::perUserFolderShape;
    layout.claudeTempCandidate = under(root, "/private/tmp") / claudeTempName();
    layout.claudeTempCheck = TempRootCheck::ownedFolder;
    layout.toolPlaces = ToolPlaces::forMacOS();
    return layout;
}

PlatformLayout PlatformLayout::forLinux(const std::filesystem::path& home, const std::filesystem::path& root,
                                        const Environment& environment)
{
    PlatformLayout layout;
    layout.kind = Kind::linuxDesktop;
    layout.volumeMountFolders = {under(root, "/media"), under(root, "/run/media"), under(root, "/mnt")};
    layout.volumeUUIDLinks = under(root, "/dev/disk/by-uuid");
    layout.mountTableFile = "/proc/self/mountinfo";
    // Units the administrator placed or the system generated at run time; the vendor's own folder holds
    // units that mount nothing until enabled.
    layout.fileSystemTables = {under(root, "/etc/fstab")};
    layout.mountUnitFolders = {under(root, "/etc/systemd/system"), under(root, "/run/systemd/system")};
    layout.applicationFolders = {under(root, "/usr/share/applications"), under(root, "/opt")};
    layout.usersFolder = under(root, "/home");
    layout.settingsFolder = home / ".config";
    layout.dataFolder = home / ".local" / "share";
    layout.cacheFolder = home / ".cache";
    layout.stateFolder = home / ".local" / "state";
    layout.dockerCandidates = {under(root, "/usr/bin/docker"), under(root, "/usr/local/bin/docker")};
    layout.ghCandidates = {under(root, "/usr/bin/gh"), under(root, "/usr/local/bin/gh")};
    layout.lsofCandidates = {under(root, "/usr/bin/lsof"), under(root, "/usr/sbin/lsof")};
    // The folders Debian's packages, the makers' own packages and Snap install each browser's program in.
    layout.browserPrograms = {
        {u"chrome"_s, {u"/opt/google/chrome"_s}},
        {u"chromium"_s, {u"/usr/lib/chromium/"_s, u"/snap/chromium/"_s}},
        {u"edge"_s, {u"/opt/microsoft/msedge"_s}},
        {u"brave"_s, {u"/opt/brave.com/"_s}},
        {u"firefox"_s, {u"/usr/lib/firefox-esr/"_s, u"/usr/lib/firefox/"_s, u"/opt/firefox/"_s, u"/snap/firefox/"_s}},
        {u"opera"_s, {u"/opera/opera"_s}},
        {u"vivaldi"_s, {u"/opt/vivaldi/"_s}},
    };
    layout.gitExecutable = under(root, "/usr/bin/git");
    // Linux has no ditto: our own archive program, installed with the application.
    layout.archivePrograms = {"/usr/bin/unzip", "/usr/bin/zipinfo", SORVALINE_ARCHIVER_PATH};
    layout.mountsDisksPerUser = true;
    // The accounting's parts on Linux, where the system shares one file system with everything else:
    // the distribution's own files (/usr, /boot, /etc and the library and program folders of systems
    // without a merged /usr) are the system part, measured as folders; software installed beside the
    // distribution (/opt, /usr/local, Flatpak and Snap stores, ~/Applications, per-user Flatpak) is
    // the applications part; the home folder's children, the desktop trash and other users' homes are
    // the user's files; /var, /tmp, /srv and /root are system data. Each counts only where it lies on
    // the file system that holds the home folder. Swap files are read from /proc/swaps, so no swap mount
    // is named.
    layout.operatingSystemFolders = {under(root, "/usr"),   under(root, "/boot"),  under(root, "/etc"),
                                     under(root, "/bin"),   under(root, "/sbin"),  under(root, "/lib"),
                                     under(root, "/lib32"), under(root, "/lib64"), under(root, "/libx32")};
    layout.appRoots = {under(root, "/opt"), under(root, "/usr/local"), under(root, "/var/lib/flatpak"),
                       under(root, "/var/lib/snapd/snaps")};
    layout.systemDataFolders = {under(root, "/var"), under(root, "/tmp"), under(root, "/srv"), under(root, "/root")};
    // /tmp itself is shared by everybody and never a root; these are trusted only when private to the user.
    layout.userTempCheck = TempRootCheck::privateFolder;
    layout.claudeTempCandidate = under(root, "/tmp") / claudeTempName();
    layout.claudeTempCheck = TempRootCheck::privateFolder;
    if (auto xdg = baseFolderSetting(environment, "XDG_CONFIG_HOME", home))
        layout.settingsFolder = *xdg;
    if (auto xdg = baseFolderSetting(environment, "XDG_DATA_HOME", home))
        layout.dataFolder = *xdg;
    if (auto xdg = baseFolderSetting(environment, "XDG_CACHE_HOME", home))
        layout.cacheFolder = *xdg;
    if (auto xdg = baseFolderSetting(environment, "XDG_STATE_HOME", home))
        layout.stateFolder = *xdg;
    for (const char* variable : toolSettingVariables)
        if (auto value = absoluteSetting(environment, variable))
            layout.toolSettings.emplace(variable, *value);
    for (const char* variable : toolOptionVariables)
        if (const auto found = environment.find(variable); found != environment.end())
            layout.toolOptions.emplace(variable, found->second);
    layout.toolPlaces = ToolPlaces::forLinux(layout, home);
    layout.folderCounterparts = ToolPlaces::counterpartsForLinux(layout, home);
    layout.desktopEntryFolders = applicationFoldersOf(environment, layout.dataFolder, root);
    // Per-user Flatpak and the desktop's trash lie in the data folder, wherever it is.
    layout.homeAppFolders = {"Applications", layout.dataFolder / "flatpak"};
    layout.homeUserFileFolders = {".Trash", "Library/Mobile Documents", "Library/CloudStorage", layout.dataFolder / "Trash"};
    return layout;
}

QString PlatformLayout::namingFoldersUsed(const QString& text, const std::filesystem::path& home) const
{
    if (kind != Kind::linuxDesktop)
        return text;
    const std::pair<QString, const std::filesystem::path*> named[] = {
        {u"~/.local/share"_s, &dataFolder}, {u"~/.local/state"_s, &stateFolder},
        {u"~/.config"_s, &settingsFolder},  {u"~/.cache"_s, &cacheFolder}};
    QString out = text;
    for (const auto& [name, folder] : named) {
        if (!out.contains(name))
            continue;
        const std::filesystem::path used = folder->lexically_normal();
        if (!used.is_absolute())
            continue;
        QString shown = QString::fromStdString(used.generic_string());
        if (pathIsInside(used, home))
            shown = u"~/"_s + QString::fromStdString(used.lexically_relative(home.lexically_normal()).generic_string());
        while (shown.size() > 1 && shown.endsWith(u'/'))
            shown.chop(1);
        if (shown == name)
            continue;
        // Only the whole name ("~/.cache/pip" names another folder), built piece by piece: a folder's name
        // may hold what a replacement text reads as a back reference.
        const QRegularExpression whole(QRegularExpression::escape(name) + u"(?![\\w/-]|\\.[\\w/-])"_s);
        QString replaced;
        qsizetype from = 0;
        for (auto matches = whole.globalMatch(out); matches.hasNext();) {
            const auto match = matches.next();
            replaced += QStringView(out).sliced(from, match.capturedStart() - from);
            replaced += shown;
            from = match.capturedEnd();
        }
        replaced += QStringView(out).sliced(from);
        out = replaced;
    }
    return out;
}

PlatformLayout PlatformLayout::current(const std::filesystem::path& home)
{
#if defined(__APPLE__)
    PlatformLayout layout = forMacOS(home);
    layout.userTempCandidate = QDir::tempPath().toStdString();
    return layout;
#else
    Environment environment;
    auto read = [&](const char* variable) {
        if (const char* value = std::getenv(variable))
            environment.emplace(variable, value);
    };
    for (const char* variable : baseFolderVariables)
        read(variable);
    for (const char* variable : toolSettingVariables)
        read(variable);
    for (const char* variable : toolOptionVariables)
        read(variable);
    read("XDG_DATA_DIRS");
    PlatformLayout layout = forLinux(home, "/", environment);
    // Unlike Qt's temporary path, no fallback to the shared /tmp.
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/')
        layout.userTempCandidate = tmpdir;
    return layout;
#endif
}

} // namespace sorvaline
