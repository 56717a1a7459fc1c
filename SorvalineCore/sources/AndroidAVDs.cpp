/*
 * Finds Android virtual devices by pairing the .avd folders and .ini files of one folder, and
 * turns each complete pair into a scan item. entriesIn does the pairing, and items passes the
 * complete pairs to item, which measures both parts and decides whether the device is locked.
 * deviceFolders answers a separate question from the same entries: which folders a device really
 * uses according to its .ini, and whether one of them lies on a disk that is not there.
 */
#include "sources/AndroidAVDs.h"

#include "files/FileStatus.h"
#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/MeasurePath.h"
#include "sources/SmallTextFile.h"
#include "sources/SourceHelpers.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"

#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace AndroidAVDs {

namespace {

bool isFolder(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::yes);
    return status && status->isDirectory();
}

bool existsFollowingLinks(const std::filesystem::path& path)
{
    return statusOf(path, FollowLinks::yes).has_value();
}

// Compares text only, so the caller normalizes the path first. The folder itself does not count as
// being inside it.
bool startsWithFolder(const std::string& path, const std::filesystem::path& folder)
{
    std::string prefix = folder.lexically_normal().string();
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    // The closing slash keeps the match to whole names: /Volumes covers /Volumes/Disk/a but not
    // /VolumesOld/a.
    prefix += '/';
    return path.starts_with(prefix);
}

std::filesystem::path fromValue(const QString& value, const std::filesystem::path& base)
{
    const std::filesystem::path given(value.toStdString());
    return given.is_absolute() ? given : base / given;
}

} // namespace

// Gives one spelling per folder, so that results can be compared as strings. weakly_canonical
// resolves the part of the path that exists and keeps the rest, so a missing folder still gets a
// path; if it fails, the normalized text is used. Trailing slashes go, except for the root.
std::string resolvedPath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path.lexically_normal(), error);
    if (error)
        resolved = path.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

Entries entries(const std::filesystem::path& home)
{
    return entriesIn(home / ".android/avd");
}

