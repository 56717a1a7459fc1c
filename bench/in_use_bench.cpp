// The in-use check before a removal on a machine full of processes: starts many sleeping children, each
// working in a folder of a temporary tree and holding a file of it open, then asks whether anything uses a
// folder that none of them holds (every process must be looked at) and the tree itself. Compared in the
// same run with a plain walk of /proc that reads every process's links and nothing else (the floor), and
// with lsof +D and fuser -m when installed.
// Then again with one more process holding 5,000 files of the same file system open, then with 50
// running containers besides (user and mount namespaces with overlays, the project bound in; as root one in
// two is a rootful one), and then, where podman can run, with 20 real podman containers besides (rootful as
// root, else rootless), each working in a project of its own bound in.
// As root, then with a dev container besides as editors start one: Debian's rootful dockerd running it as
// a user's ids (`-u 4242:4242`), the project bound at /work and worked in. Then with many zombies of one
// parent besides.
//   in_use_bench [processes] [containers] [podman containers] [zombies] [asker]
// (default 500, 50, 20, 5000, and root). As root, an asker's user id makes the check ask as that user, whose
// the sleeping processes, the holder and the dev container then are; root's containers are not started.
// Prints each figure beside lsof +D and fuser -m of the same run, each timed once in each of 11 rounds
// back to back: the best time, and the median and spread of the rounds' ratios; exits non-zero when an
// answer is wrong or a podman container cannot start though a runtime here can start one. Leaves nothing.
// As root it runs in a process namespace of its own with its own /proc, and says so.
#include "BenchTools.h"
#include "Containers.h"
#include "DockerEngine.h"
#include "Podman.h"
#include "TempDir.h"
#include "platform/linux/ProcInspector.h"

#include <QCoreApplication>

