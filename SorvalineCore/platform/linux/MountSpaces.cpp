#include "platform/linux/MountSpaces.h"

#include "platform/linux/QuestionHandles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// A folder of a file system joined with a path below it ("" or "/..." as names give it).
std::string joined(const std::string& folder, std::string_view below)
{
    if (below.empty())
        return folder;
    if (folder == "/")
        return std::string(below);
    return folder + std::string(below);
}

// A table as read through a chroot's process names its mount points from the chroot's root: the root's
// name in the namespace goes before each.
MountTable tableOf(const std::string& text, const std::string& prefix)
{
    MountTable table = MountTable::parse(text);
    if (prefix.empty())
        return table;
    std::vector<MountTable::Entry> entries = table.entries();
    for (auto& entry : entries)
        entry.mountPoint = joined(prefix, entry.mountPoint == "/" ? std::string() : entry.mountPoint.native());
    return MountTable(std::move(entries));
}

} // namespace

// A process whose first thread has ended lives on in the others, and only they still show the namespace.
// Read through the process's held entry, the kernel walks no path to it.
std::pair<std::filesystem::path, Text> MountSpaces::liveThread(const std::filesystem::path& processDir, int pinned)
{
    // Most processes' first thread lives: they are settled without listing their threads. The
    // entry's own link is its first thread's.
    const auto first = processDir / "task" / processDir.filename();
    if (Text key = pinned >= 0 ? readLinkAt(pinned, "ns/mnt") : readLink(first / "ns/mnt"); key.state != Read::gone)
        return std::pair{first, std::move(key)};
    // A zombie, most often, told without listing its threads or reading its state: its namespaces go
    // only after its files and folders, so a first thread without them that is its only thread holds
    // nothing.
    if (pinned >= 0 ? singleThreaded(pinned) : singleThreaded(processDir))
        return std::pair{processDir, Text{Read::gone, {}}};
    Read listed = Read::ok;
    const auto tasks = numberedEntries(processDir / "task", listed);
    if (!tasks)
        return std::pair{processDir, Text{listed, {}}};
    Text key{Read::gone, {}};
    for (const auto tid : *tasks) {
        // A zombie lists only its first thread, already found ended.
        if (std::to_string(tid) == processDir.filename().native())
            continue;
        const auto task = processDir / "task" / std::to_string(tid);
        key = readLink(task / "ns/mnt");
        if (key.state != Read::gone)
            return std::pair{task, key};
    }
    return std::pair{processDir, key};
}


