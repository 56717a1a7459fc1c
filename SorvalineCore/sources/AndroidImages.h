#pragma once
// The Android SDK's system images ("Library/Android/sdk/system-images/<api>/<tag>/<abi>"), which
// devices use them, and one quarantine item per image.
#include "model/ScanResult.h"
#include "sources/AndroidAVDs.h"
#include "system/AppActivity.h"
#include "sources/MeasurePath.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvaline {

namespace AndroidImages {

struct Image {
    QString api;
    QString tag;
    QString abi;
    std::filesystem::path url;

    QString itemID() const;
    bool operator==(const Image&) const = default;
};

struct Listing {
    std::vector<Image> images;
    bool failed = false;
};

// Image folder paths (links resolved, no trailing "/") to the devices naming them, in the order met.
struct DeviceUsage {
    std::map<std::string, std::vector<QString>> devices;
    // Some device's settings were not fully readable.
    bool partial = false;
};

Listing list(const std::filesystem::path& home);
// The images of an SDK folder (on the Mac, "Library/Android/sdk" in the home folder).
Listing listSdk(const std::filesystem::path& sdk);
// Visible real folders, by name; sets `failed` when the listing fails, never clears it.
std::vector<std::pair<std::string, std::filesystem::path>> subfolders(const std::filesystem::path& folder,
                                                                     bool& failed);
// `userFolder`: the folder holding the avd folder, below which devices' relative paths are read.
DeviceUsage deviceUsage(const AndroidAVDs::Entries& found, const std::filesystem::path& userFolder,
                        const std::filesystem::path& sdk, const std::vector<std::filesystem::path>& volumeFolders);
// The resolved image folders the settings name, sorted; none at all when a value holds a NUL, since
// the image it names cannot be told and the device's settings then count as unreadable.
std::vector<std::string> configImagePaths(const AndroidAVDs::IniValues& config, const std::filesystem::path& sdk);
// Unique and sorted; a device naming a folder inside the image counts.
QStringList devicesUsing(const std::filesystem::path& image, const DeviceUsage& usage);
std::optional<QString> lockReason(const Image& image, const DeviceUsage& usage);

struct Item {
    ScanItem item;
    bool partial = false;
};
Item item(const Image& image, const DeviceUsage& usage, const std::optional<QString>& emulatorRunning,
          const Measuring& measuring = {});
ScanResult items(const std::filesystem::path& sdk, const DeviceUsage& usage, AppActivity& emulator,
                 const Measuring& measuring = {});

} // namespace AndroidImages

} // namespace sorvaline
