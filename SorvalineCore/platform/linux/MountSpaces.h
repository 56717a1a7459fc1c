#pragma once
// The mount namespaces of the processes the in-use check looks at, and their mount tables. A thing a
// process holds is placed by its file system (the device the mount table gives) and its path within
// that file system, from the table of the namespace that shows it, so a name read in another
// namespace, past the top of a bind mount or under a hidden mount never places it wrongly.
#include "files/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"
#include "system/MountTable.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace sorvaline::inuse {

// Where a file lies: its file system, by the device the mount table gives it, and its path within
// that file system. Every mount of one file system shows the same places, whatever its mount point.
struct Place {
    dev_t device = 0;
    std::string path;
};

// What statx tells of a file without asking a network or FUSE file system to refresh its cache.
struct Located {
    proc::Identity identity;
    int mountID = -1;
    bool directory = false;
    std::optional<bool> mountRoot; // unknown on kernels that do not say
    std::uint32_t links = 1;
    // Status change, in nanoseconds: whether a folder changed while it was read.
    std::int64_t changed = 0;
};

std::optional<Located> locate(int at, const char* path, int flags, int& error);

dev_t deviceOf(const MountTable::Entry& entry);

// A name the kernel gave for a file on `mount`: its mount point, then the path within the mount.
std::optional<Place> placeByName(const MountTable::Entry& mount, const std::string& name);

// openat2 of `name` from the folder `at` with the given resolve rules. A lookup confined below `at`
// is refused with EAGAIN whenever any mount or rename happens on the machine meanwhile: tried again, a
// bounded number of times.
FileDescriptor openInside(int at, const std::string& name, int flags, std::uint64_t resolve);

// The mount table of one mount namespace, read through a process whose root is that namespace's
// root, so that its mount points and the kernel's names for files are written from the same root.
struct Space {
    Space() = default;
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;
    ~Space();
    MountTable table;
    FileDescriptor root; // where this namespace's names resolve, below `prefix`
    // Read through a chroot's process, whose table lists the mounts below its root, named from there:
    // the root's name in the namespace, put before every mount point. Empty for a namespace's root.
    std::string prefix;
    // A name of this namespace opened below its root, without leaving it; closed when the name lies
    // outside what the root shows.
    FileDescriptor open(const std::string& name, int flags, std::uint64_t resolve) const;
    // Kept open for the whole question: it keeps the namespace, and so its number, alive, and the
    // kernel marks it when the table changes after it was opened.
    FileDescriptor mountinfo;
    std::map<int, const MountTable::Entry*> byID;
};

// Where a name of this namespace lies, by the mount on top of the last mount point on its way: for a name
// that leads to no file we may open (one in a folder we may not search).
std::optional<Place> placeByTable(const Space& space, const std::string& name);

class MountSpaces {
public:
    explicit MountSpaces(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

    // Our own namespace, whose names and mounts are the real ones whatever /proc the processes are
    // read from.
    bool learnOwn();
    // A live thread of a listed process and the text of its mount namespace's link, read through the
    // process's /proc entry held open where `pinned` is not -1. Reads only: any thread may ask.
    static std::pair<std::filesystem::path, proc::Text> liveThread(const std::filesystem::path& processDir, int pinned);
    // Learns the namespace of a listed process from what `liveThread` read, once (again once whole, when
    // first read through a chroot); true when its table is new.
    bool learnOf(std::int32_t pid, const std::filesystem::path& task, const proc::Text& key);
    // The text of a learnt process's namespace link, with the outcome of reading it.
    proc::Text keyOf(std::int32_t pid) const;

    // Whether the /proc read is our process namespace's, whose process ids are the ones the kernel's calls
    // take from us; another's (a sandbox's, read from outside it) numbers its processes its own way.
    bool idsOurs() const { return idsOurs_; }

    const Space* space(const std::string& key) const;
    const Space* own() const { return space(own_); }
    const std::map<std::string, std::unique_ptr<Space>>& all() const { return spaces_; }
    // Mount ids are the same in every namespace.
    const MountTable::Entry* mount(int id) const;

    // Whether a table read lists a mount of this file system, by the device the table gives it.
    bool listsDevice(dev_t device) const;
    // The mounts of our namespace that show the whole of this file system.
    std::vector<const MountTable::Entry*> wholeMounts(dev_t device) const;

    // Once every process has been read: reads again, through the file held open, each table that changed
    // since it was read. What was placed stands on the new tables where every mount a place was looked up
    // by is still the mount it was, and no mount looked up in vain has come: the kernel gives a mount's id
    // to another only once nothing holds the mount, so one still there held still for every read before.
    // A new overlay may take a device number an earlier one had: it too needs a new look. False, with what
    // changed in `what`, where the look must be taken again; `what` also names the tables read again, and
    // `ownChanged` says whether ours was among them.
    bool rereadChanged(std::string& what, bool& ownChanged);

    // Where a descriptor of ours lies.
    std::optional<Place> placeDescriptor(int fd, std::optional<Located>* located = nullptr) const;

private:
    bool learn(const std::string& key, const std::filesystem::path& processDir, const std::filesystem::path& root,
               const std::string& prefix = {});

    std::filesystem::path procRoot_;
    std::string own_;
    bool idsOurs_ = false;
    std::map<std::string, std::unique_ptr<Space>> spaces_;
    std::vector<std::unique_ptr<Space>> retired_; // read through a chroot, then whole
    std::map<std::int32_t, proc::Text> keys_;
    std::map<int, const MountTable::Entry*> mounts_;
    // The mount ids places were looked up by, found or not, from any reader's thread.
    mutable std::mutex consultedMutex_;
    mutable std::unordered_set<int> consulted_;
};

} // namespace sorvaline::inuse
