#pragma once
// The user the in-use tests ask as (root plays uid 4242, a normal user plays itself), who asks, and folders
// that user may reach.
#include "TempDir.h"
#include "Containers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline::test {

inline uid_t theUser() { return machineRoot() ? 4242 : ::getuid(); }

// Who asks: root (as root only), and the user.
struct Asker {
    const char* name;
    bool drops; // a child of root becomes the user to ask
};

inline std::vector<Asker> askers()
{
    if (machineRoot())
        return {{"root", false}, {"the user", true}};
    return {{"the user", false}};
}

// A folder the user may reach, for what the user's processes do there.
inline std::filesystem::path reachable(const TempDir& dir, const std::string& name)
{
    const std::filesystem::path base = std::filesystem::canonical(dir.path());
    ::chmod(base.c_str(), 0755);
    const std::filesystem::path folder = base / name;
    std::filesystem::create_directories(folder);
    for (std::filesystem::path step = folder; step != base; step = step.parent_path()) {
        ::chmod(step.c_str(), 0755);
        (void)!::chown(step.c_str(), theUser(), theUser());
    }
    return folder;
}

} // namespace sorvaline::test
