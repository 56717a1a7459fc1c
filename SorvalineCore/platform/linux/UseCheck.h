#pragma once
// Whether any process we may read uses a file or folder, answered "no" only when proven. Everything a
// process holds (each thread's working and root folder, its program, every descriptor and mapped file,
// a unix socket where it was bound, the files registered with an io_uring) is placed by its file system
// and its path within that file system, read from the mount table of the process's own mount namespace,
// so a name read in another namespace, past the top of a bind mount or under a hidden mount never rules
// a file out. Mounts inside the folder, mounts of part of it elsewhere and overlays built on it count as
// the folder. What cannot be placed makes the answer unknown. A "no" stands only when every mount a place
// was looked up by is still the mount it was once the processes are read (the tables that changed are read
// again, no more), no folder on the asked path moved (not even away and back) and the path still leads to
// the same file at the same place; otherwise the check looks again. A process is held by
// its /proc entry while the check runs, so that its id, handed out again, names a new process.
#include "platform/linux/ProcInspector.h"

namespace sorvaline {

class UseCheck {
public:
    explicit UseCheck(const ProcInspector::Options& options) : options_(options) {}

    ProcessQuery<bool> ask(const std::filesystem::path& path) const;

private:
    ProcessQuery<bool> askOnce(const std::filesystem::path& path) const;

    const ProcInspector::Options& options_;
};

} // namespace sorvaline
