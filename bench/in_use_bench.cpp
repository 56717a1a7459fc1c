// The in-use check before a removal on a machine full of processes: starts many sleeping children, each
// working in a folder of a temporary tree and holding a file of it open, then asks whether anything uses a
// folder that none of them holds (every process must be looked at) and the tree itself. Compared in the
// same run with a plain walk of /proc that reads every process's links and nothing else (the floor), and
// with lsof +D and fuser -m when installed.
// Then again with one more process holding 5,000 files of the same file system open.
//   in_use_bench [processes]   (default 500)
// Prints the times and the ratios; exits non-zero when an answer is wrong.
#include "BenchTools.h"
#include "platform/linux/ProcInspector.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// What any reader of /proc must do at least: list the processes, read each one's folder links and
// descriptor links.
std::size_t floorProcWalk()
{
    std::size_t links = 0;
    char target[4096];
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        for (const char* link : {"/cwd", "/root", "/exe"})
            links += ::readlink((folder + link).c_str(), target, sizeof target) > 0;
        const std::string fdFolder = folder + "/fd";
        DIR* fds = ::opendir(fdFolder.c_str());
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds))
            if (fd->d_name[0] != '.')
                links += ::readlink((fdFolder + "/" + fd->d_name).c_str(), target, sizeof target) > 0;
        ::closedir(fds);
    }
    ::closedir(proc);
    return links;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    char pattern[] = "/tmp/sorvaline-in-use-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;
    const fs::path tree = root / "tree";
    const fs::path idle = root / "idle";
    fs::create_directories(idle);

    auto sleeper = bench::findProgram("sleep");
    if (!sleeper) {
        std::printf("sleep is not installed\n");
        return 1;
    }
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = tree / ("group" + std::to_string(i % 20)) / ("work" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "held.log") << "x";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 3, "held.log", O_RDONLY, 0);
        std::string seconds = "600";
        char* args[] = {sleeper->data(), seconds.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, sleeper->c_str(), &actions, nullptr, args, environ) == 0)
            children.push_back(pid);
        posix_spawn_file_actions_destroy(&actions);
    }
    std::printf("%zu sleeping processes, each working in its own folder of %s and holding a file there\n",
                children.size(), tree.c_str());

    const ProcInspector inspector;
    bool right = true;
    const double idleTime = bench::bestSeconds(5, [&] {
        right = right && inspector.pidsUsing(idle) == ProcessQuery<bool>::known(false);
    });
    const double treeTime = bench::bestSeconds(5, [&] {
        right = right && inspector.pidsUsing(tree) == ProcessQuery<bool>::known(true);
    });
    std::size_t links = 0;
    const double floorTime = bench::bestSeconds(5, [&] { links = floorProcWalk(); });

    std::printf("pidsUsing, a folder nobody holds  %8.4f s%s\n", idleTime, right ? "" : "  WRONG ANSWER");
    std::printf("pidsUsing, the held tree          %8.4f s\n", treeTime);
    std::printf("plain /proc link walk (floor)     %8.4f s  (%zu links)\n", floorTime, links);
    std::printf("ratio pidsUsing/floor             %8.3f\n", idleTime / floorTime);
    // The tools complain about every process they may not read; only their time counts here.
    const int savedErrors = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(nowhere, STDERR_FILENO);
    double lsofTime = 0;
    double fuserTime = 0;
    if (const auto lsof = bench::findProgram("lsof"))
        lsofTime = bench::bestSeconds(3, [&] { bench::runTimed({*lsof, "-t", "+D", idle.native()}); });
    if (const auto fuser = bench::findProgram("fuser"))
        fuserTime = bench::bestSeconds(3, [&] { bench::runTimed({*fuser, "-m", idle.native()}); });
    ::dup2(savedErrors, STDERR_FILENO);
    ::close(savedErrors);
    ::close(nowhere);
    if (lsofTime > 0) {
        std::printf("lsof -t +D, the idle folder       %8.4f s\n", lsofTime);
        std::printf("ratio pidsUsing/lsof              %8.3f\n", idleTime / lsofTime);
    } else {
        std::printf("lsof is not installed\n");
    }
    if (fuserTime > 0) {
        std::printf("fuser -m, the idle folder's mount %8.4f s\n", fuserTime);
        std::printf("ratio pidsUsing/fuser             %8.3f\n", idleTime / fuserTime);
    } else {
        std::printf("fuser is not installed\n");
    }

    // One process holding many files open on the folder's file system, as an editor or a language
    // server does: each descriptor is one more link to place.
    constexpr int manyFiles = 5000;
    const fs::path many = root / "many";
    fs::create_directories(many);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return 1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, manyFiles + 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int opened = 0;
        for (int i = 0; i < manyFiles; ++i)
            opened += ::open((many / ("f" + std::to_string(i))).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600) >= 0;
        (void)!::write(ready[1], &opened, sizeof opened);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    int opened = 0;
    if (::read(ready[0], &opened, sizeof opened) != sizeof opened)
        return 1;
    ::close(ready[0]);
    const double manyIdleTime = bench::bestSeconds(5, [&] {
        right = right && inspector.pidsUsing(idle) == ProcessQuery<bool>::known(false);
    });
    const double manyTime = bench::bestSeconds(5, [&] {
        right = right && inspector.pidsUsing(many) == ProcessQuery<bool>::known(true);
    });
    const double manyFloorTime = bench::bestSeconds(5, [&] { links = floorProcWalk(); });
    std::printf("with one more process holding %d files of the same file system open:\n", opened);
    std::printf("pidsUsing, a folder nobody holds  %8.4f s%s\n", manyIdleTime, right ? "" : "  WRONG ANSWER");
    std::printf("pidsUsing, the held folder        %8.4f s\n", manyTime);
    std::printf("plain /proc link walk (floor)     %8.4f s  (%zu links)\n", manyFloorTime, links);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return right ? 0 : 1;
}
