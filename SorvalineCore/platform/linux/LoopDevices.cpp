#include "platform/linux/LoopDevices.h"

#include "files/DirectoryStream.h"
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <linux/loop.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The kernel writes the file's whole name as it is, line feeds included, then one line feed: none when the
// text does not end so.
std::optional<std::string> wholeName(const std::string& text)
{
    if (!text.ends_with('\n'))
        return std::nullopt;
    return text.substr(0, text.size() - 1);
}

// The device's file by identity, asked of the device node, where it is the device sysfs names and we may
// open it.
std::optional<Identity> backingIdentity(const std::filesystem::path& node, const std::string& number)
{
    unsigned major = 0;
    unsigned minor = 0;
    const char* end = number.data() + number.size();
    const auto first = std::from_chars(number.data(), end, major);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ':'
        || std::from_chars(first.ptr + 1, end, minor).ec != std::errc())
        return std::nullopt;
    const FileDescriptor device(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    loop_info64 info {};
    if (!device || ::fstat(device.get(), &facts) != 0 || !S_ISBLK(facts.st_mode) || facts.st_rdev != makedev(major, minor)
        || ::ioctl(device.get(), LOOP_GET_STATUS64, &info) != 0)
        return std::nullopt;
    return Identity{static_cast<dev_t>(info.lo_device), static_cast<ino_t>(info.lo_inode)};
}

// One attached device's file. Its name leads to it in our namespace unless it was renamed meanwhile, lies in
// another namespace or on a mount taken away (named from there): where the device tells the file's identity,
// only the file of that identity is placed; where it does not, the name read twice around the look.
Verdict judgeDevice(const MountSpaces& spaces, const UseRegions& regions, const std::filesystem::path& folder,
                    const std::filesystem::path& node, const std::string& name)
{
    const Space* ours = spaces.own();
    if (!ours)
        return Verdict::failed;
    const Text number = readFile(folder / "dev");
    const auto identity = number.state == Read::ok ? backingIdentity(node, firstLine(number.bytes)) : std::nullopt;
    errno = 0;
    const FileDescriptor file =
        ours->open(name, O_PATH | O_NOFOLLOW, RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS);
    const int opening = errno;
    std::optional<Located> located;
    const auto place = file ? spaces.placeDescriptor(file.get(), &located) : std::nullopt;
    if (place && located && (!identity || located->identity == *identity)) {
        const Text again = readFile(folder / "loop/backing_file");
        if (!identity && (again.state != Read::ok || wholeName(again.bytes) != name))
            return Verdict::failed;
        return regions.judge(*place);
    }
    // A name that leads to no file we may open (one in a folder the user may not search) is placed by our
    // table, from the last mount on the way.
    if (!identity && !file && opening != ENOENT)
        if (const auto named = placeByTable(*ours, name)) {
            const Text again = readFile(folder / "loop/backing_file");
            return again.state == Read::ok && wholeName(again.bytes) == name ? regions.judge(*named) : Verdict::failed;
        }
    // A file on no file system the tables list (a subvolume's own device) may lie anywhere.
    if (identity && !regions.relevant(identity->device) && spaces.listsDevice(identity->device))
        return Verdict::clear;
    // Removed, it lies in no folder.
    if (!place && name.ends_with(deletedMark))
        return Verdict::clear;
    return Verdict::failed;
}

} // namespace

Verdict loopDevicesVerdict(const MountSpaces& spaces, const UseRegions& regions, const std::filesystem::path& blockDevices,
                           const std::filesystem::path& deviceNodes)
{
    const auto names = listNames(blockDevices, FollowLinks::yes);
    if (!names)
        return Verdict::failed;
    Verdict worst = Verdict::clear;
    for (const auto& device : *names) {
        if (!device.starts_with("loop"))
            continue;
        const auto folder = blockDevices / device;
        const Text backing = readFile(folder / "loop/backing_file");
        // Not attached.
        if (backing.state == Read::gone)
            continue;
        const auto name = backing.state == Read::ok ? wholeName(backing.bytes) : std::nullopt;
        if (!name) {
            take(worst, Verdict::failed);
            continue;
        }
        const Verdict verdict = judgeDevice(spaces, regions, folder, deviceNodes / device, *name);
        if (verdict == Verdict::holds)
            return verdict;
        take(worst, verdict);
    }
    return worst;
}

} // namespace sorvaline::inuse