std::optional<Located> locate(int at, const char* path, int flags, int& error)
{
    struct statx facts {};
    if (::statx(at, path, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_NLINK | STATX_CTIME,
                &facts)
        != 0) {
        error = errno;
        return std::nullopt;
    }
    Located located;
    located.identity = {makedev(facts.stx_dev_major, facts.stx_dev_minor), facts.stx_ino};
    if (facts.stx_mask & STATX_MNT_ID)
        located.mountID = static_cast<int>(facts.stx_mnt_id);
    located.directory = S_ISDIR(facts.stx_mode);
    if (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        located.mountRoot = (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (facts.stx_mask & STATX_NLINK)
        located.links = facts.stx_nlink;
    const auto nanoseconds = [](const statx_timestamp& t) { return t.tv_sec * 1'000'000'000 + t.tv_nsec; };
    located.changed = nanoseconds(facts.stx_ctime);
    return located;
}

dev_t deviceOf(const MountTable::Entry& entry) { return makedev(entry.major, entry.minor); }

std::optional<Place> placeByName(const MountTable::Entry& mount, const std::string& name)
{
    const std::string point = mount.mountPoint.native();
    if (!name.starts_with('/') || !isAtOrBelow(name, point))
        return std::nullopt;
    const std::string_view within = point == "/" ? std::string_view(name) : std::string_view(name).substr(point.size());
    return Place{deviceOf(mount), joined(normalizedPath(mount.root), within == "/" ? std::string_view() : within)};
}

std::optional<Place> placeByTable(const Space& space, const std::string& name)
{
    const MountTable::Entry* last = nullptr;
    for (const auto& entry : space.table.entries())
        if (isAtOrBelow(name, entry.mountPoint.native())
            && (!last || entry.mountPoint.native().size() >= last->mountPoint.native().size()))
            last = &entry;
    return last ? placeByName(*last, name) : std::nullopt;
}

bool MountSpaces::learnOwn()
{
    const Text own = readLink("/proc/self/ns/mnt");
    if (own.state != Read::ok || !learn(own.bytes, "/proc/self", "/"))
        return false;
    own_ = own.bytes;
    // Our entry there lists our id in each namespace from the one that /proc shows down to ours: one id,
    // ours, only where the two are the same.
    const auto ids = fieldNumbers(readToField(AT_FDCWD, (procRoot_ / "self/status").c_str(), "NSpid:").bytes, "NSpid:");
    idsOurs_ = ids.size() == 1 && ids.front() == static_cast<std::uint64_t>(::getpid());
    return true;
}

// Reads a namespace's mount table once, through `processDir` if its root is the namespace's root.
bool MountSpaces::learn(const std::string& key, const std::filesystem::path& processDir,
                        const std::filesystem::path& root, const std::string& prefix)
{
    const auto known = spaces_.find(key);
    if (known != spaces_.end() && (known->second->prefix.empty() || !prefix.empty()))
        return true;
    FileDescriptor mountinfo(::open((processDir / "mountinfo").c_str(), O_RDONLY | O_CLOEXEC));
    FileDescriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!mountinfo || !rootFd)
        return false;
    // The process may have ended, and its number gone to another, before the table was opened: the
    // table is this namespace's only if the link still names it now that the table is held.
    if (readLink(processDir / "ns/mnt").bytes != key)
        return false;
    const Text text = readAll(mountinfo.get());
    if (text.state != Read::ok)
        return false;
    auto space = std::make_unique<Space>();
    space->table = tableOf(text.bytes, prefix);
    space->root = std::move(rootFd);
    space->prefix = prefix;
    space->mountinfo = std::move(mountinfo);
    QuestionHandles::add(space->root.get());
    QuestionHandles::add(space->mountinfo.get());
    const Space* partial = known != spaces_.end() ? known->second.get() : nullptr;
    for (const auto& entry : space->table.entries()) {
        space->byID.emplace(entry.mountID, &entry);
        const auto [listed, added] = mounts_.emplace(entry.mountID, &entry);
        if (!added && partial && partial->byID.contains(entry.mountID))
            listed->second = &entry;
    }
    // What was placed against the partial table keeps pointing into it until the question ends.
    if (partial)
        retired_.push_back(std::move(known->second));
    spaces_.insert_or_assign(key, std::move(space));
    return true;
}

bool MountSpaces::learnOf(std::int32_t pid, const std::filesystem::path& task, const Text& key)
{
    keys_[pid] = key;
    if (key.state != Read::ok)
        return false;
    // A table read through a chroot lists only the mounts below it: the namespace is read again
    // through the first process that sees it whole.
    const Space* known = space(key.bytes);
    if (known && known->prefix.empty())
        return false;
    // The kernel names a file in another namespace from that namespace's root, while a chroot's
    // process lists the mounts below its root from there: its root's name goes before them.
    const Text root = readLink(task / "root");
    if (root.state != Read::ok || !root.bytes.starts_with('/'))
        return false;
    const std::string prefix = root.bytes == "/" ? std::string() : normalizedPath(root.bytes);
    if (known && !prefix.empty())
        return false;
    return learn(key.bytes, task, task / "root", prefix);
}

Space::~Space()
{
    QuestionHandles::remove(root.get());
    QuestionHandles::remove(mountinfo.get());
}

FileDescriptor Space::open(const std::string& name, int flags, std::uint64_t resolve) const
{
    if (!name.starts_with('/') || (!prefix.empty() && !isAtOrBelow(name, prefix)))
        return FileDescriptor();
    const std::string below = prefix.empty() ? name.substr(1) : name.substr(std::min(name.size(), prefix.size() + 1));
    return openInside(root.get(), below.empty() ? "." : below, flags, resolve | RESOLVE_IN_ROOT);
}

FileDescriptor openInside(int at, const std::string& name, int flags, std::uint64_t resolve)
{
    open_how how {};
    how.flags = std::uint64_t(flags) | O_CLOEXEC;
    how.resolve = resolve;
    for (int attempt = 0;; ++attempt) {
        FileDescriptor fd(static_cast<int>(::syscall(SYS_openat2, at, name.c_str(), &how, sizeof how)));
        if (fd || errno != EAGAIN || attempt == 64)
            return fd;
    }
}

Text MountSpaces::keyOf(std::int32_t pid) const
{
    const auto found = keys_.find(pid);
    return found == keys_.end() ? Text{} : found->second;
}

const Space* MountSpaces::space(const std::string& key) const
{
    const auto found = spaces_.find(key);
    return found == spaces_.end() ? nullptr : found->second.get();
}

const MountTable::Entry* MountSpaces::mount(int id) const
{
    {
        const std::lock_guard lock(consultedMutex_);
        consulted_.insert(id);
    }
    const auto found = mounts_.find(id);
    return found == mounts_.end() ? nullptr : found->second;
}

bool MountSpaces::listsDevice(dev_t device) const
{
    return std::ranges::any_of(mounts_, [&](const auto& mount) { return deviceOf(*mount.second) == device; });
}

std::vector<const MountTable::Entry*> MountSpaces::wholeMounts(dev_t device) const
{
    std::vector<const MountTable::Entry*> whole;
    if (const Space* ours = own())
        for (const auto& entry : ours->table.entries())
            if (deviceOf(entry) == device && normalizedPath(entry.root) == "/")
                whole.push_back(&entry);
    return whole;
}

bool MountSpaces::rereadChanged(std::string& what, bool& ownChanged)
{
    ownChanged = false;
    for (auto& [key, space] : spaces_) {
        // Asking clears the kernel's mark: a change after this is marked anew.
        pollfd table{space->mountinfo.get(), POLLPRI, 0};
        if (::poll(&table, 1, 0) < 0) {
            what = "the mounts of " + key + " could not be watched";
            return false;
        }
        if ((table.revents & (POLLPRI | POLLERR)) == 0)
            continue;
        const Text text = ::lseek(space->mountinfo.get(), 0, SEEK_SET) == 0 ? readAll(space->mountinfo.get()) : Text{Read::failed, {}};
        if (text.state != Read::ok) {
            what = "the mounts of " + key + " could not be read again";
            return false;
        }
        auto fresh = std::make_unique<Space>();
        fresh->table = tableOf(text.bytes, space->prefix);
        for (const auto& entry : fresh->table.entries())
            fresh->byID.emplace(entry.mountID, &entry);
        const std::string named = "the mounts of " + key;
        what += (what.empty() ? "" : "; ") + named;
        {
            const std::lock_guard lock(consultedMutex_);
            for (const auto& [id, before] : space->byID) {
                const auto now = fresh->byID.find(id);
                if (consulted_.contains(id) && (now == fresh->byID.end() || *now->second != *before)) {
                    what = named + ": " + before->mountPoint.native() + " went or changed while a file on it was placed";
                    return false;
                }
            }
            for (const auto& [id, now] : fresh->byID) {
                if (space->byID.contains(id))
                    continue;
                if (consulted_.contains(id) && !mounts_.contains(id)) {
                    what = named + ": " + now->mountPoint.native() + " came while a file on it was placed";
                    return false;
                }
                if (now->fileSystemType == "overlay") {
                    what = named + ": an overlay came at " + now->mountPoint.native();
                    return false;
                }
            }
        }
        ownChanged = ownChanged || key == own_;
        for (const auto& [id, before] : space->byID)
            if (const auto listed = mounts_.find(id); listed != mounts_.end() && listed->second == before)
                mounts_.erase(listed);
        for (const auto& [id, now] : fresh->byID)
            mounts_.insert_or_assign(id, now);
        // The held files move to the new table; what was placed against the old keeps pointing into it.
        fresh->root = std::move(space->root);
        fresh->mountinfo = std::move(space->mountinfo);
        fresh->prefix = space->prefix;
        retired_.push_back(std::move(space));
        space = std::move(fresh);
    }
    return true;
}

std::optional<Place> MountSpaces::placeDescriptor(int fd, std::optional<Located>* located) const
{
    int error = 0;
    const auto facts = locate(fd, "", AT_EMPTY_PATH, error);
    if (located)
        *located = facts;
    const MountTable::Entry* entry = facts ? mount(facts->mountID) : nullptr;
    if (!entry)
        return std::nullopt;
    const Text name = readLink("/proc/self/fd/" + std::to_string(fd));
    if (name.state != Read::ok)
        return std::nullopt;
    return placeByName(*entry, name.bytes);
}

} // namespace sorvaline::inuse
