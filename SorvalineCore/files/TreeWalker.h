#pragma once
// One walk over a folder tree through folder descriptors. It never follows a link below the root, stays
// on the root's mount unless asked, keeps a bounded number of folders open (a closed one is found again
// through ".." of its child, device and inode checked), ends on a stop request, and never walks into a
// folder that is one of its own parents. Subfolders may be walked on the threads of a pool. The same walk
// can read through a substitute given by path instead (a tree held in memory, or reads with faults).
#include "files/FileDescriptor.h"
#include "files/FileStatus.h"
#include "files/SystemCallError.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline {

class WalkPool;

// An entry found in a folder, valid during the call that reports it.
struct WalkEntry {
    int folder = -1;        // the descriptor of the folder holding it (-1 when walking a reader)
    std::string_view name;
    std::string_view path;  // the root's path joined with the names below it
    const FileStatus& status;
    std::size_t depth = 1;  // the root's entries are at depth 1
    bool onOtherMount = false; // a folder that is the root of another mount than its parent's
};

// A folder being left, after all of its entries, with its own descriptor and its parent's (-1 at the root).
struct WalkFolder {
    int fd = -1;
    int parent = -1;
    std::string_view name; // empty at the root
    std::string_view path;
    std::size_t depth = 0;
};

enum class WalkAction { enter, skip };

// Test seams: return an errno to make the call fail with it.
struct WalkFaults {
    std::function<int(const std::filesystem::path&)> openFolder;
    std::function<int(const std::filesystem::path&, struct stat&)> statEntry;
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // Every entry below the root; for a folder, whether to walk into it.
    virtual WalkAction visit(const WalkEntry& entry) = 0;
    // A folder just opened to be listed, the root among them (its descriptor is -1 when walking a reader,
    // and its parent's is not given): whether to list it. One left unlisted is walked as empty. The place
    // to read what lies in a folder through the descriptor the walk will list it by.
    virtual WalkAction opened(const WalkFolder&) { return WalkAction::enter; }
    // After a folder's entries: the place for removing what was inside it.
    virtual void leave(const WalkFolder&) {}
    // A folder that could not be opened or listed, or an entry whose status could not be read.
    virtual void fail(std::string_view path, const SystemCallError& error) = 0;
    // An entry whose status could not be read, where that needs telling apart from a folder that could
    // not be read; by default one more failure.
    virtual void failEntry(std::string_view path, const SystemCallError& error) { fail(path, error); }
    // With `foldersOnly`: each entry that is no folder, with the type and inode its folder's listing
    // gives (or, where the listing gives no type, its status).
    virtual void listed(std::string_view /*name*/, unsigned char /*type*/, std::uint64_t /*inode*/) {}
    // With `foldersOnly`: the status read of a folder the visitor chose to enter, before it is walked.
    virtual void entering(std::string_view /*path*/, const FileStatus& /*status*/) {}
    // For walks on several threads: a fresh visitor for a subtree walked elsewhere, and taking its
    // results back (called one at a time). Without one, the walk stays on the calling thread; a visitor
    // that leaves folders must not fork, since a parent is left only after all of its subfolders.
    virtual std::unique_ptr<WalkVisitor> fork() const { return nullptr; }
    virtual void join(WalkVisitor&) {}
};

// Reads by path in place of folder descriptors. Both must be safe to call from any thread.
struct WalkReader {
    // The entry at a path, without following a link.
    std::function<std::expected<FileStatus, SystemCallError>(const std::filesystem::path&)> inspect;
    // Every name in a folder, hidden ones included, in the order the folder gives them.
    std::function<std::expected<std::vector<std::string>, SystemCallError>(const std::filesystem::path&)> list;
};

// A status read already for the entry a walk would report at `path`, or null.
using KnownStatuses = std::function<const FileStatus*(std::string_view path)>;

struct WalkOptions {
    bool crossMounts = false;
    // Folders open at once for the whole walk (at least one per thread is always kept).
    std::size_t maxOpenFolders = 256;
    std::stop_token stop;
    WalkFaults faults;
    // Walks subfolders on these threads when the visitor forks; null keeps the walk on the caller's thread.
    WalkPool* pool = nullptr;
    // Reads through this instead of the disk: nothing is opened, the root is inspected rather than
    // followed, and the walk stays on the caller's thread.
    const WalkReader* reader = nullptr;
    // The subfolders of a folder are walked the last found first.
    bool lastFoundFirst = false;
    // Only folders are reported, told by the type their folder's listing gives: nothing else has its
    // status read, and a folder's own is read only when the visitor enters it. What the visitor sees
    // then holds the type alone (and `onOtherMount` is false). An entry the listing gives no type for is
    // read as usual, and reported if it is a folder. Every other entry goes to `listed`.
    bool foldersOnly = false;
    // Statuses read already: an entry its folder lists with the inode and type of the one given, on the
    // folder's own device, takes it instead of being read again. Asked from any thread of the walk; not
    // asked when walking a reader.
    KnownStatuses knownStatuses;
};

enum class WalkEnd { complete, stopped };

// Walks the folder at `root` (a final link followed as `followRoot` says). A root that cannot be opened
// is reported to `fail`. Rethrows, on the caller's thread, an exception a visitor threw on another.
WalkEnd walkTree(const std::filesystem::path& root, FollowLinks followRoot, WalkVisitor& visitor,
                 const WalkOptions& options);
// As above, for a root whose status the caller read already: the folder opened is told to be that one
// from its own listing rather than by reading its status again, and one that is not is reported as failed.
WalkEnd walkTree(const std::filesystem::path& root, FollowLinks followRoot, const FileStatus& expected,
                 WalkVisitor& visitor, const WalkOptions& options);
// Walks a folder already open; `rootPath` names it in what is reported.
WalkEnd walkTree(FileDescriptor root, const std::filesystem::path& rootPath, WalkVisitor& visitor,
                 const WalkOptions& options);

} // namespace sorvaline