#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// What any reader of /proc must do at least: list the processes, read each one's folder links and
// descriptor links.
std::size_t floorProcWalk(const fs::path& procRoot)
{
    std::size_t links = 0;
    char target[4096];
    DIR* proc = ::opendir(procRoot.c_str());
    if (!proc)
        return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string folder = procRoot.native() + "/" + entry->d_name;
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

using bench::readAll;
using bench::writeAll;

// One round: the check's answers for a folder nobody holds and a held one, and the floor, each timed once,
// back to back.
struct Asked {
    ProcessQuery<bool> idle = ProcessQuery<bool>::unknown();
    ProcessQuery<bool> held = ProcessQuery<bool>::unknown();
    double idleTime = 0;
    double heldTime = 0;
    double floorTime = 0;
    std::size_t links = 0;
};
using Asking = std::function<Asked(const fs::path& idle, const fs::path& held)>;

Asked askHere(const ProcInspector& inspector, const fs::path& procRoot, const fs::path& idle, const fs::path& held)
{
    Asked asked;
    asked.idleTime = bench::bestSeconds(1, [&] { asked.idle = inspector.pidsUsing(idle); });
    asked.heldTime = bench::bestSeconds(1, [&] { asked.held = inspector.pidsUsing(held); });
    asked.floorTime = bench::bestSeconds(1, [&] { asked.links = floorProcWalk(procRoot); });
    return asked;
}

bool sendText(int fd, const std::string& text)
{
    const std::size_t length = text.size();
    return writeAll(fd, &length, sizeof length) && writeAll(fd, text.data(), length);
}

std::optional<std::string> receiveText(int fd)
{
    std::size_t length = 0;
    if (!readAll(fd, &length, sizeof length) || length > (1u << 20))
        return std::nullopt;
    std::string text(length, '\0');
    return readAll(fd, text.data(), length) ? std::optional(text) : std::nullopt;
}

bool sendAnswer(int fd, const ProcessQuery<bool>& answer)
{
    const int state = answer.isUnknown() ? 0 : *answer.value() ? 2 : 1;
    const UnknownReason reason = answer.reason().value_or(UnknownReason{});
    const int kind = static_cast<int>(reason.kind);
    const int hasReason = answer.reason().has_value();
    return writeAll(fd, &state, sizeof state) && writeAll(fd, &hasReason, sizeof hasReason)
        && writeAll(fd, &kind, sizeof kind) && writeAll(fd, &reason.pid, sizeof reason.pid) && sendText(fd, reason.command);
}

std::optional<ProcessQuery<bool>> receiveAnswer(int fd)
{
    int state = 0, hasReason = 0, kind = 0;
    std::int32_t pid = 0;
    if (!readAll(fd, &state, sizeof state) || !readAll(fd, &hasReason, sizeof hasReason) || !readAll(fd, &kind, sizeof kind)
        || !readAll(fd, &pid, sizeof pid))
        return std::nullopt;
    const auto command = receiveText(fd);
    if (!command)
        return std::nullopt;
    if (state != 0)
        return ProcessQuery<bool>::known(state == 2);
    if (!hasReason)
        return ProcessQuery<bool>::unknown();
    return ProcessQuery<bool>::unknown(UnknownReason::of(static_cast<UnknownReason::Kind>(kind), pid, *command));
}

// Root asks about every process it sees, and one that refuses root of the machine (a sandbox's first
// process, outside its Landlock domain) rightly leaves every answer unknown; so root's bench runs in a
// process namespace of its own, whose /proc is its /proc, and the tools with it. The check must ask from
// outside that namespace (from within, a /proc that is not the machine's may hide processes of the
// machine, and the answer is rightly unknown): an asker is forked before it, mounts the namespace's /proc
// in a mount namespace of its own, and answers the bench's questions about that /proc.
class Asker {
public:
    // In the first process; false when this machine offers no namespace for it.
    bool start(const fs::path& procRoot, std::optional<uid_t> user)
    {
        user_ = user;
        int toAsker[2], fromAsker[2], told[2];
        if (::pipe(toAsker) != 0 || ::pipe(fromAsker) != 0 || ::pipe2(told, O_CLOEXEC) != 0)
            return false;
        asker_ = ::fork();
        if (asker_ < 0)
            return false;
        if (asker_ == 0) {
            ::close(toAsker[1]);
            ::close(fromAsker[0]);
            ::close(told[1]);
            ::_exit(serve(procRoot, user, told[0], toAsker[0], fromAsker[1]));
        }
        ::close(told[0]);
        ::close(toAsker[0]);
        ::close(fromAsker[1]);
        told_ = told[1];
        to_ = toAsker[1];
        from_ = fromAsker[0];
        return true;
    }
    // In the first process, once the namespace's first process runs.
    void tell(pid_t first)
    {
        (void)!writeAll(told_, &first, sizeof first);
        ::close(told_);
    }
    // In the first process, once the bench has ended: the asker ends when the bench's end of its pipe closes.
    void finish()
    {
        ::close(to_);
        ::close(from_);
        ::waitpid(asker_, nullptr, 0);
    }
    // In the bench.
    std::optional<Asked> ask(const fs::path& idle, const fs::path& held) const
    {
        if (!sendText(to_, idle.native()) || !sendText(to_, held.native()))
            return std::nullopt;
        Asked asked;
        const auto idleAnswer = receiveAnswer(from_);
        const auto heldAnswer = receiveAnswer(from_);
        if (!idleAnswer || !heldAnswer || !readAll(from_, &asked.idleTime, sizeof asked.idleTime)
            || !readAll(from_, &asked.heldTime, sizeof asked.heldTime) || !readAll(from_, &asked.floorTime, sizeof asked.floorTime)
            || !readAll(from_, &asked.links, sizeof asked.links))
            return std::nullopt;
        asked.idle = *idleAnswer;
        asked.held = *heldAnswer;
        return asked;
    }

private:
    static int serve(const fs::path& procRoot, std::optional<uid_t> user, int told, int in, int out)
    {
        pid_t first = 0;
        if (!readAll(told, &first, sizeof first))
            return 1;
        // The mount goes with this process's own mount namespace. A /proc shows the process namespace of
        // the process that mounts it: a child made in the bench's namespace mounts it.
        const int own = ::open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC);
        const int theirs = ::open(("/proc/" + std::to_string(first) + "/ns/pid").c_str(), O_RDONLY | O_CLOEXEC);
        if (own < 0 || theirs < 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || ::setns(theirs, CLONE_NEWPID) != 0)
            return 1;
        const pid_t mounter = ::fork();
        if (mounter == 0)
            ::_exit(::mount("proc", procRoot.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0 ? 0 : 1);
        int status = 1;
        if (mounter < 0 || ::waitpid(mounter, &status, 0) != mounter || status != 0 || ::setns(own, CLONE_NEWPID) != 0)
            return 1;
        if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 || ::setresuid(*user, *user, *user) != 0))
            return 1;
        ProcInspector::Options options;
        options.procRoot = procRoot;
        options.uid = ::getuid();
        const ProcInspector inspector(options);
        for (;;) {
            const auto idle = receiveText(in);
            const auto held = receiveText(in);
            if (!idle || !held)
                return 0;
            const Asked asked = askHere(inspector, procRoot, *idle, *held);
            if (!sendAnswer(out, asked.idle) || !sendAnswer(out, asked.held)
                || !writeAll(out, &asked.idleTime, sizeof asked.idleTime) || !writeAll(out, &asked.heldTime, sizeof asked.heldTime)
                || !writeAll(out, &asked.floorTime, sizeof asked.floorTime) || !writeAll(out, &asked.links, sizeof asked.links))
                return 1;
        }
    }

    pid_t asker_ = -1;
    std::optional<uid_t> user_;
    int told_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// In the first process as root: runs the rest of the bench as the second process of a process namespace
