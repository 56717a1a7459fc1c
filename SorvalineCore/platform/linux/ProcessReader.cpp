#include "platform/linux/ProcessReader.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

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

// Whether two threads share their folders or their descriptors, so one reading serves both.
bool shared(std::int32_t first, std::int32_t second, int what)
{
    return ::syscall(SYS_kcmp, first, second, what, 0, 0) == 0;
}

} // namespace

Verdict ProcessReader::refusedHolder(const std::filesystem::path& processDir) const
{
    // A process whose entries are the user's (it is dumpable) refuses us for its groups or its
    // capabilities: it may hold anything the user may reach. A non-dumpable one's entries are root's.
    struct stat entries {};
    if (::stat((processDir / "fd").c_str(), &entries) == 0 && entries.st_uid == options_.uid)
        return Verdict::failed;
    return refusedHolderMayUse(processDir, asked_, real_, folder_, options_.uid) ? Verdict::failed : Verdict::clear;
}

Verdict ProcessReader::read(std::int32_t pid)
{
    const auto dir = processFolder(options_.procRoot, pid);
    // Whether a process can be inspected is learnt by reading it: who owns its folder does not
    // tell (the user may read the subordinate ids of the user's own containers). One the kernel
    // does not let us read (another user's, a set-id or non-dumpable one) is passed over, as lsof
    // passes over it, unless it may be the user's own holder (see refusedHolder).
    if (!processExists(dir))
        return Verdict::clear;
    const Text key = spaces_.keyOf(pid);
    if (key.state == Read::refused)
        return refusedHolder(dir);
    if (key.state != Read::ok)
        return verdictOf(key.state);
    const Space* space = spaces_.space(key.bytes);
    space_ = space;

    Read listed = Read::ok;
    const auto tasks = numberedEntries(dir / "task", listed);
    if (!tasks)
        return listed == Read::refused ? refusedHolder(dir) : verdictOf(listed);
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
        return refusedHolder(dir);
    return worst;
}

Text ProcessReader::readName(const std::filesystem::path& link) const
{
    if (options_.linkReadFault)
        if (const int error = options_.linkReadFault(link))
            return {stateOf(error), {}};
    return readLink(link);
}

// One link of a thread: its working or root folder, its program, or a descriptor (with the
// descriptor's fdinfo, whose mount id spares following the link to its file).
Verdict ProcessReader::link(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone)
{
    const Text name = readName(link);
    if (gone)
        *gone = name.state == Read::gone;
    if (name.state == Read::gone || name.state == Read::refused)
        return verdictOf(name.state);
    // Pipes, sockets and anonymous files lie in no folder.
    if (name.state == Read::ok && !name.bytes.starts_with('/'))
        return Verdict::clear;
    if (const auto settled = byDescriptorMount(name, fdinfo))
        return *settled;
    const auto located = follow(link);
    if (!located)
        return located.error();
    if (const auto settled = byIdentity(*located))
        return *settled;
    const MountTable::Entry* mount = spaces_.mount(located->mountID);
    return mount ? onListedMount(*mount, name, link, *located) : onUnlistedMount(name, link, *located);
}

// A descriptor's mount, from its fdinfo, and its name settle most descriptors without following them.
std::optional<Verdict> ProcessReader::byDescriptorMount(const Text& name, const std::filesystem::path& fdinfo) const
{
    if (fdinfo.empty())
        return std::nullopt;
    const Text info = readFile(fdinfo);
    if (info.state == Read::gone)
        return Verdict::clear;
    const auto id = info.state == Read::ok ? fieldNumber<int>(info.bytes, "mnt_id:") : std::nullopt;
    const MountTable::Entry* mount = id ? spaces_.mount(*id) : nullptr;
    if (!mount)
        return std::nullopt;
    if (!regions_.relevant(deviceOf(*mount)))
        return Verdict::clear;
    const auto verdict = name.state == Read::ok ? placedVerdict(*mount, name.bytes) : std::nullopt;
    // The asked file may have another name: only its identity tells.
    if (verdict && *verdict == Verdict::clear && !folder_ && deviceOf(*mount) == regions_.targetDevice())
        return std::nullopt;
    return verdict;
}

