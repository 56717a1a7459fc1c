/*
 * Walks the system-images tree three folder levels deep, takes each innermost folder as one image,
 * and ties images to the virtual devices whose config.ini names them. deviceUsage builds a map
 * from resolved image path to device names; items then lists the images and gives each a
 * quarantine item, locked when a device uses it, when the emulator runs or when something could
 * not be read. Relative paths in the settings are resolved below the SDK folder, so usage must be
 * built with the same folder that items lists.
 */
#include "sources/AndroidImages.h"

#include "model/FileURL.h"
#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/MeasurePath.h"
#include "sources/SmallTextFile.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace AndroidImages {

namespace {

const QString sysdirPrefix = u"image.sysdir."_s;

} // namespace

QString Image::itemID() const
{
    // The slash cannot occur in a folder name, so the three parts stay distinguishable:
    // "android-34", "google_apis" and "x86_64" give "android.image.android-34/google_apis/x86_64".
    return u"android.image."_s + api + u'/' + tag + u'/' + abi;
}

std::vector<std::pair<std::string, std::filesystem::path>> subfolders(const std::filesystem::path& folder,
                                                                     bool& failed)
{
    const VisibleEntries listing = visibleEntries(folder);
    if (listing.unreadable)
        failed = true;
    std::vector<std::pair<std::string, std::filesystem::path>> out;
    for (const VisibleEntry& entry : listing.entries)
        if (entry.kind == EntryKind::directory)
            out.emplace_back(entry.name, folder / entry.name);
    return out;
}

Listing list(const std::filesystem::path& home)
{
    return listSdk(home / "Library/Android/sdk");
}

Listing listSdk(const std::filesystem::path& sdk)
{
    Listing out;
    const std::filesystem::path root = sdk / "system-images";
    // One flag gathers the failures of all three levels: an unreadable tag folder marks the
    // listing as failed, while its readable neighbours still yield their images.
    for (const auto& [api, apiFolder] : subfolders(root, out.failed))
        for (const auto& [tag, tagFolder] : subfolders(apiFolder, out.failed))
            for (const auto& [abi, abiFolder] : subfolders(tagFolder, out.failed))
                out.images.push_back(Image{QString::fromStdString(api), QString::fromStdString(tag),
                                           QString::fromStdString(abi), abiFolder});
    return out;
}

std::vector<std::string> configImagePaths(const AndroidAVDs::IniValues& config, const std::filesystem::path& sdk)
{
    std::vector<std::string> out;
    for (const auto& [key, raw] : config) {
        // The size test drops a bare "image.sysdir." key with nothing after the prefix;
        // "image.sysdir.1" passes.
        if (!key.startsWith(sysdirPrefix) || key.size() <= sysdirPrefix.size())
            continue;
        const QString value = raw.trimmed();
        if (value.isEmpty())
            continue;
        const std::filesystem::path given(value.toStdString());
        if (containsNul(given))
            return {};
        // A relative value such as "system-images/android-34/google_apis/x86_64/" is read below
        // the SDK folder. Resolving also drops the trailing slash, without which the text could
        // not equal the path devicesUsing looks for.
        out.push_back(AndroidAVDs::resolvedPath(given.is_absolute() ? given : sdk / given));
    }
    std::sort(out.begin(), out.end());
    return out;
}

DeviceUsage deviceUsage(const AndroidAVDs::Entries& found, const std::filesystem::path& userFolder,
                        const std::filesystem::path& sdk, const std::vector<std::filesystem::path>& volumeFolders)
{
    DeviceUsage usage;
    usage.partial = found.listingFailed;
    for (const AndroidAVDs::Entry& entry : found.entries) {
        const AndroidAVDs::DeviceFolders folders = AndroidAVDs::deviceFoldersBelow(entry, userFolder, volumeFolders);
        // The device may have a further folder whose settings name an image; those that were found
        // are still read below.
        if (folders.unreadableRegistration || folders.missingDisk)
            usage.partial = true;
        for (const std::filesystem::path& folder : folders.folders) {
            const auto text = readSmallTextFile(folder / "config.ini");
            const std::vector<std::string> paths =
                text ? configImagePaths(AndroidAVDs::parseIni(*text), sdk) : std::vector<std::string>{};
            // No text, or text naming no image, leaves open which image the device uses, so the
            // whole usage turns partial and lockReason then locks every image.
            if (paths.empty()) {
                usage.partial = true;
                continue;
            }
            for (const std::string& path : paths)
                usage.devices[path].push_back(entry.name);
        }
    }
    return usage;
}

QStringList devicesUsing(const std::filesystem::path& image, const DeviceUsage& usage)
{
    const std::string path = AndroidAVDs::resolvedPath(image);
    QStringList names;
    // The added slash keeps neighbours apart: for an image ending in "/x86", a key ending in
    // "/x86_64" does not match, but one ending in "/x86/data" does.
    for (const auto& [key, devices] : usage.devices)
        if (key == path || key.starts_with(path + '/'))
            for (const QString& name : devices)
                names.append(name);
    // A device occurs twice when two of its settings or two of its folders lead to this image.
    names.removeDuplicates();
    names.sort();
    return names;
}

std::optional<QString> lockReason(const Image& image, const DeviceUsage& usage)
{
    // Asked before the names, because with partial usage an empty list of devices proves nothing.
    if (usage.partial)
        return Copy::deviceSettingsCouldNot();
    const QStringList names = devicesUsing(image.url, usage);
    if (!names.isEmpty())
        return Copy::deviceUsesImageRemove(names.join(u", "_s));
    return std::nullopt;
}

Item item(const Image& image, const DeviceUsage& usage, const std::optional<QString>& emulatorRunning,
          const Measuring& measuring)
{
    // The first reason found is the one shown: the devices' use, then the running emulator, then
    // files that could not be measured.
    const DirectoryStats stats = measurePath(image.url, measuring);
    std::optional<QString> lock = lockReason(image, usage);
    if (!lock)
        lock = emulatorRunning;
    if (!lock && stats.partial)
        lock = Copy::filesCouldNotRead();

    ScanItem out = ScanItemBuilder(SourceID::android, image.itemID(),
                                   Copy::androidImageTitle(image.api, image.tag, image.abi))
                       .urls({image.url})
                       .measured(stats)
                       .safety(SafetyLevel::yellow)
                       .action(ActionKind::quarantine())
                       .explanation(Explanation{Copy::androidImageWhat(image.api, image.abi),
                                                Copy::devicesUseImageCannot(), Copy::androidStudioDeviceManager()})
                       .lockedBecause(std::move(lock))
                       .build();
    return Item{std::move(out), stats.partial};
}

ScanResult items(const std::filesystem::path& sdk, const DeviceUsage& usage, AppActivity& emulator,
                 const Measuring& measuring)
{
    const Listing listing = listSdk(sdk);
    ScanResult result;
    // Without images there is nothing to lock, so the emulator is not asked and unreadable device
    // settings do not make the result partial.
    if (!listing.images.empty()) {
        const std::optional<QString> running = emulator.runningLockReason();
        bool measuredPartial = false;
        for (const Image& image : listing.images) {
            Item made = item(image, usage, running, measuring);
            measuredPartial = measuredPartial || made.partial;
            result.items.push_back(std::move(made.item));
        }
        result.partial = usage.partial || measuredPartial;
    }
    result.partial = result.partial || listing.failed;
    // An image that was only partly measured makes the result partial but does not add this
    // message.
    if (listing.failed || (usage.partial && !listing.images.empty()))
        result.errors.push_back(someFoldersCouldNotBeRead);
    return result;
}

} // namespace AndroidImages

} // namespace sorvaline