// of its own (with its own /proc, in a mount namespace of its own) whose first process reaps what is left
// to it (podman's monitors) and takes all with it when the bench ends. Returns the status to end with, or
// -1 in the bench.
int inOwnProcessNamespace(Asker& asker, const fs::path& procRoot, std::optional<uid_t> user)
{
    if (!asker.start(procRoot, user) || ::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::printf("FAILED: no process namespace of its own for root: %s\n", std::strerror(errno));
        return 1;
    }
    std::fflush(stdout);
    const pid_t first = ::fork();
    if (first < 0)
        return 1;
    if (first == 0) {
        if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            std::printf("FAILED: no /proc of its own: %s\n", std::strerror(errno));
            ::_exit(1);
        }
        const pid_t bench = ::fork();
        if (bench == 0)
            return -1;
        if (bench < 0)
            ::_exit(1);
        for (;;) {
            int status = 0;
            const pid_t ended = ::wait(&status);
            if (ended == bench)
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
            if (ended < 0 && errno != EINTR)
                ::_exit(1);
        }
    }
    asker.tell(first);
    int status = 1;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    asker.finish();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

const char* whyUnknown(UnknownReason::Kind kind)
{
    using Kind = UnknownReason::Kind;
    switch (kind) {
    case Kind::process: return "a process that may not be read";
    case Kind::processHolding: return "what a process holds";
    case Kind::hiddenProcesses: return "processes /proc hides";
    case Kind::noWatch: return "no watch on the asked folder";
    case Kind::processList: return "the process list";
    case Kind::mounts: return "the mount tables";
    case Kind::overlay: return "an overlay";
    case Kind::changing: return "changes while checked";
    case Kind::notFound: return "an asked place not found";
    case Kind::failure: return "a failure";
    }
    return "?";
}

const char* describe(const ProcessQuery<bool>& answer)
{
    return answer.isUnknown() ? "unknown" : *answer.value() ? "yes" : "no";
}

// Load drifts while a bench runs: each figure is taken once per round, the check, the floor and the tools
// back to back, and a ratio is the median of the rounds' own ratios, with their spread.
constexpr int rounds = 11;

struct Figures {
    double best = 0;
    double median = 0;
    double low = 0;
    double high = 0;
};

