#include "platform/linux/RingVerdict.h"

#include "files/FileStatus.h"
#include "platform/linux/DetachedNames.h"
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

RingVerdict::Kernel RingVerdict::running()
{
    static const Kernel kernel = [] {
        // Unknown, it is taken for the oldest: what that leaves unknown, it leaves unknown on any kernel.
        Kernel oldest {true, false};
        utsname system {};
        if (::uname(&system) != 0)
            return oldest;
        const std::string_view release = system.release;
        const char* end = release.data() + release.size();
        int major = 0;
        int minor = 0;
        const auto first = std::from_chars(release.data(), end, major);
        if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.'
            || std::from_chars(first.ptr + 1, end, minor).ec != std::errc())
            return oldest;
        const auto since = [&](int wantMajor, int wantMinor) {
            return major > wantMajor || (major == wantMajor && minor >= wantMinor);
        };
        return Kernel {!since(6, 14), since(6, 16)};
    }();
    return kernel;
}

// A table of some size with no slot listed may have been skipped while the ring was busy: read again, a few
// times. Kernels that leave a busy ring out whole list none only for a table of empty slots.
Verdict RingVerdict::read(const std::filesystem::path& fdinfo, const Space* space) const
{
    const Kernel kernel = running();
    std::optional<RingSlots> slots;
    const auto listed = [&] { return slots && (kernel.wholeOrNothing || slots->size == 0 || !slots->names.empty()); };
    for (int attempt = 0; attempt < 32 && !listed(); ++attempt) {
        if (attempt > 0)
            std::this_thread::yield();
        const Text info = readFile(fdinfo);
        if (info.state != Read::ok)
            return verdictOf(info.state);
        slots = ringSlots(info.bytes);
    }
    return listed() ? judge(*slots, space, kernel) : Verdict::failed;
}

Verdict RingVerdict::judge(const RingSlots& slots, const Space* space, Kernel kernel) const
{
    if (!kernel.wholeOrNothing && slots.size > 0 && slots.names.empty())
        return Verdict::failed;
    // Every slot is listed there, on a line of its own: fewer or more lines, or one that is no slot's, a
    // name held a line feed.
    if (kernel.lastNames && (slots.names.size() != slots.size || !slots.whole))
        return Verdict::failed;
    Verdict worst = Verdict::clear;
    std::vector<std::string> placedElsewhere;
    for (const auto& name : slots.names) {
        // An empty slot (a path starts with a slash).
        if (name == "<none>")
            continue;
        // Only a pseudo file's own naming (a pipe's, a socket's, an anonymous file's) gives no path.
        if (!kernel.lastNames && !name.starts_with('/'))
            continue;
        const Verdict verdict = kernel.lastNames ? lastName(name, space) : path(name, space);
        if (verdict == Verdict::holds)
            return verdict;
        if (verdict == Verdict::clear && name.starts_with('/'))
            placedElsewhere.push_back(name);
        take(worst, verdict);
    }
    // A path is written from the root of the file's own mount where no namespace shows that mount any more,
    // with no mark: only what the asked folder holds tells whether the name may be one of its files there.
    if (worst == Verdict::clear && !placedElsewhere.empty()
        && (!q_.regions.onlyTarget()
            || mayNameFileIn(q_.real, q_.folder, q_.regions.targetPlace().path, placedElsewhere)))
        return Verdict::failed;
    return worst;
}

// The kernel names a file from the reader's root, ours, but one that our root does not show from the root of
// its own namespace, most often the holder's: the name is read in both, and placed only where both agree.
Verdict RingVerdict::path(const std::string& name, const Space* space) const
{
    const Space* own = q_.spaces.own();
    if (!space || !own)
        return Verdict::failed;
    std::optional<Verdict> agreed;
    for (const Space* in : {own, space}) {
        // A removed file lies in no folder; a live one named with the removal mark is found by its name.
        errno = 0;
        const FileDescriptor fd = in->open(name, O_PATH | O_NOFOLLOW, RESOLVE_NO_MAGICLINKS);
        const Verdict verdict = fd ? placedAt_(fd)
            : errno == ENOENT && name.ends_with(deletedMark) ? Verdict::clear
                                                            : Verdict::failed;
        if (agreed && *agreed != verdict)
            return Verdict::failed;
        agreed = verdict;
        if (in == space)
            break;
    }
    return *agreed;
}

// A last name alone places nothing: any folder may hold a file of that name. It rules out the asked file
// when it is not that file's one name (a pipe's is empty, a socket's its protocol's).
Verdict RingVerdict::lastName(const std::string& name, const Space* space) const
{
    if (q_.folder)
        return Verdict::failed;
    const std::string asked = std::filesystem::path(q_.real).filename().native();
    if (asked.size() > wholeNameLength || name == asked)
        return Verdict::failed;
    const auto status = statusOf(q_.real, FollowLinks::no);
    if (!status || status->stat.st_nlink != 1)
        return Verdict::failed;
    // A kernel given the later naming keeps its number: a path is placed.
    return name.starts_with('/') ? path(name, space) : Verdict::clear;
}

} // namespace sorvaline::inuse
