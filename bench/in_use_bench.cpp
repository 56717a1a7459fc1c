// The in-use check before a removal on a machine full of processes: starts many sleeping children, each
// working in a folder of a temporary tree and holding a file of it open, then asks whether anything uses a
// folder that none of them holds (every process must be looked at) and the tree itself. Compared in the
// same run with a plain walk of /proc that reads every process's links and nothing else (the floor), and
// with lsof +D and fuser -m when installed.
// Then again with one more process holding 5,000 files of the same file system open, then with 50
// running containers besides (user and mount namespaces with overlays, the project bound in; as root one in
// two is a rootful one), and then, where podman can run, with 20 real podman containers besides (rootful as
// root, else rootless), each working in a project of its own bound in.
//   in_use_bench [processes] [containers] [podman containers]   (default 500, 50 and 20)
// Prints each figure beside lsof +D and fuser -m of the same run, and the ratios; exits non-zero when an
// answer is wrong or a podman container cannot start though a runtime here can start one. Leaves nothing.
#include "BenchTools.h"
#include "Containers.h"
#include "Podman.h"
#include "TempDir.h"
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

const char* describe(const ProcessQuery<bool>& answer)
{
    return answer.isUnknown() ? "unknown" : *answer.value() ? "yes" : "no";
}

// Times the question for a folder nobody holds (every process must be read) and for a held one, the plain
// link walk, and lsof +D and fuser -m on the idle folder, and prints them with their ratios. False when an
// answer is wrong: the idle folder must be a known "no", the held one must not be "no".
bool measure(const ProcInspector& inspector, const fs::path& idle, const fs::path& held)
{
    ProcessQuery<bool> idleAnswer = ProcessQuery<bool>::unknown();
    ProcessQuery<bool> heldAnswer = ProcessQuery<bool>::unknown();
    const double idleTime = bench::bestSeconds(5, [&] { idleAnswer = inspector.pidsUsing(idle); });
    const double heldTime = bench::bestSeconds(5, [&] { heldAnswer = inspector.pidsUsing(held); });
    std::size_t links = 0;
    const double floorTime = bench::bestSeconds(5, [&] { links = floorProcWalk(); });
    const bool idleRight = idleAnswer == ProcessQuery<bool>::known(false);
    const bool heldRight = heldAnswer != ProcessQuery<bool>::known(false);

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

    const auto ratios = [&](double time) {
        std::printf("   %6.3fx floor", time / floorTime);
        if (lsofTime > 0)
            std::printf("  %6.3fx lsof +D", time / lsofTime);
        if (fuserTime > 0)
            std::printf("  %6.3fx fuser -m", time / fuserTime);
        std::printf("\n");
    };
    std::printf("pidsUsing, a folder nobody holds  %8.4f s  %-7s%s", idleTime, describe(idleAnswer),
                idleRight ? "" : " WRONG");
    ratios(idleTime);
    std::printf("pidsUsing, a held folder          %8.4f s  %-7s%s", heldTime, describe(heldAnswer),
                heldRight ? "" : " WRONG");
    ratios(heldTime);
    std::printf("plain /proc link walk (floor)     %8.4f s  (%zu links)\n", floorTime, links);
    if (lsofTime > 0)
        std::printf("lsof -t +D, the idle folder       %8.4f s\n", lsofTime);
    else
        std::printf("lsof is not installed\n");
    if (fuserTime > 0)
        std::printf("fuser -m, the idle folder's mount %8.4f s\n", fuserTime);
    else
        std::printf("fuser is not installed\n");
    return idleRight && heldRight;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int containerCount = argc > 2 ? std::atoi(argv[2]) : 50;
    const int podmanCount = argc > 3 ? std::atoi(argv[3]) : 20;
    auto sleeper = bench::findProgram("sleep");
    if (!sleeper) {
        std::printf("sleep is not installed\n");
        return 1;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/sorvaline-in-use-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    // The tree goes on every way out, a failed one too.
    struct Removal {
        const fs::path& root;
        ~Removal()
        {
            if (const auto failure = sorvaline::test::removeScratch(root); !failure.empty())
                std::printf("the bench's tree %s stays: %s\n", root.c_str(), failure.c_str());
        }
    } removal{root};
    const fs::path tree = root / "tree";
    const fs::path idle = root / "idle";
    fs::create_directories(idle);
    // Containers' processes run as other ids and need to reach their projects.
    ::chmod(root.c_str(), 0755);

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
    right = measure(inspector, idle, tree) && right;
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
    std::printf("\nwith one more process holding %d files of the same file system open:\n", opened);
    right = measure(inspector, idle, many) && right;

    // Containers as a developer's machine runs them: each an engine process in a user and mount namespace
    // that mounted its overlay from the storage folder, and the container's process in a mount namespace
    // of its own rooted at that overlay, working in its project bound at /app.
    const fs::path storage = root / "storage";
    const fs::path projects = root / "projects";
    std::vector<sorvaline::test::Started> containers;
    std::string refused;
    if (sorvaline::test::prepareStorage(storage, ::geteuid())) {
        for (int i = 0; i < containerCount; ++i) {
            const fs::path project = projects / ("p" + std::to_string(i));
            fs::create_directories(project);
            const sorvaline::test::ContainerSetup setup{storage, "c" + std::to_string(i), project, ".", ::geteuid(),
                                                        sorvaline::test::machineRoot()};
            auto started = sorvaline::test::machineRoot() && i % 2 == 1 ? sorvaline::test::rootfulContainer(setup)
                                                                        : sorvaline::test::rootlessContainer(setup);
            if (!started.ready()) {
                refused = started.failure();
                break;
            }
            containers.push_back(std::move(started));
        }
    }
    if (containers.empty()) {
        std::printf("\nno containers could be started here: %s\n", refused.c_str());
    } else {
        std::printf("\nwith %zu running containers besides (%s):\n", containers.size(),
                    sorvaline::test::machineRoot() ? "rootless of subordinate ids and rootful, in turn"
                                                    : "rootless, of the user's own id");
        right = measure(inspector, idle, projects) && right;
    }
    containers.clear();

    {
        using sorvaline::test::Podman;
        Podman podman(sorvaline::test::machineRoot() ? Podman::Mode::rootful : Podman::Mode::rootless, root);
        const fs::path bound = root / "podman-projects";
        int running = 0;
        if (podman.ready())
            std::printf("\npodman runs its containers with %s\n", podman.runtime().c_str());
        for (int i = 0; podman.ready() && i < podmanCount; ++i) {
            const fs::path project = bound / ("p" + std::to_string(i));
            fs::create_directories(project);
            ::chmod(bound.c_str(), 0755);
            ::chmod(project.c_str(), 0755);
            (void)!::chown(project.c_str(), podman.user(), podman.user());
            running += podman.run({project.native() + ":/app"}, "/app", {"sleep", "600"}).has_value();
        }
        if (podman.skipped()) {
            std::printf("\nSKIPPED: podman containers, not run here: %s\n", podman.failure().substr(6).c_str());
        } else if (!podman.ready()) {
            std::printf("\nFAILED: podman could not start container %d of %d: %s\n", running + 1, podmanCount,
                        podman.failure().c_str());
            right = false;
        } else if (running > 0) {
            std::printf("\nwith %d running podman containers besides (%s):\n", running,
                        sorvaline::test::machineRoot() ? "rootful" : "rootless");
            right = measure(inspector, idle, bound) && right;
        }
    }

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    return right ? 0 : 1;
}
