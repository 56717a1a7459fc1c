#pragma once
// Every operating-system path the system relies on, for macOS and for Linux.
#include "system/ToolPlaces.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

// A folder the catalogues name by its place in a macOS home folder ("/"-separated), and the place where the
// same tool keeps it on this platform: below the home, or in a base folder the user moved outside it.
struct FolderCounterpart {
    QString catalogued;
    ToolPlace here;
    bool operator==(const FolderCounterpart&) const = default;
};

// The place of a catalogued home-relative `path`: its leading catalogued folder (whole components) replaced
// by its counterpart's place; none when no counterpart covers it.
std::optional<ToolPlace> counterpartPlace(const std::vector<FolderCounterpart>& counterparts, const QString& path);
// The counterpart's place, else `path` below `home`.
ToolPlace cataloguedPlace(const std::vector<FolderCounterpart>& counterparts, const QString& path,
                          const std::filesystem::path& home);

struct PlatformLayout {
    // Which platform's implementations serve this layout; only platform/ThisMachine decides by it,
    // everything else reads the layout's paths and capabilities below.
    enum class Kind { macOS, linuxDesktop };
    Kind kind = Kind::linuxDesktop;

    // Folders where unplugged volumes were mounted (macOS: /Volumes).
    std::vector<std::filesystem::path> volumeMountFolders;
    // The process's own mount table, where disks may mount anywhere (Linux); none where unplugged volumes
    // were mounted only below the folders above.
    std::optional<std::filesystem::path> mountTableFile;
    // Read only, to tell a disk that is not mounted now from a folder that is gone: the files that say
    // where file systems mount (fstab), and the folders whose "*.mount" units say so.
    std::vector<std::filesystem::path> fileSystemTables;
    std::vector<std::filesystem::path> mountUnitFolders;
    // Links named by file systems' own UUIDs, each leading to the device holding that file system.
    std::optional<std::filesystem::path> volumeUUIDLinks;
    // Folders holding applications installed for everybody.
    std::vector<std::filesystem::path> applicationFolders;
    // Folders searched for "<id>.desktop" to name a running application: the data folder's and the shared
    // data folders' "applications" (Linux).
    std::vector<std::filesystem::path> desktopEntryFolders;
    // The folder holding the users' home folders.
    std::filesystem::path usersFolder;
    // Where the settings domain of the bundle identifier is kept, for the given home folder.
    std::filesystem::path settingsFolder;
    // The folder in which the application keeps its own data folder (stores, logs, archives); on Linux
    // the data base folder where tools keep their data too.
    std::filesystem::path dataFolder;
    // The base folders where tools keep caches and state (logs, histories): absolute paths.
    std::filesystem::path cacheFolder;
    std::filesystem::path stateFolder;
    // Absolute folders that tools' own environment settings name (npm_config_cache, GOCACHE, ...), by
    // variable name; a relative or empty value is not kept, so a tool's default place stands.
    std::map<std::string, std::filesystem::path> toolSettings;
    std::optional<std::filesystem::path> toolSetting(const std::string& variable) const;
    // Tools' settings that are not one folder (a list of folders, command-line options), as given.
    std::map<std::string, std::string> toolOptions;
    // Program paths searched for optional tools, by tool name.
    std::vector<std::filesystem::path> dockerCandidates;
    std::vector<std::filesystem::path> ghCandidates;
    std::vector<std::filesystem::path> lsofCandidates;
    // What in a running process's command path means a browser is open (its bundle, its program folder),
    // by the browser's key.
    std::map<QString, QStringList> browserPrograms;
    // Where no xcode-select answers, git counts as ready when this file is executable.
    std::optional<std::filesystem::path> gitExecutable;
    // The programs that test, list, make and extract the archive store's zip files.
    struct ArchivePrograms {
        std::filesystem::path tester;   // unzip -tq
        std::filesystem::path lister;   // zipinfo -1
        std::filesystem::path archiver; // ditto's create and extract argument shapes
    };
    ArchivePrograms archivePrograms;
    // Whether the simulator control tool can exist here at all ("xcrun simctl").
    bool hasSimulatorTools = false;

