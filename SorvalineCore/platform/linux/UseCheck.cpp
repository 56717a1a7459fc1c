#include "platform/linux/UseCheck.h"

#include "files/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"
#include "system/MountTable.h"
#include "system/OpenFileProbe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <linux/kcmp.h>
#include <linux/openat2.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvaline {

namespace {

using namespace proc;

// holds: the process holds the asked file or something in the asked folder; clear: it holds nothing
// there, or it went away; refused: the kernel does not let us inspect the process; failed: what it
// holds could not be placed.
enum class Verdict { holds, clear, refused, failed };

Verdict verdictOf(Read state)
{
    switch (state) {
    case Read::ok:
    case Read::gone:
        return Verdict::clear;
    case Read::refused:
        return Verdict::refused;
    case Read::failed:
        break;
    }
    return Verdict::failed;
}

// The worse of two verdicts short of "holds": a failure outweighs a refusal.
void take(Verdict& worst, Verdict verdict)
{
    if (verdict == Verdict::failed || (verdict == Verdict::refused && worst != Verdict::failed))
        worst = verdict;
}

// Where a file lies: its file system, by the device the mount table gives it, and its path within
// that file system. Every mount of one file system shows the same places, whatever its mount point.
struct Place {
    dev_t device = 0;
    std::string path;
};

// What statx tells of a file without asking a network or FUSE file system to refresh its cache.
struct Located {
    Identity identity;
    int mountID = -1;
    bool directory = false;
    std::optional<bool> mountRoot; // unknown on kernels that do not say
    std::uint32_t links = 1;
};

std::optional<Located> locate(int at, const char* path, int flags, int& error)
{
    struct statx facts {};
    if (::statx(at, path, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_NLINK, &facts)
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
    return located;
}

dev_t deviceOf(const MountTable::Entry& entry) { return makedev(entry.major, entry.minor); }

// A folder of a file system joined with a path below it ("" or "/..." as names give it).
std::string joined(const std::string& folder, std::string_view below)
{
    if (below.empty())
        return folder;
    if (folder == "/")
        return std::string(below);
    return folder + std::string(below);
}

// The mount table of one mount namespace, read through a process whose root is that namespace's
// root, so that its mount points and the kernel's names for files are written from the same root.
struct Space {
    MountTable table;
    FileDescriptor root; // where this namespace's names resolve
    std::map<int, const MountTable::Entry*> byID;
};

// The folders an overlay is built from, as its options list them.
struct Layer {
    bool work = false;
    std::string path;
};

std::vector<Layer> overlayLayers(const std::string& options)
{
    std::vector<Layer> layers;
    const auto split = [](std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = text.find(separator, start);
            parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
            if (at == std::string_view::npos)
                return parts;
            start = at + 1;
        }
    };
    // A comma or colon within a folder's name is written as an octal escape, so both split safely.
    for (const auto option : split(options, ',')) {
        const auto equals = option.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = option.substr(0, equals);
        const std::string_view value = option.substr(equals + 1);
        if (key == "lowerdir") {
            for (const auto part : split(value, ':'))
                if (!part.empty())
                    layers.push_back({false, decodeMountField(part)});
        } else if (key == "lowerdir+" || key == "datadir+" || key == "upperdir" || key == "workdir") {
            layers.push_back({key == "workdir", decodeMountField(value)});
        }
    }
    return layers;
}

// Whether a process the kernel does not let us inspect is this user's and names a path in the tree
// on its command line, which anyone may read.
bool refusedHolderMayUse(const std::filesystem::path& processDir, const std::filesystem::path& asked,
                         const std::string& real, bool folder, uid_t uid)
{
    Read state = Read::ok;
    if (realUser(processDir, state) != uid)
        return false;
    const Text cmdline = readFile(processDir / "cmdline");
    if (cmdline.state != Read::ok)
        return false;
    std::vector<std::string> roots = {real};
    if (const std::string spelled = normalizedPath(asked); spelled != real)
        roots.push_back(spelled);
    const auto inTree = [&](std::string_view argument) {
        if (!argument.starts_with('/'))
            return false;
        const std::string named = normalizedPath(std::filesystem::path(std::string(argument)));
        return std::ranges::any_of(roots, [&](const std::string& root) {
            return folder ? isAtOrBelow(named, root) : named == root;
        });
    };
    std::size_t start = 0;
    while (start < cmdline.bytes.size()) {
        std::size_t end = cmdline.bytes.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.bytes.size();
        const std::string_view argument(cmdline.bytes.data() + start, end - start);
        start = end + 1;
        // "--option=/path" names a path as well as "/path" does.
        const auto equals = argument.find('=');
        if (inTree(argument) || (equals != std::string_view::npos && inTree(argument.substr(equals + 1))))
            return true;
    }
    return false;
}

// One in-use question.
class Check {
public:
    Check(const ProcInspector::Options& options, std::filesystem::path asked, std::string root, bool folder)
        : options_(options), asked_(std::move(asked)), root_(std::move(root)), folder_(folder)
    {
    }

