/*
 * Runs real podman containers out of a throwaway storage under a scratch folder. Construction
 * picks the user to run as, packs a small busybox image, imports it and probes for a runtime that
 * can start a container; a step that fails leaves its reason in failure_ and ends the
 * construction. Every podman call goes through one helper, which adds the storage options and a
 * fixed environment and has runAs fork, time and collect the process. Started containers leave
 * their monitor's id behind, and the destructor waits for those monitors before it takes the
 * storage apart.
 */
#include "Podman.h"

#include "ProcessEnd.h"
#include "TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sorvaline::test {

namespace fs = std::filesystem;

namespace {

// A program on the search path, as the shell finds it.
std::optional<fs::path> program(const std::string& name)
{
    // An unset PATH falls back to the two usual folders; empty entries, as in "/a::/b", are passed
    // over instead of meaning the current folder.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return fs::path(folder) / name;
    return std::nullopt;
}

// The first ordinary user of the machine, who runs rootless podman for root.
std::optional<std::pair<uid_t, gid_t>> ordinaryUser()
{
    std::optional<std::pair<uid_t, gid_t>> found;
    ::setpwent();
    // The database need not be sorted, so the lowest id wins: entries 1001 then 1000 give 1000.
    // The upper bound keeps out high service ids such as 65534, the usual nobody.
    while (const passwd* entry = ::getpwent())
        if (entry->pw_uid >= 1000 && entry->pw_uid < 60000 && (!found || entry->pw_uid < found->first))
            found = std::pair{entry->pw_uid, entry->pw_gid};
    ::endpwent();
    return found;
}

struct Ran {
    // The exit code, or -1 when the process ended by a signal, as it does when killed for running
    // too long.
    int status = -1;
    std::string output;
};

// Runs `argv` as `uid` (root stays itself when `uid` is 0) with `env`, in `folder`; its standard output
// and error together. A run that outlives `limit` is killed.
std::optional<Ran> runAs(const std::vector<std::string>& argv, const std::vector<std::string>& env, uid_t uid,
                         gid_t gid, const fs::path& folder, std::chrono::seconds limit)
{
    // These arrays only borrow the strings of `argv` and `env`, and are built before the fork so
    // that the child has nothing left to allocate before it calls execve.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the program; the copies dup2 makes at 1
    // and 2 do not carry the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    // Only root can change its ids. Any other caller passes its own uid and simply stays what it
    // is.
    const bool switchUser = ::geteuid() == 0 && uid != 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The order matters: groups and gid go first, since after setresuid the process no longer
        // has the right to change them. setgroups also drops the supplementary groups inherited
        // from root.
        if (switchUser && (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(126);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        // Standard input is empty, so a program that asks a question gets end of file instead of
        // waiting on a terminal.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        // Done after the switch of user, so the folder must be reachable by that user. A failed
        // setup exits with 126 and a failed execve with 127, which the caller sees as ordinary
        // exit codes.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    Ran ran;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    // Reads until every holder of the pipe's write end has closed it. The time left is computed
    // anew on each round, so steady output does not extend the limit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            ran.output += "\n(killed: ran too long)";
            break;
        }
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0)
            ran.output.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    // Reaps the child on the killed path too, so that no zombie remains.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

Podman::Podman(Mode mode, const fs::path& scratch) : mode_(mode), base_(scratch / "podman")
{
    // Checked before anything is created; podman() later dereferences the search result for podman
    // without testing it again.
    if (!program("podman") || !program("conmon")) {
        failure_ = "skip: podman is not installed (scripts/setup.sh installs it)";
        return;
    }
    const auto busybox = fs::exists("/bin/busybox") ? std::optional<fs::path>("/bin/busybox") : program("busybox");
    if (!busybox) {
        failure_ = "skip: no static busybox to make the image of (scripts/setup.sh installs busybox-static)";
        return;
    }
    // Rootful mode must already be root. Otherwise root borrows an ordinary user, and any other
    // caller runs podman as itself.
    if (mode == Mode::rootful) {
        if (::geteuid() != 0) {
            failure_ = "skip: rootful podman needs root";
            return;
        }
    } else if (::geteuid() == 0) {
        const auto user = ordinaryUser();
        if (!user) {
            failure_ = "skip: no ordinary user on this machine to run rootless podman as";
            return;
        }
        std::tie(uid_, gid_) = *user;
    } else {
        uid_ = ::getuid();
        gid_ = ::getgid();
    }
    // A set root_ also tells the destructor that there may be something to clean up; the returns
    // above leave it empty.
    root_ = base_ / "storage";
    std::error_code error;
    for (const char* folder : {"image/bin", "home", "runtime", "run", "tmp"})
        fs::create_directories(base_ / folder, error);
    // podman refuses a run root of more than 50 characters, which a long temporary folder makes.
    runRoot_ = base_ / "run";
    // The folders add "/podman/run", 11 characters, to the scratch path: a scratch path of 39
    // gives exactly 50 and stays, one of 40 gives 51 and moves to the short folder.
    if (runRoot_.native().size() > 50) {
        char shorter[] = "/tmp/sorvaline-run-XXXXXX";
        if (!::mkdtemp(shorter)) {
            failure_ = std::string("could not make a run root: ") + std::strerror(errno);
            return;
        }
        runRoot_ = shorter;
        ownRunRoot_ = true;
        (void)!::lchown(shorter, uid_, gid_);
    }
    fs::copy_file(*busybox, base_ / "image/bin/busybox", error);
    // Busybox picks its applet from the name it is called by. The links are relative, so they
    // resolve inside the container as well.
    for (const char* applet : {"sh", "sleep", "cat", "ls"})
        fs::create_symlink("busybox", base_ / "image/bin" / applet, error);
    std::ofstream(base_ / "containers.conf") << "";
    if (error) {
        failure_ = "could not lay out the image: " + error.message();
        return;
    }
    // The user must reach its storage; the runtime folder is the user's alone, as XDG wants.
    for (fs::path at = base_; at != scratch.parent_path() && !at.empty(); at = at.parent_path())
        ::chmod(at.c_str(), 0755);
    ::chmod((base_ / "runtime").c_str(), 0700);
    // Must come before tar and podman run as this user, since both write below base_. lchown
    // changes the applet links themselves, and the iterator does not visit base_, which gets its
    // own call after the loop.
    if (uid_ != 0)
        for (const auto& entry : fs::recursive_directory_iterator(base_))
            (void)!::lchown(entry.path().c_str(), uid_, gid_);
    (void)!::lchown(base_.c_str(), uid_, gid_);
    const auto tar = program("tar");
    if (!tar) {
        failure_ = "skip: no tar to pack the image with";
        return;
    }
    // Owned by root inside, which even a user namespace of one id maps.
    const auto packed = runAs({tar->native(), "--owner=0", "--group=0", "--numeric-owner", "-C", (base_ / "image").native(),
                               "-cf", (base_ / "image.tar").native(), "."},
                              {"PATH=/usr/bin:/bin"}, uid_, gid_, base_, std::chrono::seconds(60));
    if (!packed || packed->status != 0) {
        failure_ = "could not pack the image";
        return;
    }
    // runtimePath_ is still empty here, so the import runs without a --runtime option.
    if (!podman({"import", (base_ / "image.tar").native(), "localhost/sorvaline-tiny"})) {
        failure_ = "podman could not import the image: " + failure_;
        return;
    }
    chooseRuntime();
}

// Tries crun, then runc, by really starting a container with each, and keeps the first that works.
// A refusal is remembered: when only runc works, runtime_ reads "runc (crun refused: ...)".
bool Podman::chooseRuntime()
{
    std::string refusals;
    for (const char* name : {"crun", "runc"}) {
        std::optional<fs::path> found = program(name);
        for (const char* folder : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"})
            if (!found && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
                found = fs::path(folder) / name;
        if (!found)
            continue;
        // Set before the probe because podman() reads it to add --runtime.
        runtimePath_ = *found;
        // The probe uses the same limits and network setting as later runs, so a refusal of those
        // shows up here. Each attempt also takes a fresh name, so a leftover of the first cannot
        // collide with the second.
        auto arguments = runArguments({}, "/");
        arguments.insert(arguments.begin() + 1, "--rm");
        arguments.insert(arguments.end(), {"localhost/sorvaline-tiny", "sleep", "0"});
        if (podman(arguments)) {
            runtime_ = name + (refusals.empty() ? std::string() : " (" + refusals + ")");
            failure_.clear();
            return true;
        }
        refusals += (refusals.empty() ? "" : "; ") + std::string(name) + " refused: " + failure_;
    }
    // The destructor still calls podman(), which should not be handed a runtime that was refused.
    runtimePath_.clear();
    failure_ = "skip: no installed runtime can start a container here: "
        + (refusals.empty() ? std::string("neither crun nor runc is installed") : refusals);
    return false;
}

namespace {

// Other processes whose command line names `path` as one of its arguments.
std::vector<pid_t> processesNaming(const fs::path& path)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (auto entry = fs::directory_iterator("/proc", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        pid_t process = 0;
        const std::string name = entry->path().filename().native();
        // Entries of /proc that do not start with a number are not processes.
        if (std::from_chars(name.data(), name.data() + name.size(), process).ec != std::errc() || process == ::getpid())
            continue;
        std::ifstream file(entry->path() / "cmdline", std::ios::binary);
        std::string argument;
        // Arguments in cmdline are separated by null bytes and compared whole: "/x/storage" does
        // not match "/x/storage/overlay". A process that has ended meanwhile yields no arguments
        // and is left out.
        while (std::getline(file, argument, '\0'))
            if (argument == path.native()) {
                found.push_back(process);
                break;
            }
    }
    return found;
}

} // namespace

Podman::~Podman()
{
    if (root_.empty())
        return;
    // The podman calls below overwrite failure_ when they fail; the reason from before is put back
    // at the end.
    const std::string failure = failure_;
    podman({"rm", "--all", "--force", "--time", "0"});
    // Each container's monitor runs podman's cleanup once the container is gone, which would make the
    // storage anew after it was removed: wait until every monitor, and every podman it started for this
    // storage, has ended.
    const auto waitFor = [](pid_t process) { test::waitUntilEnded(openProcessHandle(process), 60'000); };
    // Monitors first, then the podman processes: a monitor still alive could start another cleanup
    // after the search through /proc.
    for (const pid_t conmon : conmons_)
        waitFor(conmon);
    for (const pid_t cleanup : processesNaming(root_))
        waitFor(cleanup);
    // Rootful podman keeps its overlay folder mounted on itself, and leaves it so when a cleanup races it:
    // detached with all below it (nothing there when it is no mount).
    if (uid_ == 0)
        ::umount2((root_ / "overlay").c_str(), MNT_DETACH);
    // Rootless podman keeps a pause process that holds its user namespace; it ends with its pid file's
    // process, found before the storage goes.
    std::vector<pid_t> pauses;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(base_, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        // Ids of 1 and below are refused because kill gives them other meanings: 0 is the caller's
        // own process group, and 1 is init.
        pid_t pause = 0;
        if (entry->path().filename() == "pause.pid" && std::ifstream(entry->path()) >> pause && pause > 1)
            pauses.push_back(pause);
    }
    // Rootless storage holds files of the user namespace's ids, which only its root may remove.
    if (uid_ != 0)
        podman({"unshare", "rm", "-rf", root_.native(), runRoot_.native(), (base_ / "tmp").native()});
    // Only now, after the unshare call above has done its removal in the user namespace.
    for (const pid_t pause : pauses)
        ::kill(pause, SIGKILL);
    // A run root made by mkdtemp lies outside the scratch folder, so removing that folder would
    // not take it along.
    if (ownRunRoot_)
        removeScratch(runRoot_);
    failure_ = failure;
}

// Gives the combined output on exit code 0; otherwise stores the trimmed output in failure_ and
// gives nothing. Success does not clear an older failure_, so a caller that recovers must do that
// itself.
std::optional<std::string> Podman::podman(const std::vector<std::string>& arguments)
{
    // These options are global and must precede the subcommand. The storage path stands as an
    // argument of its own, which is the form processesNaming looks for.
    std::vector<std::string> argv = {program("podman")->native(), "--root", root_.native(), "--runroot",
                                     runRoot_.native(), "--tmpdir", (base_ / "tmp").native(),
                                     "--cgroup-manager=cgroupfs", "--events-backend=file", "--storage-driver=overlay"};
    if (!runtimePath_.empty())
        argv.insert(argv.end(), {"--runtime", runtimePath_.native()});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // This is the whole environment: nothing is inherited from the caller, so home, configuration
    // and data folders all lie under base_.
    const std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                                          "HOME=" + (base_ / "home").native(),
                                          "XDG_RUNTIME_DIR=" + (base_ / "runtime").native(),
                                          "XDG_CONFIG_HOME=" + (base_ / "home/.config").native(),
                                          "XDG_DATA_HOME=" + (base_ / "home/.local/share").native(),
                                          "CONTAINERS_CONF=" + (base_ / "containers.conf").native()};
    const auto ran = runAs(argv, env, uid_, gid_, base_, std::chrono::seconds(180));
    if (!ran || ran->status != 0) {
        failure_ = ran ? trimmed(ran->output) : std::string("podman could not start");
        return std::nullopt;
    }
    return ran->output;
}

// Callers rely on the layout: "run" is at index 0, "--name" at 1 and its value at 2. Further
// options may be added at the end until the image name follows.
std::vector<std::string> Podman::runArguments(const std::vector<std::string>& binds, const std::string& workdir)
{
    // Machines that refuse higher limits refuse podman's defaults too.
    std::vector<std::string> arguments = {"run", "--name", "c" + std::to_string(++names_), "--network=none",
                                          "--ulimit", "nofile=1024:1024", "--ulimit", "nproc=1000:1000", "--workdir",
                                          workdir};
    for (const auto& bind : binds) {
        arguments.push_back("--volume");
        arguments.push_back(bind);
    }
    return arguments;
}

std::optional<Podman::Container> Podman::run(const std::vector<std::string>& binds, const std::string& workdir,
                                             const std::vector<std::string>& command, const std::string& user)
{
    if (!ready())
        return std::nullopt;
    auto arguments = runArguments(binds, workdir);
    arguments.insert(arguments.begin() + 1, "--detach");
    // Has to stand before the image name, since podman takes everything after that as the
    // container's command.
    if (!user.empty())
        arguments.insert(arguments.end(), {"--user", user});
    arguments.push_back("localhost/sorvaline-tiny");
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto started = podman(arguments);
    if (!started)
        return std::nullopt;
    Container container;
    container.id = trimmed(*started);
    // Output and errors share one pipe, so warnings may precede the id; only the last line is
    // kept: "warning\nabc" gives "abc".
    if (const auto newline = container.id.rfind('\n'); newline != std::string::npos)
        container.id = container.id.substr(newline + 1);
    // A detached run prints only the container's id, so the host's process ids take a second call,
    // whose answer looks like "1234 1200".
    const auto pids = podman({"inspect", "--format", "{{.State.Pid}} {{.State.ConmonPid}}", container.id});
    if (!pids)
        return std::nullopt;
    std::istringstream(*pids) >> container.process >> container.conmon;
    if (container.process <= 0 || container.conmon <= 0) {
        failure_ = "podman gave no process ids: " + *pids;
        return std::nullopt;
    }
    // Recorded for the destructor, which waits for this monitor before it removes the storage.
    conmons_.push_back(container.conmon);
    return container;
}

bool Podman::runRemoved(const std::vector<std::string>& command)
{
    if (!ready())
        return false;
    // Unnamed: several processes may run these at once.
    auto arguments = runArguments({}, "/");
    // Takes out indexes 1 and 2, "--name" and its value, so podman picks a name itself; "--rm"
    // then takes their place right after "run".
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    arguments.insert(arguments.begin() + 1, "--rm");
    arguments.push_back("localhost/sorvaline-tiny");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return podman(arguments).has_value();
}

} // namespace sorvaline::test
