#include "platform/linux/ProcessReader.h"

#include "files/FileHandle.h"
#include "files/FileStatus.h"
#include "platform/linux/QuestionHandles.h"
#include "platform/linux/RingVerdict.h"
#include "platform/linux/SharedWork.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// Not yet in every linux/magic.h.
constexpr unsigned long bcachefsMagic = 0xca451a4e;

// Whether two threads share their folders or their descriptors, so one reading serves both. The kernel
// takes ids of our process namespace: read from another's /proc, each thread is read on its own.
bool shared(const MountSpaces& spaces, std::optional<std::int32_t> first, std::int32_t second, int what)
{
    return first && spaces.idsOurs() && ::syscall(SYS_kcmp, *first, second, what, 0, 0) == 0;
}

} // namespace

Verdict ProcessReader::refusal(const std::filesystem::path& dir)
{
    refusedLast_ = true;
    return refused_.judge(dir);
}

Verdict ProcessReader::read(std::int32_t pid, bool own, const std::vector<std::int32_t>* held)
{
    own_ = own;
    held_ = own ? held : nullptr;
    refusedLast_ = false;
    const auto dir = processFolder(options_.procRoot, pid);
    // Whether a process can be inspected is learnt by reading it: who owns its folder does not
    // tell (the user may read the subordinate ids of the user's own containers). One the kernel
    // does not let us read (another user's, a set-id or non-dumpable one) is passed over, as lsof
    // passes over it, unless it may hold the asked folder (see RefusedProcesses).
    // One that has ended holds nothing; every later read of a readable one tells so.
    const Text key = spaces_.keyOf(pid);
    // Another's zombie refuses us as a live process does, yet holds nothing: told so before its refusal is
    // weighed, which reads far more.
    if (key.state == Read::refused)
        return !endedWhole(dir) && processExists(dir) ? refusal(dir) : Verdict::clear;
    if (key.state != Read::ok)
        return verdictOf(key.state);
    const Space* space = spaces_.space(key.bytes);
    space_ = space;

    Read listed = Read::ok;
    // One of a single thread, as most are, is read without listing its task folder: the kernel counts a
    // thread until it is reaped and reaps the first thread last, so a count of one is the first thread.
    const bool single = singleThreaded(dir);
    const auto tasks = single ? std::optional(std::vector<std::int32_t>{pid}) : numberedEntries(dir / "task", listed);
    if (!tasks)
        return listed == Read::refused ? refusal(dir) : verdictOf(listed);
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
    std::optional<Identity> program;
    bool mapsRead = false;
    for (const auto tid : *tasks) {
        // A process's own entry shows its first thread's links and files, on a shorter path to walk.
        const auto task = single ? dir : dir / "task" / std::to_string(tid);
        if (!shared(spaces_, fsTask, tid, KCMP_FS)) {
            bool gone = false;
            for (const char* name : {"cwd", "root"})
                if (judge(link(task / name, {}, &gone)))
                    return Verdict::holds;
            if (!fsTask && !gone)
                fsTask = tid;
        }
        if (!programRead) {
            bool gone = false;
            std::optional<Located> followed;
            const Verdict verdict = link(task / "exe", {}, &gone, nullptr, &followed);
            if (judge(verdict))
                return Verdict::holds;
            programRead = !gone;
            // A runtime may run a copy of itself bound alone where no table lists it, whose maps name
            // nothing: the link, opened again by its handle, placed that very file.
            int error = 0;
            if (verdict == Verdict::clear && !followed)
                followed = locate(AT_FDCWD, (task / "exe").c_str(), 0, error);
            if (verdict == Verdict::clear && followed)
                program = followed->identity;
        }
        if (!mapsRead) {
            const Text maps = readFile(task / "maps");
            // A thread that has ended shows no mappings: the others share them.
            if (maps.state == Read::ok && !maps.bytes.empty()) {
                mapsRead = true;
                if (judge(mapped(maps.bytes, space, program)))
                    return Verdict::holds;
            } else if (maps.state != Read::ok) {
                judge(verdictOf(maps.state));
            }
        }
        if (shared(spaces_, filesTask, tid, KCMP_FILES))
            continue;
        Read fdState = Read::ok;
        auto fds = numberedEntries(task / "fd", fdState);
        if (!fds) {
            judge(verdictOf(fdState));
            continue;
        }
        if (held_)
            std::erase_if(*fds, [&](std::int32_t fd) { return std::ranges::binary_search(*held_, fd); });
        if (!filesTask)
            filesTask = tid;
        const auto [verdict, refused] = descriptors(task, *fds);
        if (judge(verdict))
            return Verdict::holds;
        sawRefusal = sawRefusal || refused;
    }
    if (sawRefusal && worst != Verdict::failed)
        return refusal(dir);
    return worst;
}