    ProcessQuery<bool> run()
    {
        using Answer = ProcessQuery<bool>;
        // Our own names and mounts are the real ones, whatever /proc the processes are read from.
        const Text own = readLink("/proc/self/ns/mnt");
        if (own.state != Read::ok || !learnSpace(own.bytes, "/proc/self", "/") || !placeTarget())
            return Answer::unknown();
        ownSpace_ = own.bytes;

        std::set<std::int32_t> examined;
        bool unreadable = false;
        // A process may hand its use to a child and end between our reading of the two: processes
        // that appear while we look are looked at too, until a listing shows none that is new.
        for (int pass = 0; pass < maxPasses; ++pass) {
            Read listed = Read::ok;
            const auto pids = numberedEntries(options_.procRoot, listed);
            if (!pids)
                return Answer::unknown();
            std::vector<std::int32_t> fresh;
            for (const auto pid : *pids)
                if (pid > 0 && !examined.contains(pid))
                    fresh.push_back(pid);
            if (pass > 0 && fresh.empty())
                return unreadable ? Answer::unknown() : Answer::known(false);

            // Every namespace's mounts are known before anything is placed against them.
            bool newSpace = false;
            for (const auto pid : fresh)
                newSpace = learnSpaceOf(pid) || newSpace;
            if (pass == 0 || newSpace) {
                const auto before = regionsSignature();
                computeRegions();
                // Places already judged were judged against the regions of then.
                if (pass > 0 && regionsSignature() != before)
                    return Answer::unknown();
            }
            if (mountUsesTarget_)
                return Answer::known(true);

            for (const auto pid : fresh) {
                examined.insert(pid);
                const Verdict verdict = process(pid);
                if (verdict == Verdict::holds)
                    return Answer::known(true);
                if (verdict == Verdict::failed)
                    unreadable = true;
            }
        }
        return Answer::unknown();
    }

private:
    static constexpr int maxPasses = 64;

    struct Region {
        dev_t device = 0;
        std::string path;
        bool exact = false;  // the asked file itself: only that path, nothing below it
        bool target = false; // the asked file or folder, rather than a mount or overlay showing part of it
        bool operator==(const Region&) const = default;
    };

    // ---- mounts

    // Reads a namespace's mount table once, through `processDir` if its root is the namespace's root.
    bool learnSpace(const std::string& key, const std::filesystem::path& processDir, const std::filesystem::path& root)
    {
        if (spaces_.contains(key))
            return true;
        auto table = MountTable::read(processDir / "mountinfo");
        if (!table)
            return false;
        FileDescriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!rootFd)
            return false;
        auto space = std::make_unique<Space>();
        space->table = std::move(*table);
        space->root = std::move(rootFd);
        for (const auto& entry : space->table.entries()) {
            space->byID.emplace(entry.mountID, &entry);
            mounts_.emplace(entry.mountID, &entry);
        }
        spaces_.emplace(key, std::move(space));
        return true;
    }