Entries entriesIn(const std::filesystem::path& folder)
{
    const ChildNames listing = childNames(folder);
    // A folder that could not be listed is flagged, so that it is not mistaken for one without
    // devices.
    if (listing.unreadable)
        return Entries{{}, true};
    std::set<std::string> visible;
    for (const std::string& name : listing.names)
        if (!name.starts_with('.'))
            visible.insert(name);

    // A set, so that Pixel.ini and Pixel.avd give the single device Pixel, and the devices come
    // out in name order.
    std::set<std::string> devices;
    for (const std::string& name : visible)
        for (const std::string_view suffix : {std::string_view(".ini"), std::string_view(".avd")})
            if (name.ends_with(suffix)) {
                devices.insert(name.substr(0, name.size() - suffix.size()));
                break;
            }

    Entries out;
    for (const std::string& name : devices) {
        Entry entry;
        entry.name = QString::fromStdString(name);
        const std::filesystem::path avd = folder / (name + ".avd");
        const std::filesystem::path ini = folder / (name + ".ini");
        // directory and ini are set only when the entry is of the expected kind. namedDirectory
        // and namedIni below need no more than a listed name, so that deviceFoldersBelow can also
        // look into entries of another kind.
        if (entryKind(avd) == EntryKind::directory)
            entry.directory = avd;
        if (entryKind(ini) == EntryKind::file)
            entry.ini = ini;
        if (visible.contains(name + ".avd"))
            entry.namedDirectory = avd;
        if (visible.contains(name + ".ini"))
            entry.namedIni = ini;
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// Splits each line at its first equals sign, so path=/a=b gives the key path with the value /a=b.
// Lines without a key or starting with # are skipped, a repeated key keeps its last value, and an
// empty value is stored as empty.
IniValues parseIni(const QString& text)
{
    static const QRegularExpression lineBreaks(u"\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"_s);
    IniValues values;
    for (const QString& raw : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        values.insert_or_assign(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

// Works for a disk that is absent, since it judges by the text of the path and, if that is not
// under a volume folder, by the text of the link found there. Only one link is read, and only at
// the last part of the path.
bool pointsToVolumes(const std::filesystem::path& url, const std::vector<std::filesystem::path>& volumeFolders)
{
    const auto underVolumes = [&](const std::string& path) {
        return std::any_of(volumeFolders.begin(), volumeFolders.end(),
                           [&](const std::filesystem::path& folder) { return startsWithFolder(path, folder); });
    };
    if (underVolumes(url.lexically_normal().string()))
        return true;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(url, error);
    // Reading fails for anything that is not a link, which then has no second place to point to.
    if (error)
        return false;
    // A relative target counts from the folder that holds the link.
    const std::filesystem::path absolute = target.is_absolute() ? target : url.parent_path() / target;
    return underVolumes(absolute.lexically_normal().string());
}

DeviceFolders deviceFolders(const Entry& entry, const std::filesystem::path& home,
                            const std::vector<std::filesystem::path>& volumeFolders)
{
    return deviceFoldersBelow(entry, home / ".android", volumeFolders);
}

// Candidates come from path, then path.rel, then the listed .avd entry; relative values are taken
// from base. Existing folders are returned in that order, without repeats, and the missing ones
// only decide missingDisk.
DeviceFolders deviceFoldersBelow(const Entry& entry, const std::filesystem::path& base,
                                 const std::vector<std::filesystem::path>& volumeFolders)
{
    DeviceFolders out;
    IniValues values;
    if (entry.namedIni) {
        if (const auto text = readSmallTextFile(*entry.namedIni))
            values = parseIni(*text);
        else if (existsFollowingLinks(*entry.namedIni))
            out.unreadableRegistration = true;
    }

    std::vector<std::filesystem::path> candidates;
    for (const QString& key : {u"path"_s, u"path.rel"_s}) {
        const auto it = values.find(key);
        // The system would end a path at a NUL, and so name another folder than the file does.
        if (it != values.end() && !it->second.isEmpty() && !it->second.contains(QChar(u'\0')))
            candidates.emplace_back(resolvedPath(fromValue(it->second, base)));
    }
    // Added as listed rather than resolved, so that pointsToVolumes can still read it as a link.
    if (entry.namedDirectory)
        candidates.push_back(*entry.namedDirectory);

    // Compared in resolved form, so two spellings count once: with base /home/u/.android,
    // path=/home/u/.android/avd/P.avd and path.rel=avd/P.avd yield one folder.
    std::vector<std::string> accepted;
    for (const std::filesystem::path& candidate : candidates) {
        if (!isFolder(candidate))
            continue;
        const std::string resolved = resolvedPath(candidate);
        if (std::find(accepted.begin(), accepted.end(), resolved) != accepted.end())
            continue;
        accepted.push_back(resolved);
        out.folders.push_back(candidate);
    }
    // A missing candidate alone is no sign of an absent disk; it must also point below one of the
    // volume folders.
    for (const std::filesystem::path& candidate : candidates)
        if (!existsFollowingLinks(candidate) && pointsToVolumes(candidate, volumeFolders)) {
            out.missingDisk = true;
            break;
        }
    return out;
}

// Any name ending in .lock locks the device, except multiinstance.lock.
std::optional<QString> lockFileReason(const std::filesystem::path& deviceFolder)
{
    const ChildNames listing = childNames(deviceFolder);
    const bool lockFile = std::any_of(listing.names.begin(), listing.names.end(), [](const std::string& name) {
        return name.ends_with(".lock") && name != "multiinstance.lock";
    });
    // A folder that cannot be listed might hold a lock file unseen, so it counts as locked.
    if (listing.unreadable || lockFile)
        return Copy::deviceLockFileEmulator();
    return std::nullopt;
}

Item item(const Registered& device, AppActivity& emulator, const Measuring& measuring)
{
    const DirectoryStats folder = measurePath(device.directory, measuring);
    const DirectoryStats ini = measurePath(device.ini, measuring);
    const bool partial = folder.partial || ini.partial;

    // The first reason found is kept: a running emulator, then a lock file in the device folder,
    // then files that could not be read. The last one keeps a device with an incomplete
    // measurement from being offered as unlocked.
    std::optional<QString> lock = emulator.runningLockReason();
    if (!lock)
        lock = lockFileReason(device.directory);
    if (!lock && partial)
        lock = Copy::filesCouldNotRead();

    // The size covers the folder and the .ini, but the last use is taken from the folder alone.
    ScanItem out = ScanItemBuilder(SourceID::android, u"android.avd."_s + device.name,
                                   Copy::androidEmulatorTitle(device.name))
                       .urls({device.directory, device.ini})
                       .size(folder.allocatedBytes + ini.allocatedBytes)
                       .lastTouched(folder.newestModification)
                       .safety(SafetyLevel::yellow)
                       .action(ActionKind::quarantine())
                       .explanation(Explanation{Copy::androidDeviceWhat(device.name), Copy::emulatorCannotStartDevice(),
                                                Copy::restoreQuarantineCreateNew()})
                       .lockedBecause(std::move(lock))
                       .build();
    return Item{std::move(out), partial};
}

ScanResult items(const Entries& found, AppActivity& emulator, const Measuring& measuring)
{
    ScanResult devices;
    for (const Entry& entry : found.entries) {
        // Half a device, such as an .ini without its folder, makes no item, because item needs
        // both paths.
        if (!entry.directory || !entry.ini)
            continue;
        Item made = item(Registered{entry.name, *entry.directory, *entry.ini}, emulator, measuring);
        devices.items.push_back(std::move(made.item));
        devices.partial = devices.partial || made.partial;
    }
    ScanResult summary;
    // entriesIn returns no entries when listing fails, so without this note the result would look
    // like a home without devices.
    if (found.listingFailed) {
        summary.partial = true;
        summary.errors.push_back(someFoldersCouldNotBeRead);
    }
    return ScanResult::merged({devices, summary});
}

} // namespace AndroidAVDs

} // namespace sorvaline
