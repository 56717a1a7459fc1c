#pragma once
// Word of the folders on a path being moved, removed or unmounted while it is watched: every step from the
// root down to the path's own file, whatever name or namespace the change was made through. A folder moved
// away and back leads to the same file again, but was not there meanwhile.
#include "files/FileDescriptor.h"
#include "files/FileIdentity.h"

#include <filesystem>
#include <optional>
#include <time.h>
#include <vector>

namespace sorvaline {

class PathWatch {
public:
    // An absolute path without links; not watching when any step could not be watched (it may not be read,
    // or the system has no such watch). Where the user's watches or watch instances are used up, each step
    // is confirmed by its identity and times instead: a move, even away and back, stamps the change time of
    // what moved and both times of the folder it left, while an entry made or removed in a folder stamps
    // that folder's two times alike and leaves the folder above it as it was.
    explicit PathWatch(const std::filesystem::path& path);

    bool watching() const { return watching_; }
    // Whether any step changed since the watch began; true when not watching.
    bool disturbed() const;

private:
    struct Step {
        FileIdentity identity;
        timespec changed;
        timespec modified;
    };
    static bool moved(const std::vector<Step>& before, const std::vector<Step>& now, std::size_t step);
    bool confirmByIdentity(const std::filesystem::path& path);
    std::optional<std::vector<Step>> steps() const;

    FileDescriptor events_;
    std::filesystem::path path_;
    std::vector<Step> steps_; // as first found, where no watch could be placed
    bool watching_ = false;
    mutable bool disturbed_ = false;
};

} // namespace sorvaline