    // A live thread of a process and the text of its mount namespace's link. A process whose first
    // thread has ended lives on in the others, and only they still show the namespace.
    static std::pair<std::filesystem::path, Text> liveThread(const std::filesystem::path& processDir)
    {
        Read listed = Read::ok;
        const auto tasks = numberedEntries(processDir / "task", listed);
        if (!tasks)
            return std::pair{processDir, Text{listed, {}}};
        Text key{Read::gone, {}};
        for (const auto tid : *tasks) {
            const auto task = processDir / "task" / std::to_string(tid);
            key = readLink(task / "ns/mnt");
            if (key.state != Read::gone)
                return std::pair{task, key};
        }
        return std::pair{processDir, key};
    }

    // True when it adds a namespace not known before. The namespace's link is kept for the process's
    // own examination.
    bool learnSpaceOf(std::int32_t pid)
    {
        const auto processDir = processFolder(options_.procRoot, pid);
        const auto [task, key] = liveThread(processDir);
        namespaceOf_[pid] = key;
        if (key.state != Read::ok || spaces_.contains(key.bytes))
            return false;
        // The kernel names a file in another namespace from that namespace's root; a process whose
        // root lies elsewhere would list its mounts from another point.
        if (readLink(task / "root").bytes != "/")
            return false;
        return learnSpace(key.bytes, task, task / "root");
    }

    const Space* spaceOf(const std::string& key) const
    {
        const auto found = spaces_.find(key);
        return found == spaces_.end() ? nullptr : found->second.get();
    }

    const MountTable::Entry* mountByID(int id) const
    {
        const auto found = mounts_.find(id);
        return found == mounts_.end() ? nullptr : found->second;
    }

    // A name the kernel gave for a file on `mount`: its mount point, then the path within the mount.
    static std::optional<Place> placeByName(const MountTable::Entry& mount, const std::string& name)
    {
        const std::string point = mount.mountPoint.native();
        if (!name.starts_with('/') || !isAtOrBelow(name, point))
            return std::nullopt;
        const std::string_view within = point == "/" ? std::string_view(name) : std::string_view(name).substr(point.size());
        return Place{deviceOf(mount), joined(normalizedPath(mount.root), within == "/" ? std::string_view() : within)};
    }

    // Where a descriptor of ours lies.
    std::optional<Place> placeDescriptor(int fd, std::optional<Located>* located = nullptr) const
    {
        int error = 0;
        const auto facts = locate(fd, "", AT_EMPTY_PATH, error);
        if (located)
            *located = facts;
        const MountTable::Entry* mount = facts ? mountByID(facts->mountID) : nullptr;
        if (!mount)
            return std::nullopt;
        const Text name = readLink("/proc/self/fd/" + std::to_string(fd));
        if (name.state != Read::ok)
            return std::nullopt;
        return placeByName(*mount, name.bytes);
    }