std::expected<Located, Verdict> ProcessReader::follow(const std::filesystem::path& link) const
{
    if (options_.followed)
        options_.followed(link);
    int error = 0;
    auto located = locate(AT_FDCWD, link.c_str(), 0, error);
    if (!located)
        return std::unexpected(stateOf(error) == Read::gone ? Verdict::clear : Verdict::failed);
    return *located;
}

std::optional<Verdict> ProcessReader::byIdentity(const Located& located) const
{
    if (!folder_ && located.identity == regions_.target())
        return Verdict::holds;
    // Removed, it lies in no folder.
    if (located.links == 0)
        return Verdict::clear;
    return std::nullopt;
}

Verdict ProcessReader::onListedMount(const MountTable::Entry& mount, const Text& name,
                                     const std::filesystem::path& link, const Located& located) const
{
    if (name.state == Read::ok)
        return placedVerdict(mount, name.bytes).value_or(Verdict::failed);
    if (!regions_.relevant(deviceOf(mount)))
        return Verdict::clear;
    return located.directory ? walkUp(link) : Verdict::failed;
}

// On a mount no table we read lists: one taken away while in use, or one of a namespace we cannot
// read. Its device is stat's, which a mount table need not share (a btrfs subvolume has one of its
// own), so it rules nothing out.
Verdict ProcessReader::onUnlistedMount(const Text& name, const std::filesystem::path& link,
                                       const Located& located) const
{
    if (name.state == Read::ok) {
        const auto found = foundAgain({name.bytes, withoutDeletedMark(name.bytes)}, space_,
                                      [&](const Located& again, dev_t) { return again.identity == located.identity; });
        if (found)
            return *found;
    }
    return located.directory ? walkUp(link) : Verdict::failed;
}

// A name and the mount it was given on settle a link; a file on a file system that neither
// is the asked folder's nor lies in it is clear at once.
std::optional<Verdict> ProcessReader::placedVerdict(const MountTable::Entry& mount, const std::string& name) const
{
    if (!regions_.relevant(deviceOf(mount)))
        return Verdict::clear;
    bool placed = false;
    for (const auto& form : {name, withoutDeletedMark(name)}) {
        const auto place = placeByName(mount, form);
        if (!place)
            continue;
        placed = true;
        if (regions_.contains(*place))
            return Verdict::holds;
    }
    if (!placed)
        return std::nullopt;
    return regions_.unplaceable(deviceOf(mount)) ? Verdict::failed : Verdict::clear;
}

// A folder the kernel cannot name: up through its parents by identity to the top of its mount,
// whose place the mount table gives. Any step that fails leaves it unplaced.
Verdict ProcessReader::walkUp(const std::filesystem::path& link) const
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
        if (at->identity == regions_.target())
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
            const MountTable::Entry* mount = spaces_.mount(at->mountID);
            if (!mount)
                return Verdict::failed;
            const Place place{deviceOf(*mount), normalizedPath(mount->root)};
            if (regions_.contains(place))
                return Verdict::holds;
            // The asked folder was looked for on the way up; another region below the top was not.
            if (regions_.below(place) || regions_.unplaceable(place.device))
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
Verdict ProcessReader::mapped(const std::string& maps, const Space* space)
{
    Verdict worst = Verdict::clear;
    for (const auto& file : mappedFiles(maps)) {
        if (!file.identity) {
            take(worst, Verdict::failed);
            continue;
        }
        if (!regions_.relevant(file.identity->device))
            continue;
        const Verdict verdict = mappedFile(file, space);
        if (verdict == Verdict::holds)
            return verdict;
        take(worst, verdict);
    }
    return worst;
}

Verdict ProcessReader::mappedFile(const MappedFile& file, const Space* space)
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
std::optional<Verdict> ProcessReader::foundAgain(const std::vector<std::string>& forms, const Space* space,
                                                 const std::function<bool(const Located&, dev_t)>& same) const
{
    const Space* own = spaces_.own();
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
            const auto place = spaces_.placeDescriptor(fd.get(), &located);
            if (!place || !same(*located, place->device))
                continue;
            if (regions_.contains(*place))
                return Verdict::holds;
            return regions_.unplaceable(place->device) ? Verdict::failed : Verdict::clear;
        }
    }
    return std::nullopt;
}

} // namespace sorvaline::inuse