// A thread's descriptors: "holds", or the worst other verdict and whether any link was refused. An
// editor or language server may hold thousands: a few readers share those out.
std::pair<Verdict, bool> ProcessReader::descriptors(const std::filesystem::path& task,
                                                    const std::vector<std::int32_t>& fds)
{
    // The test seams are called from one thread only.
    const bool share = !own_ && fds.size() >= manyDescriptors && !options_.linkReadFault && !options_.followed;
    const std::size_t readers = share ? descriptorReaders : 1;
    while (helpers_.size() + 1 < readers)
        helpers_.push_back(
            std::make_unique<ProcessReader>(Question{options_, spaces_, regions_, asked_, real_, folder_, socketQueries_}));
    for (const auto& helper : helpers_)
        helper->space_ = space_;
    // Opening the two folders costs what a few entries' paths do.
    const bool atFolders = fds.size() >= 8 && !options_.linkReadFault;
    const FileDescriptor links(atFolders ? ::open((task / "fd").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    const FileDescriptor infos(atFolders ? ::open((task / "fdinfo").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    Tally tally;
    shareOut(fds.size(), readers, [&](std::size_t reader, std::size_t at) {
        const std::string number = std::to_string(fds[at]);
        ProcessReader& by = reader == 0 ? *this : *helpers_[reader - 1];
        const DescriptorEntry entry{links.get(), infos.get(), number.c_str()};
        Verdict verdict = by.link(task / "fd" / number, task / "fdinfo" / number, nullptr, links && infos ? &entry : nullptr);
        // Asked once read: a number a question holds now names its handle, or a file the program has closed.
        if (own_ && verdict != Verdict::clear && QuestionHandles::holds(fds[at]))
            verdict = Verdict::clear;
        return tally.add(verdict);
    });
    return {tally.verdict(), tally.refused()};
}

Text ProcessReader::readName(const std::filesystem::path& link, const DescriptorEntry* entry) const
{
    if (options_.linkReadFault)
        if (const int error = options_.linkReadFault(link))
            return {stateOf(error), {}};
    return entry ? readLinkAt(entry->links, entry->name) : readLink(link);
}

// One link of a thread: its working or root folder, its program, or a descriptor (with the
// descriptor's fdinfo, whose mount id spares following the link to its file).
Verdict ProcessReader::link(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone,
                            const DescriptorEntry* entry, std::optional<Located>* followed)
{
    const Verdict verdict = linkOnce(link, fdinfo, gone, entry, followed);
    if (verdict != Verdict::failed)
        return verdict;
    // A process that is ending lets none of its links be read once its memory is gone: that refuses us
    // the process. A link still read names a file that could not be placed.
    const Read again = readLink(link).state;
    return again == Read::gone || again == Read::refused ? verdictOf(again) : verdict;
}

Verdict ProcessReader::linkOnce(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone,
                                const DescriptorEntry* entry, std::optional<Located>* followed)
{
    const Text name = readName(link, entry);
    if (gone)
        *gone = name.state == Read::gone;
    if (name.state == Read::gone || name.state == Read::refused)
        return verdictOf(name.state);
    if (name.state == Read::ok && !name.bytes.starts_with('/'))
        return unnamed(link, fdinfo, name.bytes);
    if (const auto settled = byDescriptorMount(name, fdinfo, entry))
        return *settled;
    const auto located = follow(link);
    if (!located)
        return located.error();
    if (followed)
        *followed = *located;
    if (const auto settled = byIdentity(*located))
        return *settled;
    const MountTable::Entry* mount = spaces_.mount(located->mountID);
    return mount ? onListedMount(*mount, name, link, *located) : onUnlistedMount(name, link, *located);
}

// Pipes and anonymous files lie in no folder; a unix socket lies where it was bound, and an io_uring
// holds the files registered with it.
Verdict ProcessReader::unnamed(const std::filesystem::path& link, const std::filesystem::path& fdinfo,
                               const std::string& name)
{
    if (name.starts_with("socket:[") && !fdinfo.empty())
        return sockets_.judge(link, name);
    if (name == "anon_inode:[io_uring]" && !fdinfo.empty())
        return RingVerdict(Question{options_, spaces_, regions_, asked_, real_, folder_, socketQueries_},
                           [this](const FileDescriptor& fd) { return placedAt(fd); })
            .read(fdinfo, space_);
    return Verdict::clear;
}

Verdict ProcessReader::placedAt(const FileDescriptor& fd) const
{
    std::optional<Located> located;
    const auto place = spaces_.placeDescriptor(fd.get(), &located);
    if (!place)
        return Verdict::failed;
    if (!folder_ && located && located->identity == regions_.target())
        return Verdict::holds;
    return regions_.judge(*place);
}

// A descriptor's mount, from its fdinfo, and its name settle most descriptors without following them.
// A removed file is followed: only its link count tells it from a file named with the removal mark.
std::optional<Verdict> ProcessReader::byDescriptorMount(const Text& name, const std::filesystem::path& fdinfo,
                                                       const DescriptorEntry* entry) const
{
    if (fdinfo.empty() || name.bytes.ends_with(deletedMark))
        return std::nullopt;
    const Text info = readToField(entry ? entry->infos : AT_FDCWD, entry ? entry->name : fdinfo.c_str(), "mnt_id:");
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
// read. Only stat's device is known here. It is the mount table's on every file system but those that
// give each subvolume a device of its own (btrfs, bcachefs): there it rules nothing out. An overlay
// that has left every table may be built on any folder.
Verdict ProcessReader::onUnlistedMount(const Text& name, const std::filesystem::path& link,
                                       const Located& located) const
{
    struct statfs kind {};
    if (::statfs(link.c_str(), &kind) != 0)
        return stateOf(errno) == Read::gone ? Verdict::clear : Verdict::failed;
    // A folder shows its overlay's own device, which a table may list (a bind of it taken away).
    if (kind.f_type == OVERLAYFS_SUPER_MAGIC && !(located.directory && spaces_.listsDevice(located.identity.device)))
        return Verdict::failed;
    if (!regions_.relevant(located.identity.device) && located.identity.device != regions_.target().device
        && kind.f_type != BTRFS_SUPER_MAGIC && kind.f_type != bcachefsMagic)
        return Verdict::clear;
    if (const auto found = reopened(link, located))
        return *found;
    if (name.state == Read::ok) {
        const auto found = foundAgain({name.bytes, withoutDeletedMark(name.bytes)}, space_,
                                      [&](const Located& again, dev_t) { return again.identity == located.identity; });
        if (found)
            return *found;
    }
    return located.directory ? walkUp(link) : Verdict::failed;
}

// The file opened again by its handle through a mount of our namespace that shows its whole file
// system, where the kernel names it as it lies there. Nothing where that cannot be done.
std::optional<Verdict> ProcessReader::reopened(const std::filesystem::path& link, const Located& located) const
{
    const Space* ours = spaces_.own();
    const auto mounts = spaces_.wholeMounts(located.identity.device);
    // The kernel refuses handles for want of a capability, the same through a mount for the whole question.
    if (!ours || std::ranges::all_of(mounts, [&](const auto* mount) { return handlesRefused_.contains(mount->mountID); }))
        return std::nullopt;
    const FileDescriptor file(::open(link.c_str(), O_PATH | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    for (const MountTable::Entry* mount : mounts) {
        if (handlesRefused_.contains(mount->mountID))
            continue;
        // The kernel takes no O_PATH descriptor for the mount to open through.
        const FileDescriptor top = ours->open(mount->mountPoint.native(), O_RDONLY | O_DIRECTORY, RESOLVE_NO_MAGICLINKS);
        int error = 0;
        const auto shown = top ? locate(top.get(), "", AT_EMPTY_PATH, error) : std::nullopt;
        // Another mount may lie over its mount point.
        if (!shown || shown->mountID != mount->mountID)
            continue;
        const FileDescriptor again = reopenThrough(file.get(), top.get());
        if (!again && errno == EPERM)
            handlesRefused_.insert(mount->mountID);
        std::optional<Located> found;
        const auto place = again ? spaces_.placeDescriptor(again.get(), &found) : std::nullopt;
        if (!place || !found || found->identity != located.identity)
            return std::nullopt;
        return regions_.judge(*place);
    }
    return std::nullopt;
}

// A name and the mount it was given on settle a link; a file on a file system that neither
// is the asked folder's nor lies in it is clear at once.
std::optional<Verdict> ProcessReader::placedVerdict(const MountTable::Entry& mount, const std::string& name) const
{
    if (!regions_.relevant(deviceOf(mount)))
        return Verdict::clear;
    std::optional<Verdict> verdict;
    for (const auto& form : {name, withoutDeletedMark(name)}) {
        if (const auto place = placeByName(mount, form))
            verdict = regions_.judge(*place);
        if (verdict == Verdict::holds)
            break;
    }
    return verdict;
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
            const Verdict verdict = regions_.judge(place);
            // The asked folder was looked for on the way up; another region below the top was not.
            return verdict == Verdict::clear && regions_.below(place) ? Verdict::failed : verdict;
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
Verdict ProcessReader::mapped(const std::string& maps, const Space* space, const std::optional<Identity>& program)
{
    Verdict worst = Verdict::clear;
    for (const auto& file : mappedFiles(maps)) {
        if (!file.identity) {
            take(worst, Verdict::failed);
            continue;
        }
        if (!regions_.relevant(file.identity->device) || file.identity == program)
            continue;
        // maps gives the device as the mount table does: the asked file, by whatever name.
        if (!folder_ && file.identity->device == regions_.targetDevice() && file.identity->inode == regions_.target().inode)
            return Verdict::holds;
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
    // The removal mark may be the end of a live file's name, one that only the holder's namespace shows.
    std::vector<std::string> forms = file.forms;
    if (file.removed)
        for (const auto& form : file.forms)
            if (!form.ends_with(deletedMark))
                forms.push_back(form + std::string(deletedMark));
    const auto found = foundAgain(forms, space, [&](const Located& located, dev_t device) {
        return device == file.identity->device && located.identity.inode == file.identity->inode;
    });
    // Removed, it lies in no folder: so the holder's whole namespace says, where no name leads to it.
    const bool removed = file.removed && space && space->prefix.empty();
    const Verdict verdict = found ? *found : removed ? Verdict::clear : Verdict::failed;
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
            const FileDescriptor fd = in->open(form, O_PATH, RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS);
            if (!fd)
                continue;
            std::optional<Located> located;
            const auto place = spaces_.placeDescriptor(fd.get(), &located);
            if (!place || !same(*located, place->device))
                continue;
            return regions_.judge(*place);
        }
    }
    return std::nullopt;
}

} // namespace sorvaline::inuse