    bool placeTarget()
    {
        const FileDescriptor fd(::open(root_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            return false;
        std::optional<Located> located;
        const auto place = placeDescriptor(fd.get(), &located);
        if (!place || !located || located->directory != folder_)
            return false;
        target_ = located->identity;
        regions_ = {{place->device, place->path, !folder_, true}};
        return true;
    }

    // ---- regions: the places that lie in the asked folder, on any file system

    bool inRegion(const Place& place) const
    {
        return std::ranges::any_of(regions_, [&](const Region& region) {
            return region.device == place.device
                && (region.exact ? place.path == region.path : isAtOrBelow(place.path, region.path));
        });
    }

    // A region other than the asked folder's own that lies strictly below a place.
    bool regionBelow(const Place& place) const
    {
        return std::ranges::any_of(regions_, [&](const Region& region) {
            return !region.target && region.device == place.device && region.path != place.path
                && isAtOrBelow(region.path, place.path);
        });
    }

    bool relevant(dev_t device) const
    {
        return unplaceable_.contains(device) || device == target_.device
            || std::ranges::any_of(regions_, [&](const Region& region) { return region.device == device; });
    }

    bool addRegion(Region region)
    {
        if (std::ranges::find(regions_, region) != regions_.end())
            return false;
        regions_.push_back(std::move(region));
        return true;
    }

    std::tuple<std::size_t, std::size_t, bool> regionsSignature() const
    {
        return {regions_.size(), unplaceable_.size(), mountUsesTarget_};
    }

    // A mount whose mount point lies in a region shows its own folder there; an overlay built on a
    // folder that holds a region shows that region at the same place below its top, and one built on
    // a folder inside a region uses the asked folder as long as it is mounted.
    void computeRegions()
    {
        regions_.resize(1);
        unplaceable_.clear();
        mountUsesTarget_ = false;
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [key, space] : spaces_) {
                for (const auto& entry : space->table.entries()) {
                    if (entry.fileSystemType == "overlay")
                        grew = overlayRegions(*space, entry) || grew;
                    const auto parent = space->byID.find(entry.parentID);
                    if (parent == space->byID.end())
                        continue;
                    const auto point = placeByName(*parent->second, entry.mountPoint.native());
                    if (point && inRegion(*point))
                        grew = addRegion({deviceOf(entry), normalizedPath(entry.root), false, false}) || grew;
                }
            }
        }
    }

    bool overlayRegions(const Space& space, const MountTable::Entry& overlay)
    {
        auto [found, inserted] = layers_.try_emplace(overlay.mountID);
        if (inserted)
            for (const auto& layer : overlayLayers(overlay.superOptions))
                found->second.push_back({layer.work, placeLayer(space, layer.path)});
        bool grew = false;
        for (const auto& [work, place] : found->second) {
            if (!place) {
                unplaceable_.insert(deviceOf(overlay));
                continue;
            }
            if (inRegion(*place)) {
                mountUsesTarget_ = true;
                continue;
            }
            const auto regions = regions_;
            for (const auto& region : regions) {
                if (region.device != place->device || region.path == place->path
                    || !isAtOrBelow(region.path, place->path))
                    continue;
                if (work) {
                    mountUsesTarget_ = true;
                    continue;
                }
                const std::string below = place->path == "/" ? region.path : region.path.substr(place->path.size());
                grew = addRegion({deviceOf(overlay), below, region.exact, false}) || grew;
            }
        }
        return grew;
    }

    // A layer's folder as the namespace that shows the overlay names it.
    std::optional<Place> placeLayer(const Space& space, const std::string& path) const
    {
        if (!path.starts_with('/'))
            return std::nullopt;
        open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
        const FileDescriptor fd(static_cast<int>(::syscall(SYS_openat2, space.root.get(), path.c_str() + 1, &how, sizeof how)));
        if (!fd)
            return std::nullopt;
        return placeDescriptor(fd.get());
    }

    // ---- processes

    Verdict process(std::int32_t pid)
    {
        const auto dir = processFolder(options_.procRoot, pid);
        // A process the kernel does not let us inspect (another user's, a set-id or non-dumpable
        // one, one with privileges we lack) is passed over, as lsof passes over it. The kernel
        // shows this by the owner of the process's folder, or by refusing to read it. One exception:
        // a process of this very user that refuses inspection, and whose command line names a path in
        // the tree, may well hold it, so the answer is unknown.
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0)
            return Verdict::clear;
        const auto refused = [&] {
            return refusedHolderMayUse(dir, asked_, root_, folder_, options_.uid) ? Verdict::failed : Verdict::clear;
        };
        if (st.st_uid != options_.uid)
            return refused();
        const Text key = namespaceOf_[pid];
        if (key.state == Read::refused)
            return refused();
        if (key.state != Read::ok)
            return verdictOf(key.state);
        const Space* space = spaceOf(key.bytes);
        space_ = space;

