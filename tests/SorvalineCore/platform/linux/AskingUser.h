#pragma once
// The user the in-use tests ask as (root plays uid 4242, a normal user plays itself), who asks, folders
// that user may reach, and the /proc the asker reads.
#include "TempDir.h"
#include "Containers.h"
#include "files/FileDescriptor.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// As root, the processes a test starts live in a process namespace of their own, whose /proc the asker
// mounts where its own mount table shows it (only root may), so that the machine's other processes (another
// test's, a sandbox's init that refuses root) sway no answer. A normal user's are the machine's own, read on
// its /proc: those tests take every unsettler's lock (tests/CMakeLists.txt).
inline bool ownProcessNamespace() { return machineRoot(); }

// For a forked process of the test, where `isolated` (ownProcessNamespace, asked before it became the user):
// a process namespace of its own, the caller going on as its first process. Empty when done, else why not.
inline std::string intoProcessNamespace(int fd, bool isolated)
{
    if (!isolated) {
        report(fd, "pid " + std::to_string(::getpid()));
        return {};
    }
    if (!ownNamespaces(CLONE_NEWNS | CLONE_NEWPID) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "skip: no process namespace";
    const pid_t first = forkReported(fd);
    if (first < 0)
        return "fork failed";
    if (first > 0)
        for (;;)
            ::pause();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return {};
}

// For the asking child, before it becomes the asker: the /proc to read, that of `member`'s process namespace
// mounted at `at` in a mount namespace of the child's own, or the machine's. Empty on failure, with why.
inline std::filesystem::path procToRead(pid_t member, const std::filesystem::path& at, std::string& failure)
{
    if (!ownProcessNamespace())
        return "/proc";
    const FileDescriptor own(::open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC));
    const FileDescriptor theirs(::open(("/proc/" + std::to_string(member) + "/ns/pid").c_str(), O_RDONLY | O_CLOEXEC));
    if (!own || !theirs || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::setns(theirs.get(), CLONE_NEWPID) != 0) {
        failure = std::string("could not enter the process namespace: ") + std::strerror(errno);
        return {};
    }
    // Only a child made there mounts that namespace's /proc.
    const pid_t mounter = ::fork();
    if (mounter == 0)
        ::_exit(::mount("proc", at.c_str(), "proc", 0, nullptr) == 0 ? 0 : 1);
    int status = 1;
    if (mounter < 0 || ::waitpid(mounter, &status, 0) != mounter || status != 0 || ::setns(own.get(), CLONE_NEWPID) != 0) {
        failure = "could not mount the process namespace's /proc";
        return {};
    }
    return at;
}

} // namespace sorvaline::test