    // Whether some home folders can be read only with the user's Full Disk Access grant.
    bool hasFullDiskAccessGate = false;
    // Whether the system keeps local snapshots that tmutil lists.
    bool hasLocalSnapshots = false;
    // Whether removable disks are mounted one level deeper, in a folder per user inside a mount folder.
    bool mountsDisksPerUser = false;
    // The disk accounting's parts. Mounts whose used bytes make up the operating system, and the swap
    // mount, when no volume list exists.
    std::vector<std::filesystem::path> systemVolumeMounts;
    std::optional<std::filesystem::path> swapVolumeMount;
    // Folders measured as the operating system where it shares its file system with everything else.
    std::vector<std::filesystem::path> operatingSystemFolders;
    // The applications part: shared folders, and folders relative to the home folder (or absolute).
    std::vector<std::filesystem::path> appRoots;
    std::vector<std::filesystem::path> homeAppFolders;
    // Folders relative to the home folder (or absolute) counted as the user's files besides the home
    // folder's own children.
    std::vector<std::filesystem::path> homeUserFileFolders;
    std::vector<std::filesystem::path> sharedUserFolders;
    // Folders outside the home whose bytes are system data the computer needs; a permission failure
    // in one of them is reported as folders only an administrator can read.
    std::vector<std::filesystem::path> systemDataFolders;

    // How a temporary root is trusted before its old contents may be removed directly.
    enum class TempRootCheck {
        // Its real path has the per-user shape /private/var/folders/<a>/<b>/T and is private to the user.
        perUserFolderShape,
        // A real folder, not a link, owned by the user.
        ownedFolder,
        // A folder owned by the user that nobody else can write to, with no link anywhere on its path.
        privateFolder,
    };
    // The user's temporary folder as this process's environment names it; none when it names none.
    std::optional<std::filesystem::path> userTempCandidate;
    TempRootCheck userTempCheck = TempRootCheck::privateFolder;
    // The folder Claude Code keeps for this user.
    std::filesystem::path claudeTempCandidate;
    TempRootCheck claudeTempCheck = TempRootCheck::privateFolder;

    // Tool folders that this platform keeps elsewhere than macOS does, for the sources whose rows name
    // their folders by their macOS place.
    std::vector<FolderCounterpart> folderCounterparts;
    // Where the tools keep the folders that keyed patterns and rows read on this platform; a key missing
    // here keeps the catalogue's own home-relative place.
    ToolPlaceTable toolPlaces;
    // The places of `key`, else the catalogued home-relative path (through the counterparts) below `home`.
    std::vector<ToolPlace> places(const QString& key, const QString& catalogued, const std::filesystem::path& home) const;
    // Where a catalogued home-relative path lies on this platform.
    ToolPlace cataloguedPlace(const QString& cataloguedPath, const std::filesystem::path& home) const
    {
        return sorvaline::cataloguedPlace(folderCounterparts, cataloguedPath, home);
    }

    // `text` with each base folder it names by its default place ("~/.cache") named where this layout keeps
    // it: "~/..." inside `home`, else its whole path.
    QString namingFoldersUsed(const QString& text, const std::filesystem::path& home) const;

    // Every absolute path prefixed with `root`, so tests can lay a layout over a temporary folder.
    static PlatformLayout forMacOS(const std::filesystem::path& home, const std::filesystem::path& root = "/");
    // `environment` holds the XDG base-folder and tool settings by variable name, as the process's
    // environment gives them.
    using Environment = std::map<std::string, std::string>;
    static PlatformLayout forLinux(const std::filesystem::path& home, const std::filesystem::path& root = "/",
                                   const Environment& environment = {});
    // The layout of the machine this process runs on.
    static PlatformLayout current(const std::filesystem::path& home);
};

} // namespace sorvaline
