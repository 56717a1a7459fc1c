#include "system/linux/MountedStartupVolumes.h"

#include "model/ByteCount.h"
#include "system/FileTimes.h"
#include "system/LedgerKey.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace sorvaline {

namespace {

std::filesystem::path resolved(const std::filesystem::path& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::filesystem::path(real.get()) : path;
}

bool isRealDirectory(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder or file itself, not a link to one.
bool isRealEntry(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

std::optional<std::string> readProcSwaps()
{
    std::ifstream in("/proc/swaps", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

MountedStartupVolumes::MountedStartupVolumes(PlatformLayout layout, std::filesystem::path home, Measure measure,
                                             Sources sources)
    : layout_(std::move(layout)), home_(std::move(home)), measure_(std::move(measure)), sources_(std::move(sources))
{
    if (!sources_.mounts)
        sources_.mounts = [] { return MountTable::read(); };
    if (!sources_.swaps)
        sources_.swaps = readProcSwaps;
}

std::vector<std::filesystem::path> MountedStartupVolumes::swapFiles(std::string_view procSwaps)
{
    std::vector<std::filesystem::path> files;
    std::istringstream lines{std::string(procSwaps)};
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        if (std::exchange(header, false))
            continue;
        std::istringstream fields(line);
        std::string name;
        std::string type;
        if (fields >> name >> type && type == "file")
            files.emplace_back(decodeMountField(name));
    }
    return files;
}

std::optional<std::vector<APFSVolume>> MountedStartupVolumes::list(std::stop_token stop) const
{
    const auto table = sources_.mounts();
    if (!table)
        return std::nullopt;
    const MountTable::Entry* homeMount = table->holding(resolved(home_));
    if (!homeMount)
        return std::nullopt;

    // Another file system's bytes are not part of the used space of the home's file system. Mounts of
    // one source share its space (btrfs subvolumes do, though their device numbers differ).
    const auto onHomeFileSystem = [&](const std::filesystem::path& path) {
        const MountTable::Entry* mount = table->holding(resolved(path));
        return mount && MountTable::sameFileSystem(*mount, *homeMount);
    };
    // The walk of a folder leaves out what lies on another device, so only what it counted is carved out.
    const auto sameDevice = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        struct stat first {};
        struct stat second {};
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
    };

    std::vector<std::filesystem::path> swapFilesHere;
    std::vector<APFSVolume> swapVolumes;
    if (const auto swaps = sources_.swaps()) {
        for (const auto& file : swapFiles(*swaps)) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !onHomeFileSystem(file))
                continue;
            swapFilesHere.push_back(file);
            swapVolumes.push_back(APFSVolume{QString::fromStdString(file.native()), {QStringLiteral("VM")},
                                             allocatedSize(st)});
        }
    }

    // Folders of other parts and swap files are counted where they belong, not in the system part.
    std::vector<std::filesystem::path> carvedOut = layout_.appRoots;
    carvedOut.insert(carvedOut.end(), layout_.systemDataFolders.begin(), layout_.systemDataFolders.end());
    carvedOut.insert(carvedOut.end(), swapFilesHere.begin(), swapFilesHere.end());

    std::vector<APFSVolume> volumes;
    for (const auto& folder : layout_.operatingSystemFolders) {
        // Links such as /lib -> usr/lib on a merged /usr would count their target twice.
        if (!isRealDirectory(folder) || !onHomeFileSystem(folder))
            continue;
        const DirectoryStats whole = measure_(folder, stop);
        std::int64_t bytes = whole.allocatedBytes;
        bool partial = whole.partial;
        const LedgerKey key = ledgerKey(folder);
        for (const auto& inner : carvedOut) {
            if (isStrictKeyPrefix(key, ledgerKey(inner)) && isRealEntry(inner) && sameDevice(inner, folder)) {
                const DirectoryStats carved = measure_(inner, stop);
                bytes = saturatingSub(bytes, carved.allocatedBytes);
                partial = partial || carved.partial;
            }
        }
        volumes.push_back(APFSVolume{QString::fromStdString(folder.native()), {QStringLiteral("System")},
                                     std::max<std::int64_t>(bytes, 0), partial});
    }
    volumes.insert(volumes.end(), swapVolumes.begin(), swapVolumes.end());
    return volumes;
}

} // namespace sorvaline
