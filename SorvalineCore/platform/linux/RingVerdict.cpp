#include "platform/linux/RingVerdict.h"

#include "files/FileStatus.h"
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/utsname.h>
#include <thread>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The longest name a dentry keeps whole in itself on the kernels that list last names; a longer one's
// slot shows whatever that memory holds.
constexpr std::size_t wholeNameLength = 31;

} // namespace

bool RingVerdict::kernelListsLastNames()
{
    static const bool lastNames = [] {
        utsname system {};
        if (::uname(&system) != 0)
            return true;
        const std::string_view release = system.release;
        int major = 0;
        int minor = 0;
        const auto first = std::from_chars(release.data(), release.data() + release.size(), major);
        if (first.ec != std::errc() || first.ptr == release.data() + release.size() || *first.ptr != '.'
            || std::from_chars(first.ptr + 1, release.data() + release.size(), minor).ec != std::errc())
            return true;
        return major < 6 || (major == 6 && minor < 14);
    }();
    return lastNames;
}

// The kernel skips the table while the ring's lock is held elsewhere: read again, a few times.
Verdict RingVerdict::read(const std::filesystem::path& fdinfo, const Space* space) const
{
    std::optional<RingSlots> slots;
    for (int attempt = 0; attempt < 32 && !slots; ++attempt) {
        if (attempt > 0)
            std::this_thread::yield();
        const Text info = readFile(fdinfo);
        if (info.state != Read::ok)
            return verdictOf(info.state);
        slots = ringSlots(info.bytes);
    }
    return slots ? judge(*slots, space, kernelListsLastNames()) : Verdict::failed;
}

Verdict RingVerdict::judge(const RingSlots& slots, const Space* space, bool lastNames) const
{
    // Every slot is listed there: fewer or more lines, a name held a line feed.
    if (lastNames && slots.names.size() != slots.size)
        return Verdict::failed;
    Verdict worst = Verdict::clear;
    for (const auto& name : slots.names) {
        // An empty slot (a path starts with a slash).
        if (name == "<none>")
            continue;
        if (lastNames) {
            take(worst, lastName(name));
            continue;
        }
        // Only a pseudo file's own naming (a pipe's, a socket's, an anonymous file's) gives no path.
        if (!name.starts_with('/'))
            continue;
        if (!space) {
            take(worst, Verdict::failed);
            continue;
        }
        // A removed file lies in no folder; a live one named with the removal mark is found by its name.
        errno = 0;
        const FileDescriptor fd = space->open(name, O_PATH | O_NOFOLLOW, RESOLVE_NO_MAGICLINKS);
        if (!fd && errno == ENOENT && name.ends_with(deletedMark))
            continue;
        const Verdict verdict = fd ? placedAt_(fd) : Verdict::failed;
        if (verdict == Verdict::holds)
            return verdict;
        take(worst, verdict);
    }
    return worst;
}

// A last name alone places nothing: any folder may hold a file of that name. It rules out the asked file
// when it is not that file's one name (a pipe's is empty, a socket's its protocol's).
Verdict RingVerdict::lastName(const std::string& name) const
{
    if (q_.folder)
        return Verdict::failed;
    const std::string asked = std::filesystem::path(q_.real).filename().native();
    if (asked.size() > wholeNameLength || name == asked)
        return Verdict::failed;
    const auto status = statusOf(q_.real, FollowLinks::no);
    return status && status->stat.st_nlink == 1 ? Verdict::clear : Verdict::failed;
}

} // namespace sorvaline::inuse