Figures figuresOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::ranges::sort(values);
    return {values.front(), values[values.size() / 2], values.front(), values.back()};
}

struct Measured {
    bool right = true;
    double idleMedian = 0;  // the check's time for the idle folder, median of the rounds
    double floorMedian = 0; // the floor's
};

// Times the question for a folder nobody holds (every process must be read) and for a held one, the plain
// link walk, and lsof +D and fuser -m on the idle folder, round by round, and prints them with their
// ratios. Not right when any answer is wrong: the idle folder must be a known "no", the held one must not
// be "no". lsof +D stats every entry of the folder: for a big one it is timed in the first round only.
Measured measure(const Asking& ask, const fs::path& idle, const fs::path& held, int lsofRounds = rounds)
{
    const auto lsof = bench::findProgram("lsof");
    const auto fuser = bench::findProgram("fuser");
    std::vector<double> idleTimes, heldTimes, floorTimes, lsofTimes, fuserTimes;
    std::vector<double> idleRatios[3], heldRatios[3]; // to the floor, lsof +D, fuser -m
    ProcessQuery<bool> idleAnswer = ProcessQuery<bool>::unknown();
    ProcessQuery<bool> heldAnswer = ProcessQuery<bool>::unknown();
    bool idleRight = true;
    bool heldRight = true;
    std::size_t links = 0;
    // The tools complain about every process they may not read; only their time counts here.
    const int savedErrors = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int round = 0; round < rounds; ++round) {
        const Asked asked = ask(idle, held);
        ::dup2(nowhere, STDERR_FILENO);
        const double fuserTime = fuser ? bench::runTimed({*fuser, "-m", idle.native()}).seconds : 0;
        const double lsofTime = lsof && round < lsofRounds ? bench::runTimed({*lsof, "-t", "+D", idle.native()}).seconds : 0;
        ::dup2(savedErrors, STDERR_FILENO);
        // The first wrong answer is the one shown.
        if (idleRight)
            idleAnswer = asked.idle;
        if (heldRight)
            heldAnswer = asked.held;
        idleRight = idleRight && asked.idle == ProcessQuery<bool>::known(false);
        heldRight = heldRight && asked.held != ProcessQuery<bool>::known(false);
        links = asked.links;
        idleTimes.push_back(asked.idleTime);
        heldTimes.push_back(asked.heldTime);
        floorTimes.push_back(asked.floorTime);
        const double against[3] = {asked.floorTime, lsofTime, fuserTime};
        for (int tool = 0; tool < 3; ++tool)
            if (against[tool] > 0) {
                idleRatios[tool].push_back(asked.idleTime / against[tool]);
                heldRatios[tool].push_back(asked.heldTime / against[tool]);
            }
        if (lsofTime > 0)
            lsofTimes.push_back(lsofTime);
        if (fuserTime > 0)
            fuserTimes.push_back(fuserTime);
    }
    ::close(savedErrors);
    ::close(nowhere);

    static const char* const toolNames[3] = {"floor", "lsof +D", "fuser -m"};
    const auto ratios = [&](const std::vector<double> (&of)[3]) {
        for (int tool = 0; tool < 3; ++tool)
            if (!of[tool].empty())
                std::printf("   %6.3fx %s", figuresOf(of[tool]).median, toolNames[tool]);
        std::printf("\n%-34s", "  spread of the rounds' ratios");
        for (int tool = 0; tool < 3; ++tool)
            if (!of[tool].empty()) {
                const Figures figures = figuresOf(of[tool]);
                std::printf("   %.3f-%.3fx %s", figures.low, figures.high, toolNames[tool]);
            }
        std::printf("\n");
    };
    std::printf("pidsUsing, a folder nobody holds  %8.4f s  %-7s%s", figuresOf(idleTimes).best, describe(idleAnswer),
                idleRight ? "" : " WRONG");
    ratios(idleRatios);
    std::printf("pidsUsing, a held folder          %8.4f s  %-7s%s", figuresOf(heldTimes).best, describe(heldAnswer),
                heldRight ? "" : " WRONG");
    ratios(heldRatios);
    std::printf("plain /proc link walk (floor)     %8.4f s  (%zu links)\n", figuresOf(floorTimes).best, links);
    if (lsof)
        std::printf("lsof -t +D, the idle folder       %8.4f s\n", figuresOf(lsofTimes).best);
    else
        std::printf("lsof is not installed\n");
    if (fuser)
        std::printf("fuser -m, the idle folder's mount %8.4f s\n", figuresOf(fuserTimes).best);
    else
        std::printf("fuser is not installed\n");
    for (const auto* answer : {&idleAnswer, &heldAnswer})
        if (answer->isUnknown() && answer->reason())
            std::printf("unknown because of %s%s\n", whyUnknown(answer->reason()->kind),
                        answer->reason()->pid ? (": process " + std::to_string(answer->reason()->pid) + " ("
                                                 + answer->reason()->command + ")").c_str()
                                              : "");
    return {idleRight && heldRight, figuresOf(idleTimes).median, figuresOf(floorTimes).median};
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int containerCount = argc > 2 ? std::atoi(argv[2]) : 50;
    const int podmanCount = argc > 3 ? std::atoi(argv[3]) : 20;
    const int zombieCount = argc > 4 ? std::atoi(argv[4]) : 5000;
    const std::optional<uid_t> askAs = argc > 5 && ::geteuid() == 0 ? std::optional<uid_t>(std::atoi(argv[5])) : std::nullopt;
    // Each section shows as it ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The engine's client runs through the core's process runner.
    QCoreApplication application(argc, argv);
    auto sleeper = bench::findProgram("sleep");
    if (!sleeper) {
        std::printf("sleep is not installed\n");
        return 1;
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = std::string(temporary && *temporary ? temporary : "/tmp");
    std::optional<Asker> asker;
    if (::geteuid() == 0) {
        // Only the asker's mount namespace mounts anything on it.
        std::string procRoot = base + "/sorvaline-in-use-proc-XXXXXX";
        if (!::mkdtemp(procRoot.data()))
            return 1;
        asker.emplace();
        const int status = inOwnProcessNamespace(*asker, procRoot, askAs);
        if (status >= 0) {
            ::rmdir(procRoot.c_str());
            return status;
        }
        std::printf("as root: runs in a process namespace of its own with its own /proc; the check asks from outside "
                    "it about that /proc, as %s\n", askAs ? ("user " + std::to_string(*askAs)).c_str() : "root");
    }
    std::string pattern = base + "/sorvaline-in-use-XXXXXX";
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
        // Alive through every section, however long a loaded machine makes them: the bench ends them.
        std::string seconds = "86400";
        char* args[] = {sleeper->data(), seconds.data(), nullptr};
        // The asking user's own, where it is not root that asks.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int held = ::open((folder / "held.log").c_str(), O_RDONLY);
            // Ended with the bench on every way out; a change of ids clears the death signal, so it comes after.
            if (held < 0 || ::dup2(held, 3) != 3 || ::chdir(folder.c_str()) != 0
                || (askAs && (::setgroups(0, nullptr) != 0 || ::setresgid(*askAs, *askAs, *askAs) != 0
                              || ::setresuid(*askAs, *askAs, *askAs) != 0))
                || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
                ::_exit(1);
            ::execve(sleeper->c_str(), args, environ);
            ::_exit(127);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    std::printf("%zu sleeping processes, each working in its own folder of %s and holding a file there\n",
                children.size(), tree.c_str());

    const ProcInspector inspector;
    const Asking ask = [&](const fs::path& idle, const fs::path& held) {
        if (!asker)
            return askHere(inspector, "/proc", idle, held);
        auto asked = asker->ask(idle, held);
        if (!asked)
            std::printf("FAILED: the asker outside the bench's process namespace did not answer\n");
        return asked.value_or(Asked{});
    };
    bool right = true;
    right = measure(ask, idle, tree).right && right;
    // One process holding many files open on the folder's file system, as an editor or a language
    // server does: each descriptor is one more link to place.
    constexpr int manyFiles = 5000;
    const fs::path many = root / "many";
    fs::create_directories(many);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return 1;
    if (askAs)
        (void)!::chown(many.c_str(), *askAs, *askAs);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Readable by the user as a process the user started is: a change of ids leaves it otherwise.
        if (askAs && (::setgroups(0, nullptr) != 0 || ::setresgid(*askAs, *askAs, *askAs) != 0 || ::setresuid(*askAs, *askAs, *askAs) != 0
                      || ::prctl(PR_SET_DUMPABLE, 1) != 0))
            ::_exit(1);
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
    right = measure(ask, idle, many).right && right;

    // A listener whose file was renamed into place after bind, as Qt's local server with access options
    // binds, and one whose file was removed, as tmux's may be: one who may not have the kernel open their
    // files reads the asked folder's listing, here of 200,000 entries.
    constexpr int bigEntries = 200000;
    const fs::path big = root / "big";
    for (int i = 0; i < bigEntries; ++i) {
        const fs::path folder = big / ("d" + std::to_string(i / 1000));
        if (i % 1000 == 0)
            fs::create_directories(folder);
        ::close(::open((folder / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    ::chmod(big.c_str(), 0755);
    const fs::path sockets = root / "sockets";
    fs::create_directories(sockets / "serverAbC123");
    int listening[2];
    if (::pipe2(listening, O_CLOEXEC) != 0)
        return 1;
    const pid_t listener = ::fork();
    if (listener == 0) {
        const auto listen = [](const fs::path& name) {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
        };
        const bool bound = listen(sockets / "serverAbC123/s") && ::rename((sockets / "serverAbC123/s").c_str(), (sockets / "server").c_str()) == 0
            && ::rmdir((sockets / "serverAbC123").c_str()) == 0 && listen(sockets / "default") && ::unlink((sockets / "default").c_str()) == 0;
        (void)!::write(listening[1], bound ? "r" : "f", 1);
        for (;;)
            ::pause();
    }
    ::close(listening[1]);
    char said = 0;
    if (::read(listening[0], &said, 1) != 1 || said != 'r')
        return 1;
    ::close(listening[0]);
    std::printf("\nwith a listener renamed into place and one whose file was removed, asked about a folder of %d entries:\n",
                bigEntries);
    right = measure(ask, big, tree, 1).right && right;
    ::kill(listener, SIGKILL);
    ::waitpid(listener, nullptr, 0);

    // Containers as a developer's machine runs them: each an engine process in a user and mount namespace
    // that mounted its overlay from the storage folder, and the container's process in a mount namespace
    // of its own rooted at that overlay, working in its project bound at /app.
    const fs::path storage = root / "storage";
    const fs::path projects = root / "projects";
    std::vector<sorvaline::test::Started> containers;
    std::string refused;
    // Root's containers, which a user asks about only where they are the user's.
    if (!askAs && sorvaline::test::prepareStorage(storage, ::geteuid())) {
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
    if (askAs) {
        std::printf("\nasked as a user: root's containers and podman's are not started\n");
    } else if (containers.empty()) {
        std::printf("\nno containers could be started here: %s\n", refused.c_str());
    } else {
        std::printf("\nwith %zu running containers besides (%s):\n", containers.size(),
                    sorvaline::test::machineRoot() ? "rootless of subordinate ids and rootful, in turn"
                                                    : "rootless, of the user's own id");
        right = measure(ask, idle, projects).right && right;
    }
    containers.clear();

    if (!askAs) {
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
            right = measure(ask, idle, bound).right && right;
        }
    }

    // A dev container as editors start one, on Debian's rootful engine (root only).
    if (::geteuid() == 0) {
        sorvaline::test::DockerEngine engine;
        const QString docker = QString::fromLatin1(sorvaline::test::DockerEngine::debianClient);
        const fs::path image = engine.folder() / "rootfs";
        const fs::path devProject = root / "dev-project";
        fs::create_directories(image / "bin");
        fs::create_directories(devProject);
        ::chmod(devProject.c_str(), 0755);
        const std::string user = std::to_string(askAs.value_or(4242));
        (void)!::chown(devProject.c_str(), askAs.value_or(4242), askAs.value_or(4242));
        std::error_code error;
        fs::copy_file("/bin/busybox", image / "bin/busybox", error);
        fs::create_symlink("busybox", image / "bin/sleep", error);
        const QString tarball = QString::fromStdString((engine.folder() / "rootfs.tar").native());
        const auto ok = [&](const QString& program, const QStringList& arguments) {
            const auto answer = engine.client(program, arguments);
            return answer && answer->status == 0 ? std::optional(answer->stdout_.trimmed()) : std::nullopt;
        };
        const bool imported = engine.running()
            && ok(QStringLiteral("tar"), {QStringLiteral("-C"), QString::fromStdString(image.native()), QStringLiteral("-cf"), tarball,
                                          QStringLiteral(".")})
            && ok(docker, {QStringLiteral("import"), tarball, QStringLiteral("sorvaline-dev:1")});
        const auto container = imported ? ok(docker, {QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("--network"),
                                                      QStringLiteral("none"), QStringLiteral("-u"), QString::fromStdString(user + ":" + user),
                                                      QStringLiteral("-v"), QString::fromStdString(devProject.native() + ":/work"),
                                                      QStringLiteral("-w"), QStringLiteral("/work"), QStringLiteral("sorvaline-dev:1"),
                                                      QStringLiteral("sleep"), QStringLiteral("900")})
                                        : std::nullopt;
        if (!container) {
            std::printf("\nFAILED: no dev container on Debian's engine: %s\n",
                        engine.failure().empty() ? engine.skipReason().c_str() : engine.failure().c_str());
            right = false;
        } else {
            std::printf("\nwith a dev container besides (Debian's dockerd, -u %s:%s, the project bound at /work):\n", user.c_str(),
                        user.c_str());
            right = measure(ask, idle, devProject).right && right;
            (void)ok(docker, {QStringLiteral("rm"), QStringLiteral("-f"), *container});
        }
        if (const std::string left = engine.running() ? engine.stop() : std::string(); !left.empty())
            std::printf("the engine left: %s\n", left.c_str());
    }

    // Zombies hold nothing: many of one parent, as a program that never reaps its children leaves them,
    // asked about twice over, the second time no slower than the first, and each zombie adding to a
    // question no more than it adds to the floor's walk.
    if (zombieCount > 0) {
        std::printf("\nbefore the zombies:\n");
        const Measured without = measure(ask, idle, tree);
        right = without.right && right;
        int made[2];
        if (::pipe2(made, O_CLOEXEC) != 0)
            return 1;
        const pid_t parent = ::fork();
        if (parent == 0) {
            int count = 0;
            for (; count < zombieCount; ++count) {
                const pid_t child = ::fork();
                if (child == 0)
                    ::_exit(0);
                if (child < 0)
                    break;
            }
            (void)!::write(made[1], &count, sizeof count);
            for (;;)
                ::pause();
        }
        ::close(made[1]);
        int zombies = 0;
        if (parent < 0 || ::read(made[0], &zombies, sizeof zombies) != sizeof zombies)
            return 1;
        ::close(made[0]);
        std::printf("\nwith %d zombies of one parent besides, asked twice:\n", zombies);
        for (int time = 0; time < 2; ++time) {
            const Measured with = measure(ask, idle, tree);
            right = with.right && right;
            std::printf("each zombie adds %.2f us to a question (median), %.2f us to the floor's walk\n",
                        (with.idleMedian - without.idleMedian) * 1e6 / std::max(zombies, 1),
                        (with.floorMedian - without.floorMedian) * 1e6 / std::max(zombies, 1));
        }
        ::kill(parent, SIGKILL);
        ::waitpid(parent, nullptr, 0);
    }

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    return right ? 0 : 1;
}