        Read listed = Read::ok;
        const auto tasks = numberedEntries(dir / "task", listed);
        if (!tasks)
            return listed == Read::refused ? refused() : verdictOf(listed);
        // A process whose first thread has ended lives on in its other threads: each thread's folders
        // and descriptors are read from its own entry.
        Verdict worst = Verdict::clear;
        bool sawRefusal = false;
        const auto judge = [&](Verdict verdict) {
            if (verdict == Verdict::refused)
                sawRefusal = true;
            else
                take(worst, verdict);
            return verdict == Verdict::holds;
        };
        std::optional<std::int32_t> fsTask;
        std::optional<std::int32_t> filesTask;
        bool programRead = false;
        bool mapsRead = false;
        for (const auto tid : *tasks) {
            const auto task = dir / "task" / std::to_string(tid);
            if (!fsTask || !shared(*fsTask, tid, KCMP_FS)) {
                bool gone = false;
                for (const char* name : {"cwd", "root"})
                    if (judge(link(task / name, {}, &gone)))
                        return Verdict::holds;
                if (!fsTask && !gone)
                    fsTask = tid;
            }
            if (!programRead) {
                bool gone = false;
                if (judge(link(task / "exe", {}, &gone)))
                    return Verdict::holds;
                programRead = !gone;
            }
            if (!mapsRead) {
                const Text maps = readFile(task / "maps");
                // A thread that has ended shows no mappings: the others share them.
                if (maps.state == Read::ok && !maps.bytes.empty()) {
                    mapsRead = true;
                    if (judge(mapped(maps.bytes, space)))
                        return Verdict::holds;
                } else if (maps.state != Read::ok) {
                    judge(verdictOf(maps.state));
                }
            }
            if (filesTask && shared(*filesTask, tid, KCMP_FILES))
                continue;
            Read fdState = Read::ok;
            const auto fds = numberedEntries(task / "fd", fdState);
            if (!fds) {
                judge(verdictOf(fdState));
                continue;
            }
            if (!filesTask)
                filesTask = tid;
            for (const auto fd : *fds) {
                const std::string number = std::to_string(fd);
                if (judge(link(task / "fd" / number, task / "fdinfo" / number)))
                    return Verdict::holds;
            }
        }
        if (sawRefusal && worst != Verdict::failed)
            return refused();
        return worst;
    }

    // Whether two threads share their folders or their descriptors, so one reading serves both.
    static bool shared(std::int32_t first, std::int32_t second, int what)
    {
        return ::syscall(SYS_kcmp, first, second, what, 0, 0) == 0;
    }

    Text readName(const std::filesystem::path& link) const
    {
        if (options_.linkReadFault)
            if (const int error = options_.linkReadFault(link))
                return {stateOf(error), {}};
        return readLink(link);
    }

    // A name and the mount it was given on settle a link; a file on a file system that neither
    // is the asked folder's nor lies in it is clear at once.
    std::optional<Verdict> placedVerdict(const MountTable::Entry& mount, const std::string& name) const
    {
        if (!relevant(deviceOf(mount)))
            return Verdict::clear;
        bool placed = false;
        for (const auto& form : {name, withoutDeletedMark(name)}) {
            const auto place = placeByName(mount, form);
            if (!place)
                continue;
            placed = true;
            if (inRegion(*place))
                return Verdict::holds;
        }
        if (!placed)
            return std::nullopt;
        return unplaceable_.contains(deviceOf(mount)) ? Verdict::failed : Verdict::clear;
    }

    // One link of a thread: its working or root folder, its program, or a descriptor (with the
    // descriptor's fdinfo, whose mount id spares following the link to its file).
    Verdict link(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone = nullptr)
    {
        const Text name = readName(link);
        if (gone)
            *gone = name.state == Read::gone;
        if (name.state == Read::gone || name.state == Read::refused)
            return verdictOf(name.state);
        // Pipes, sockets and anonymous files lie in no folder.
        if (name.state == Read::ok && !name.bytes.starts_with('/'))
            return Verdict::clear;
        if (!fdinfo.empty()) {
            const Text info = readFile(fdinfo);
            if (info.state == Read::gone)
                return Verdict::clear;
            const auto id = info.state == Read::ok ? fieldNumber<int>(info.bytes, "mnt_id:") : std::nullopt;
            if (const MountTable::Entry* mount = id ? mountByID(*id) : nullptr) {
                if (!relevant(deviceOf(*mount)))
                    return Verdict::clear;
                const auto verdict = name.state == Read::ok ? placedVerdict(*mount, name.bytes) : std::nullopt;
                // The asked file may have another name: only its identity tells.
                if (verdict && !(*verdict == Verdict::clear && !folder_ && deviceOf(*mount) == regions_.front().device))
                    return *verdict;
            }
        }

        if (options_.followed)
            options_.followed(link);
        int error = 0;
        const auto located = locate(AT_FDCWD, link.c_str(), 0, error);
        if (!located)
            return stateOf(error) == Read::gone ? Verdict::clear : Verdict::failed;
        if (!folder_ && located->identity == target_)
            return Verdict::holds;
        // Removed, it lies in no folder.
        if (located->links == 0)
            return Verdict::clear;
        const MountTable::Entry* mount = mountByID(located->mountID);
        if (!mount) {
            // On a mount no table we read lists: one taken away while in use, or one of a namespace
            // we cannot read.
            if (!relevant(located->identity.device))
                return Verdict::clear;
            if (name.state == Read::ok) {
                const auto found = foundAgain({name.bytes, withoutDeletedMark(name.bytes)}, space_,
                                              [&](const Located& again, dev_t) { return again.identity == located->identity; });
                if (found)
                    return *found;
            }
            return located->directory ? walkUp(link) : Verdict::failed;
        }
        if (name.state == Read::ok) {
            if (const auto verdict = placedVerdict(*mount, name.bytes))
                return *verdict;
            return Verdict::failed;
        }
        if (!relevant(deviceOf(*mount)))
            return Verdict::clear;
        return located->directory ? walkUp(link) : Verdict::failed;
    }

    // A folder the kernel cannot name: up through its parents by identity to the top of its mount,
    // whose place the mount table gives. Any step that fails leaves it unplaced.
    Verdict walkUp(const std::filesystem::path& link) const
    {
        FileDescriptor here(::open(link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!here)
            return stateOf(errno) == Read::gone ? Verdict::clear : Verdict::failed;
        // A chain of parents is short; the bound keeps a tree that changes meanwhile from looping.
        for (int step = 0; step < 65536; ++step) {
            int error = 0;
            const auto at = locate(here.get(), "", AT_EMPTY_PATH, error);
            if (!at)
                return Verdict::failed;
            if (at->identity == target_)
                return Verdict::holds;
            FileDescriptor parent;
            bool top = at->mountRoot.value_or(false);
            if (!at->mountRoot) {
                parent = FileDescriptor(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!parent)
                    return Verdict::failed;
                const auto up = locate(parent.get(), "", AT_EMPTY_PATH, error);
                if (!up)
                    return Verdict::failed;
                top = up->mountID != at->mountID || up->identity == at->identity;
            }
            if (top) {
                const MountTable::Entry* mount = mountByID(at->mountID);
                if (!mount)
                    return Verdict::failed;
                const Place place{deviceOf(*mount), normalizedPath(mount->root)};
                if (inRegion(place))
                    return Verdict::holds;
                // The asked folder was looked for on the way up; another region below the top was not.
                if (regionBelow(place) || unplaceable_.contains(place.device))
                    return Verdict::failed;
                return Verdict::clear;
            }
            if (!parent)
                parent = FileDescriptor(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent)
                return Verdict::failed;
            here = std::move(parent);
        }
        return Verdict::failed;
    }

    // maps gives no mount, only the file system's device, the inode and a name: a file on a file
    // system that may lie in the asked folder is found again by its name, in the process's own
    // namespace, and placed only when it is that very inode.
    Verdict mapped(const std::string& maps, const Space* space)
    {
        Verdict worst = Verdict::clear;
        for (const auto& file : mappedFiles(maps)) {
            if (!file.identity) {
                take(worst, Verdict::failed);
                continue;
            }
            if (!relevant(file.identity->device))
                continue;
            const Verdict verdict = mappedFile(file, space);
            if (verdict == Verdict::holds)
                return verdict;
            take(worst, verdict);
        }
        return worst;
    }

    Verdict mappedFile(const MappedFile& file, const Space* space)
    {
        const auto key = std::make_tuple(space, file.identity->device, file.identity->inode, file.forms);
        if (const auto known = mappedVerdicts_.find(key); known != mappedVerdicts_.end())
            return known->second;
        const auto found = foundAgain(file.forms, space, [&](const Located& located, dev_t device) {
            return device == file.identity->device && located.identity.inode == file.identity->inode;
        });
        // A removed file that was not found again lies in no folder.
        const Verdict verdict = found ? *found : file.removed ? Verdict::clear : Verdict::failed;
        mappedVerdicts_.emplace(key, verdict);
        return verdict;
    }

    // A file found again by one of its names, in the namespace of the process that holds it or in
    // ours (where it may have been opened before the process left), and placed only when it is that
    // very file. Nothing when it is not found.
    std::optional<Verdict> foundAgain(const std::vector<std::string>& forms, const Space* space,
                                      const std::function<bool(const Located&, dev_t)>& same) const
    {
        const Space* own = spaceOf(ownSpace_);
        for (const Space* in : {space, space == own ? nullptr : own}) {
            if (!in)
                continue;
            for (const auto& form : forms) {
                if (!form.starts_with('/'))
                    continue;
                open_how how {};
                how.flags = O_PATH | O_CLOEXEC;
                how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
                const FileDescriptor fd(
                    static_cast<int>(::syscall(SYS_openat2, in->root.get(), form.c_str() + 1, &how, sizeof how)));
                if (!fd)
                    continue;
                std::optional<Located> located;
                const auto place = placeDescriptor(fd.get(), &located);
                if (!place || !same(*located, place->device))
                    continue;
                if (inRegion(*place))
                    return Verdict::holds;
                return unplaceable_.contains(place->device) ? Verdict::failed : Verdict::clear;
            }
        }
        return std::nullopt;
    }

    const ProcInspector::Options& options_;
    std::filesystem::path asked_;
    std::string root_;
    bool folder_;
    Identity target_;
    std::string ownSpace_;
    const Space* space_ = nullptr; // the namespace of the process being looked at, when known
    std::map<std::string, std::unique_ptr<Space>> spaces_;
    std::map<std::int32_t, Text> namespaceOf_; // each listed process's namespace link, read once
    std::map<int, const MountTable::Entry*> mounts_; // mount ids are the same in every namespace
    std::vector<Region> regions_;
    std::set<dev_t> unplaceable_; // overlays built on a folder that cannot be placed
    bool mountUsesTarget_ = false;
    std::map<int, std::vector<std::pair<bool, std::optional<Place>>>> layers_;
    std::map<std::tuple<const Space*, dev_t, ino_t, std::vector<std::string>>, Verdict> mappedVerdicts_;
};

} // namespace

ProcessQuery<bool> UseCheck::ask(const std::filesystem::path& path) const
{
    using Answer = ProcessQuery<bool>;
    if (!path.is_absolute())
        return Answer::unknown();
    const auto kind = OpenFileProbe::pathKind(path);
    if (kind != OpenFileProbe::PathKind::directory && kind != OpenFileProbe::PathKind::regularFile)
        return Answer::unknown();
    // /proc names files by their real paths, so the question must use the real path too.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return Answer::unknown();
    return Check(options_, path, real.get(), kind == OpenFileProbe::PathKind::directory).run();
}

} // namespace sorvaline
