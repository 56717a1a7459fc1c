#pragma once
// Word of the folders on a path being moved, removed or unmounted while it is watched: every step from the
// root down to the path's own file, whatever name or namespace the change was made through. A folder moved
// away and back leads to the same file again, but was not there meanwhile.
#include "files/FileDescriptor.h"

#include <filesystem>

namespace sorvaline {

class PathWatch {
public:
    // An absolute path without links; not watching when any step could not be watched (it may not be read,
    // the system's watches are used up, or the system has no such watch).
    explicit PathWatch(const std::filesystem::path& path);

    bool watching() const { return watching_; }
    // Whether any step changed since the watch began; true when not watching.
    bool disturbed() const;

private:
    FileDescriptor events_;
    bool watching_ = false;
    mutable bool disturbed_ = false;
};

} // namespace sorvaline
