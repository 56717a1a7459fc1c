#pragma once
// The Android emulator's virtual devices in ".android/avd": their registrations, their folders, and
// one quarantine item per properly registered device.
#include "model/ScanResult.h"
#include "system/AppActivity.h"
#include "sources/MeasurePath.h"

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

namespace AndroidAVDs {

// One device name found in the device folder, complete or not.
struct Entry {
    QString name;
    std::optional<std::filesystem::path> directory;      // "<name>.avd" when it is a real folder
    std::optional<std::filesystem::path> ini;            // "<name>.ini" when it is a plain file
    std::optional<std::filesystem::path> namedDirectory; // "<name>.avd" whenever listed
    std::optional<std::filesystem::path> namedIni;       // "<name>.ini" whenever listed
    bool operator==(const Entry&) const = default;
};

struct Entries {
    std::vector<Entry> entries; // by name
    bool listingFailed = false;
};

struct Registered {
    QString name;
    std::filesystem::path directory;
    std::filesystem::path ini;
};

struct DeviceFolders {
    std::vector<std::filesystem::path> folders; // existing folders, no two resolving alike
    bool unreadableRegistration = false;        // the ".ini" is there but could not be read
    bool missingDisk = false;                   // a named folder lies on a disk that is not connected
};

using IniValues = std::map<QString, QString>;

Entries entries(const std::filesystem::path& home);
// The devices registered in an avd folder (on the Mac, ".android/avd" in the home folder).
Entries entriesIn(const std::filesystem::path& avdFolder);
// Key and value lines; "#" comments; the last of equal keys wins; values may hold "=".
IniValues parseIni(const QString& text);
// `volumeFolders`: where disks that may be unplugged are mounted.
DeviceFolders deviceFolders(const Entry& entry, const std::filesystem::path& home,
                            const std::vector<std::filesystem::path>& volumeFolders);
// The same with relative paths read below `userFolder` (the folder holding the avd folder).
DeviceFolders deviceFoldersBelow(const Entry& entry, const std::filesystem::path& userFolder,
                                 const std::vector<std::filesystem::path>& volumeFolders);
bool pointsToVolumes(const std::filesystem::path& url, const std::vector<std::filesystem::path>& volumeFolders);
std::optional<QString> lockFileReason(const std::filesystem::path& deviceFolder);

struct Item {
    ScanItem item;
    bool partial = false;
};
Item item(const Registered& device, AppActivity& emulator, const Measuring& measuring = {});
ScanResult items(const Entries& found, AppActivity& emulator, const Measuring& measuring = {});

// The path with "." and ".." removed and the links of its existing part resolved, without a trailing "/".
std::string resolvedPath(const std::filesystem::path& path);

} // namespace AndroidAVDs

} // namespace sorvaline
