#pragma once
// One in-use question as each of its readers sees it; every reader of a question shares these.
#include "platform/linux/ProcInspector.h"
#include "platform/linux/UseRegions.h"

#include <filesystem>
#include <string>

namespace sorvaline::inuse {

class UnixSocketQueries;

struct Question {
    const ProcInspector::Options& options;
    const MountSpaces& spaces;
    const UseRegions& regions;
    const std::filesystem::path& asked;
    const std::string& real; // the asked path with every link resolved
    bool folder;
    UnixSocketQueries& sockets; // each network namespace's sockets, asked once
};

} // namespace sorvaline::inuse
