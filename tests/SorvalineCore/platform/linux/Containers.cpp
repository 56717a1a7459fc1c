/*
 * Builds the process setups that tests look at: overlay containers with and without root, a
 * chroot, changing mounts, and sandboxes that come and go, all made with plain Linux namespace,
 * mount and credential calls. Started::fork runs a setup in a child that answers in lines over a
 * pipe: "pid N" names a process, "done" ends the preparation, and any other line is a failure, or
 * a reason to skip when it starts with "skip:". Order matters throughout: a process gets its
 * namespaces before it mounts, and mounts before it gives up the rights that mounting needs. What
 * was started lives until its Started object stops it.
 */
#include "Containers.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace sorvaline::test {

namespace fs = std::filesystem;

// Whether this process is in the machine's own user namespace.
bool inMachineUserNamespace();

namespace {

bool writeText(const fs::path& file, const std::string& text)
{
    // The kernel takes an id map in a single write and refuses a bad one there. Short text stays
    // in the buffer until the flush, so it goes out in one piece and the refusal shows in the
    // result.
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
}

// In a forked process: ends it, saying why, when `ok` is false.
void require(int fd, bool ok, const std::string& what)
{
    if (ok)
        return;
    // The errno text fits the failed step only where that step was a system call.
    report(fd, what + ": " + std::strerror(errno));
    ::_exit(1);
}

// Ties a process to its parent, so that ending the first process of a setup ends those below it
// too. A fork does not pass the setting on, so a new child has to ask for it itself.
void dieWithParent()
{
    // Cleared by every change of credentials, so set again after each.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Leaves root for `uid` and `gid`, in `groups` alone (`gid` when none are given), staying readable as a
// process started by that user is.
bool becomeUser(uid_t uid, gid_t gid, std::vector<gid_t> groups = {})
{
    if (groups.empty())
        groups.push_back(gid);
    // Groups and group id change while the process is still root, as they could not after
    // setresuid. Setting the real, effective and saved ids leaves no root id to return to.
    const bool ok = ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0
        && ::setresuid(uid, uid, uid) == 0;
    ::prctl(PR_SET_DUMPABLE, 1);
    dieWithParent();
    return ok;
}

// Without this, mounts made in a new mount namespace could spread back to the one it was copied
// from.
bool makePrivate() { return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0; }

bool bindAt(const fs::path& from, const fs::path& to)
{
    // MS_REC brings along whatever is mounted beneath `from`.
    return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// Takes the mount at `root` as this process's root, leaving the old root behind.
bool pivotInto(const fs::path& root)
{
    // With "." as both arguments the old root ends up stacked on the new one, so no folder is
    // needed to hold it, and unmounting "." then detaches the old one. `root` must itself be a
    // mount point.
    return ::chdir(root.c_str()) == 0 && ::syscall(SYS_pivot_root, ".", ".") == 0
        && ::umount2(".", MNT_DETACH) == 0 && ::chdir("/") == 0;
}

void waitForever()
{
    // Reaps children as they end. Once none are left it sleeps in pause, where waitpid alone would
    // return at once and spin.
    for (;;)
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
            ::pause();
}

} // namespace

// Forks like fork itself, but holds the child back until the parent has reported its pid. The
// parent does this because it sees the number of its own process namespace, while a child that is
// first in a new one would call itself 1.
pid_t forkReported(int fd)
{
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        // Goes on at the byte, or at end of file when the parent is gone; only an interrupted read
        // is repeated.
        while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(go[0]);
        return 0;
    }
    ::close(go[0]);
    if (child > 0) {
        // Sent before the byte that frees the child, so this line comes before any line of the
        // child's own.
        report(fd, "pid " + std::to_string(child));
        (void)!::write(go[1], "g", 1);
    }
    ::close(go[1]);
    return child;
}

namespace {

void reportReady(int fd)
{
    // getpid gives the number in this process's own process namespace, so this suits processes
    // that share the test's; others go through forkReported.
    report(fd, "pid " + std::to_string(::getpid()));
}

// Says this process is ready and done preparing, then stays as it is until it is ended.
[[noreturn]] void readyAndStay(int fd)
{
    reportReady(fd);
    // Must be the last line, since the reader stops at it.
    report(fd, "done");
    for (;;)
        ::pause();
}

// The container's own folders in the storage, the user's where it is not root.
bool makeContainerFolders(const ContainerSetup& setup)
{
    std::error_code error;
    for (const char* folder : {"diff", "work", "merged"}) {
        const fs::path path = setup.storage / "overlay" / setup.id / folder;
        fs::create_directories(path, error);
        if (error)
            return false;
        // Folders made by root would shut the user out of its own upper and work folders. Just
        // these three change owner, not the folder above them.
        if (machineRoot() && setup.user != 0 && ::chown(path.c_str(), setup.user, setup.user) != 0)
            return false;
    }
    return true;
}

// Why this process's user namespace maps the user's own id alone, where it does.
std::string ownIdAlone = "this runs in a user namespace of the user's own id alone";

// How many ids from 1 up `map` (a /proc uid_map or gid_map) maps.
unsigned long long mappedFromOne(const char* map)
{
    // Each line reads inside, outside, count, and the one that covers id 1 decides. With "0 1000
    // 1" and "1 100000 65536", the first ends before id 1 and the second gives 1 + 65536 - 1 =
    // 65536.
    std::ifstream lines(map);
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
    while (lines >> inside >> outside >> count)
        if (inside <= 1 && inside + count > 1)
            return inside + count - 1;
    return 0;
}

// The ids a container's namespace maps from 1 up, as this namespace names them: the first and how many.
// None where this process may not map them.
std::optional<std::pair<uid_t, unsigned long long>> subordinateRange()
{
    if (machineRoot())
        return std::pair{subordinateBase, 65536ULL};
    // The same count goes into the user map and the group map, so the smaller of the two limits
    // both.
    const unsigned long long count = std::min(mappedFromOne("/proc/self/uid_map"), mappedFromOne("/proc/self/gid_map"));
    // Ids must reach past containerUser, because the container later becomes that user and an
    // unmapped id cannot be taken on.
    if (::geteuid() != 0 || count <= containerUser)
        return std::nullopt;
    // The ids are handed on from 1 up, at most 65536 of them.
    return std::pair{uid_t(1), std::min(count, 65536ULL)};
}

// Why this process may not write a container's subordinate id map: empty where it may.
std::string whyNoSubordinateMap()
{
    if (subordinateRange())
        return {};
    if (!inMachineUserNamespace())
        return "skip: " + ownIdAlone;
    return "skip: only root may write a subordinate id map itself";
}

// The first range of `file` (/etc/subuid or /etc/subgid) given to the user `name` or `id`: "start count".
std::optional<std::string> subordinateIds(const fs::path& file, const std::string& name, unsigned id)
{
    std::ifstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        // A line reads owner:start:count, where the owner is a name or a number. "me:100000:65536"
        // becomes "100000 65536", the last two words of a mapping as newuidmap takes it.
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string owner = line.substr(0, first);
        if (owner == name || owner == std::to_string(id))
            return line.substr(first + 1, second - first - 1) + " " + line.substr(second + 1);
    }
    return std::nullopt;
}

// Runs `argv` with its output and errors as this process's; whether it succeeded.
bool succeeds(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The program gets an empty environment, and no PATH is searched, so argv[0] must itself be a
    // path.
    char* none[] = {nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(args[0], args.data(), none);
        ::_exit(127);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // False also when the fork failed, when a signal ended the program, or when it could not be
    // run, which gives 127.
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

const char* const layers[] = {"base1", "base2"};
// Names of the links in overlay/l, each leading to the layer with the same index. The mount
// options use these names, so both arrays must keep the same length and order.
const char* const shortNames[] = {"BASEONE", "BASETWO"};

} // namespace

// The group gets the same number as the user and is the only one left.
bool becomeUser(uid_t uid) { return becomeUser(uid, uid); }

bool inMachineUserNamespace()
{
    // The machine's own namespace maps every id to itself in one line, "0 0 4294967295"; a user's
    // own would read "0 1000 1". If nothing can be read, count stays 0 and the answer is no.
    std::ifstream map("/proc/self/uid_map");
    uid_t inside = 1;
    uid_t outside = 1;
    unsigned long long count = 0;
    map >> inside >> outside >> count;
    return inside == 0 && outside == 0 && count == 4294967295ULL;
}

// Uid 0 alone is not enough: after ownNamespaces an ordinary user also sees itself as 0, with
// rights over that namespace only.
bool machineRoot() { return ::geteuid() == 0 && inMachineUserNamespace(); }

void report(int fd, const std::string& text)
{
    // Text and line feed go out in one write. A short write to a pipe is not split, so lines of
    // processes that share the pipe do not mix. The reader closes its end after "done", and a
    // later line would raise SIGPIPE.
    const std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
}

bool ownNamespaces(int flags)
{
    if (::unshare(flags) == 0)
        return true;
    // Only missing rights are worth a second try with a user namespace; other errors would come
    // back.
    if (errno != EPERM)
        return false;
    // Both ids are read before the unshare, since in the new namespace they have no mapping yet.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // An unprivileged process may write its group map only after setgroups is denied. For uid 1000
    // the user map is "0 1000 1": root inside, still 1000 outside.
    return ::unshare(CLONE_NEWUSER | flags) == 0 && writeText("/proc/self/setgroups", "deny")
        && writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        && writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Answers an empty string when done, a text starting with "skip:" when the machine offers no such
// namespace, and any other text for a failure.
std::string ownNamespacesWithSubordinateIds(int flags)
{
    if (::unshare(flags) == 0)
        return {};
    if (errno != EPERM)
        return "skip: no namespace of these kinds here";
    const passwd* entry = ::getpwuid(::getuid());
    const std::string name = entry ? entry->pw_name : std::string();
    const auto uids = subordinateIds("/etc/subuid", name, ::getuid());
    const auto gids = subordinateIds("/etc/subgid", name, ::getgid());
    const fs::path newuidmap = "/usr/bin/newuidmap";
    const fs::path newgidmap = "/usr/bin/newgidmap";
    if (!uids || !gids || ::access(newuidmap.c_str(), X_OK) != 0 || ::access(newgidmap.c_str(), X_OK) != 0) {
        // Falls back to mapping the user's own id alone. The reason is kept, so that
        // whyNoSubordinateMap can name it when a container later asks for more ids.
        ownIdAlone += !uids || !gids ? ": the user has no subordinate ids in /etc/subuid and /etc/subgid"
                                     : ": newuidmap and newgidmap are not installed (package uidmap)";
        return ownNamespaces(flags) ? std::string() : "skip: no user namespace here";
    }
    // The maps are written from the machine's namespace once this process has its own.
    int unshared[2];
    // One pipe tells the mapper that the namespace exists; this one brings back "m" for mapped or
    // "x" for refused.
    int mapped[2];
    if (::pipe2(unshared, O_CLOEXEC) != 0 || ::pipe2(mapped, O_CLOEXEC) != 0)
        return "pipe failed";
    // Taken before the fork: the maps to write are those of this process, not of the mapper.
    const std::string self = std::to_string(::getpid());
    // Forked before the unshare, so that the mapper stays in the outer namespace, from which the
    // maps have to be written.
    const pid_t mapper = ::fork();
    if (mapper == 0) {
        dieWithParent();
        char byte = 0;
        if (::read(unshared[0], &byte, 1) != 1)
            ::_exit(1);
        const auto map = [&](const fs::path& program, unsigned own, const std::string& range) {
            // For uid 1000 with the range "100000 65536" the arguments are pid, 0 1000 1, 1 100000
            // 65536: the user becomes 0 and its subordinate ids follow from 1.
            auto argv = std::vector<std::string>{program.native(), self, "0", std::to_string(own), "1", "1"};
            for (auto& word : words(range))
                argv.push_back(std::move(word));
            return succeeds(argv);
        };
        const bool ok = map(newuidmap, ::getuid(), *uids) && map(newgidmap, ::getgid(), *gids);
        (void)!::write(mapped[1], ok ? "m" : "x", 1);
        ::_exit(0);
    }
    ::close(unshared[0]);
    ::close(mapped[1]);
    const bool made = mapper > 0 && ::unshare(CLONE_NEWUSER | flags) == 0;
    char byte = 0;
    // This process has closed its own write end of `mapped`, so a mapper that dies gives end of
    // file here rather than an endless wait.
    const bool ok = made && ::write(unshared[1], "u", 1) == 1 && ::read(mapped[0], &byte, 1) == 1 && byte == 'm';
    ::close(unshared[1]);
    ::close(mapped[0]);
    if (mapper > 0) {
        // The mapper may still be waiting for its byte. It holds a write end of that pipe itself,
        // so closing ours does not wake it, and waitpid would hang without the kill.
        if (!ok)
            ::kill(mapper, SIGKILL);
        ::waitpid(mapper, nullptr, 0);
    }
    if (!made)
        return "skip: no user namespace here";
    // Here the ids and both programs were found, so a map that fails is a failure and not a reason
    // to skip.
    if (!ok)
        return "newuidmap or newgidmap could not map the user's subordinate ids (" + *uids + "; " + *gids + ")";
    return {};
}

Started::Started(Started&& other) noexcept { *this = std::move(other); }

Started& Started::operator=(Started&& other) noexcept
{
    if (this != &other) {
        // Ends the processes held so far, which nobody would stop once their pids are overwritten.
        stop();
        // The -1 left behind keeps the other object from ending a child it no longer owns.
        child_ = std::exchange(other.child_, -1);
        pids_ = std::move(other.pids_);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

Started::~Started() { stop(); }

void Started::stop()
{
    // The processes that work come last and go first; the first one, ours, is reaped.
    for (auto pid = pids_.rbegin(); pid != pids_.rend(); ++pid)
        ::kill(*pid, SIGKILL);
    // Not only a shortcut: a failed fork leaves -1 here, and kill with -1 would signal every
    // process the user may signal.
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    // Makes a second stop do nothing; by then the old numbers could belong to other processes.
    child_ = -1;
    pids_.clear();
}

// Returns once the setup says it is done, fails or ends, while its processes go on running. The
// body may return after reporting; the child then exits.
Started Started::fork(const std::function<void(int report)>& body)
{
    Started started;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        started.failure_ = "pipe failed";
        return started;
    }
    started.child_ = ::fork();
    if (started.child_ == 0) {
        ::close(pipe[0]);
        dieWithParent();
        body(pipe[1]);
        ::_exit(0);
    }
    ::close(pipe[1]);
    if (started.child_ < 0) {
        started.failure_ = "fork failed";
        ::close(pipe[0]);
        return started;
    }
    std::string text;
    bool done = false;
    while (!done && started.failure_.empty()) {
        char buffer[512];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file means that every write end is closed. That is why this process closed its
        // own: otherwise a setup that died silently would block the read for good.
        if (got <= 0) {
            started.failure_ = "the setup ended without a word";
            break;
        }
        text.append(buffer, std::size_t(got));
        // A read may bring several lines or half of one: from "pid 12\npid 3" the first is taken
        // and "pid 3" waits for the rest. Lines that came along with a failure are still taken, so
        // that stop can end the processes they name.
        for (std::size_t end; !done && (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
            const std::string line = text.substr(0, end);
            if (line == "done")
                done = true;
            else if (line.starts_with("pid "))
                started.pids_.push_back(std::stoi(line.substr(4)));
            else if (started.failure_.empty())
                started.failure_ = line.empty() ? std::string("failed") : line;
        }
    }
    ::close(pipe[0]);
    return started;
}

bool prepareStorage(const fs::path& storage, uid_t owner)
{
    std::error_code error;
    const fs::path overlay = storage / "overlay";
    fs::create_directories(overlay / "l", error);
    for (std::size_t i = 0; i < std::size(layers) && !error; ++i) {
        const fs::path diff = overlay / layers[i] / "diff";
        fs::create_directories(diff / "usr/lib", error);
        if (!error)
            writeText(diff / "usr/lib" / (std::string(layers[i]) + ".so"), "layer");
        // Storage may be prepared more than once, and links from an earlier call stay. The target
        // is relative, from overlay/l up to the layer.
        if (!fs::is_symlink(overlay / "l" / shortNames[i]))
            fs::create_directory_symlink(fs::path("..") / layers[i] / "diff", overlay / "l" / shortNames[i], error);
    }
    if (error)
        return false;
    if (::chmod(storage.c_str(), 0755) != 0)
        return false;
    // Opens every folder whatever the umask was, so that another user can pass through. Links are
    // left out because chmod would change what they point to.
    for (const auto& entry : fs::recursive_directory_iterator(storage, error))
        if (entry.is_directory() && !entry.is_symlink())
            ::chmod(entry.path().c_str(), 0755);
    // Just the overlay folder changes owner; the layers stay with whoever made them.
    if (machineRoot() && owner != 0 && ::chown(overlay.c_str(), owner, owner) != 0)
        return false;
    return !error;
}

// Plays an engine without root: a process in its own user and mount namespaces that mounts the
// overlay, binds the project at /app and starts the container as its child.
Started rootlessContainer(const ContainerSetup& setup)
{
    // Even a refusal goes through a child that only reports it, so callers find all failures in
    // one place.
    if (const std::string why = setup.subordinate ? whyNoSubordinateMap() : std::string(); !why.empty())
        return Started::fork([why](int fd) { report(fd, why); });
    if (!makeContainerFolders(setup))
        return Started::fork([](int fd) { report(fd, "the container's folders could not be made"); });
    return Started::fork([setup](int fd) {
        // Settled before any change of ids, as both answers differ afterwards.
        const bool asAnother = machineRoot() && setup.user != ::geteuid();
        // Only root may write subordinate ids into the map, and only from outside: a helper that stays
        // root writes them once the engine has its namespace, as newuidmap does.
        int unshared[2];
        int mapped[2];
        require(fd, ::pipe2(unshared, O_CLOEXEC) == 0 && ::pipe2(mapped, O_CLOEXEC) == 0, "pipe");
        const pid_t engine = ::getpid();
        pid_t mapper = -1;
        if (setup.subordinate) {
            // Root of the machine maps the user's id and the subordinate ones; root of a namespace of the
            // user's, its own id and those its namespace maps.
            const auto [first, count] = *subordinateRange();
            const uid_t owner = machineRoot() ? setup.user : ::geteuid();
            const gid_t group = machineRoot() ? setup.user : ::getegid();
            mapper = ::fork();
            if (mapper == 0) {
                char byte = 0;
                if (::read(unshared[0], &byte, 1) != 1)
                    ::_exit(1);
                const std::string proc = "/proc/" + std::to_string(engine);
                const std::string range = "1 " + std::to_string(first) + " " + std::to_string(count);
                // Id 0 inside is the owner, and ids from 1 are the range. In a namespace that maps
                // enough ids itself, the user map reads "0 0 1" and "1 1 65536".
                const bool ok = writeText(proc + "/uid_map", "0 " + std::to_string(owner) + " 1\n" + range)
                    && writeText(proc + "/gid_map", "0 " + std::to_string(group) + " 1\n" + range);
                (void)!::write(mapped[1], ok ? "m" : "x", 1);
                ::_exit(0);
            }
        }
        if (asAnother)
            require(fd, becomeUser(setup.user, setup.user), "becoming the user");
        const uid_t outside = ::geteuid();
        const gid_t outsideGroup = ::getegid();
        require(fd, ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0, "skip: no user namespace");
        if (setup.subordinate) {
            char byte = 0;
            (void)!::write(unshared[1], "u", 1);
            // Nothing below may run before the maps exist, since until then this process has no
            // valid id with which to create files in the new mounts.
            require(fd, ::read(mapped[0], &byte, 1) == 1 && byte == 'm', "writing the subordinate id map");
            ::waitpid(mapper, nullptr, 0);
        } else {
            require(fd,
                    writeText("/proc/self/setgroups", "deny")
                        && writeText("/proc/self/uid_map", "0 " + std::to_string(outside) + " 1")
                        && writeText("/proc/self/gid_map", "0 " + std::to_string(outsideGroup) + " 1"),
                    "skip: no id map");
        }
        require(fd, makePrivate(), "private mounts");
        // As container storage mounts it: from its overlay folder, every layer named relative to it.
        const fs::path overlayFolder = setup.storage / "overlay";
        require(fd, ::chdir(overlayFolder.c_str()) == 0, "entering the storage");
        // The first lower layer listed is the uppermost, so base2 lies over base1. For id c1 the
        // text is lowerdir=l/BASETWO:l/BASEONE,upperdir=c1/diff,workdir=c1/work,userxattr. The
        // last option keeps overlay's marks in user attributes, as the trusted ones are closed to
        // a user namespace.
        const std::string options = std::string("lowerdir=l/") + shortNames[1] + ":l/" + shortNames[0] + ",upperdir="
            + setup.id + "/diff,workdir=" + setup.id + "/work,userxattr";
        const std::string merged = setup.id + "/merged";
        require(fd, ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0, "skip: no overlay in a user namespace");
        // The folder is made in the upper layer and outlasts the mount, so it may be there from an
        // earlier start.
        require(fd, ::mkdir((merged + "/app").c_str(), 0755) == 0 || errno == EEXIST, "making /app");
        require(fd, bindAt(setup.project, merged + "/app"), "binding the project");
        report(fd, "pid " + std::to_string(::getpid()));
        const pid_t container = ::fork();
        if (container == 0) {
            dieWithParent();
            // A second mount namespace, so that taking a new root changes nothing in what the
            // engine sees.
            require(fd, ::unshare(CLONE_NEWNS) == 0 && makePrivate(), "the container's mount namespace");
            require(fd, pivotInto(overlayFolder / merged), "taking the overlay as root");
            if (setup.subordinate)
                require(fd, becomeUser(containerUser, containerUser), "becoming the container's user");
            // workIn must be relative: joining an absolute path would replace /app altogether.
            require(fd, ::chdir((fs::path("/app") / setup.workIn).c_str()) == 0, "working in /app");
            ::prctl(PR_SET_DUMPABLE, 1);
            readyAndStay(fd);
        }
        require(fd, container > 0, "starting the container");
        // The engine stays as the parent, because the container dies with it.
        waitForever();
    });
}

Started rootfulContainer(const ContainerSetup& setup)
{
    if (!machineRoot())
        return Started::fork([](int fd) { report(fd, "skip: a rootful container needs root"); });
    if (!makeContainerFolders(setup))
        return Started::fork([](int fd) { report(fd, "the container's folders could not be made"); });
    return Started::fork([setup](int fd) {
        require(fd, ::unshare(CLONE_NEWNS) == 0 && makePrivate(), "the engine's mount namespace");
        const fs::path overlayFolder = fs::absolute(setup.storage / "overlay");
        const fs::path merged = overlayFolder / setup.id / "merged";
        // Full paths here, as this engine does not enter the storage first; the layer order is the
        // same, base2 on top.
        const std::string options = "lowerdir=" + (overlayFolder / "l" / shortNames[1]).native() + ":"
            + (overlayFolder / "l" / shortNames[0]).native() + ",upperdir=" + (overlayFolder / setup.id / "diff").native()
            + ",workdir=" + (overlayFolder / setup.id / "work").native();
        require(fd, ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0, "skip: no overlay here");
        require(fd, ::mkdir((merged / "app").c_str(), 0755) == 0 || errno == EEXIST, "making /app");
        reportReady(fd);
        const pid_t container = ::fork();
        if (container == 0) {
            dieWithParent();
            require(fd, ::unshare(CLONE_NEWNS) == 0 && makePrivate(), "the container's mount namespace");
            // Bound only in the container's namespace, so the engine's mount table does not show
            // the project, unlike in the rootless setup.
            require(fd, bindAt(setup.project, merged / "app"), "binding the project at /app");
            require(fd, pivotInto(merged), "taking the overlay as root");
            require(fd, ::chdir((fs::path("/app") / setup.workIn).c_str()) == 0, "working in /app");
            // Comes last, since binding, pivoting and entering the folder were done as root.
            require(fd, becomeUser(rootfulUser, rootfulUser), "becoming the container's user");
            readyAndStay(fd);
        }
        require(fd, container > 0, "starting the container");
        waitForever();
    });
}

Started chrootContainer(const fs::path& root, const fs::path& home, const fs::path& workIn, uid_t user)
{
    return Started::fork([=](int fd) {
        // Asked before the chroot, which shows no /proc.
        const bool asAnother = machineRoot() && user != ::geteuid();
        require(fd, ownNamespaces(CLONE_NEWNS) && makePrivate(), "skip: no mount namespace");
        std::error_code error;
        // Errors are not looked at here; a folder that is missing makes the mount on it fail
        // below.
        fs::create_directories(root / "tmp", error);
        fs::create_directories(root / "home", error);
        require(fd, ::mount("tmpfs", (root / "tmp").c_str(), "tmpfs", 0, nullptr) == 0, "a tmpfs in the chroot");
        require(fd, bindAt(home, root / "home"), "binding home into the chroot");
        // chroot does not move the working folder, so the chdir has to follow; workIn is then
        // looked up inside the new root.
        require(fd, ::chroot(root.c_str()) == 0 && ::chdir(workIn.c_str()) == 0, "entering the chroot");
        if (asAnother)
            require(fd, becomeUser(user, user), "becoming the user");
        readyAndStay(fd);
    });
}

Started mountChurn(const fs::path& folder)
{
    return Started::fork([=](int fd) {
        require(fd, ownNamespaces(CLONE_NEWNS) && makePrivate(), "skip: no mount namespace");
        require(fd, ::mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) == 0, "a tmpfs");
        reportReady(fd);
        report(fd, "done");
        // Takes the tmpfs away and puts it back without pause, so the mount table keeps changing
        // until the process is killed.
        for (;;) {
            ::umount2(folder.c_str(), MNT_DETACH);
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr);
        }
    });
}

Started processIn(const fs::path& folder)
{
    return Started::fork([=](int fd) {
        require(fd, ::chdir(folder.c_str()) == 0, "entering the folder");
        readyAndStay(fd);
    });
}

Started otherGroupProcess(const fs::path& folder, uid_t user, gid_t group)
{
    if (!machineRoot())
        return Started::fork([](int fd) { report(fd, "skip: only root may start a process in a group its user is not in"); });
    return Started::fork([=](int fd) {
        require(fd, ::chdir(folder.c_str()) == 0, "entering the folder");
        // The process runs with `group` as its main group and keeps the user's own only as a
        // further one.
        require(fd, becomeUser(user, group, {group, gid_t(user)}), "becoming the user in the other group");
        readyAndStay(fd);
    });
}

// Starts sandboxes one after another. Those with an even number only have a mount namespace; the
// odd ones also bind `sub` at `view` and work there. "done" is sent when the first odd one works,
// so from then on some process is at work in `sub`, under a pid that keeps changing.
Started sandboxes(const fs::path& sub, const fs::path& view, int periodMs, uid_t user, bool ownProc,
                  int others)
{
    return Started::fork([=](int fd) {
        if (machineRoot() && user != ::geteuid())
            require(fd, becomeUser(user), "becoming the user");
        reportReady(fd);
        if (ownProc) {
            // A process namespace of their own, whose /proc its first process mounts in a mount namespace
            // of its own: a question reads it through that process's root.
            require(fd, ownNamespaces(CLONE_NEWNS | CLONE_NEWPID) && makePrivate(), "skip: no process namespace");
            // A new process namespace holds only children made after the unshare, so this child is
            // its first process and the caller stays outside.
            const pid_t first = forkReported(fd);
            require(fd, first >= 0, "starting the process namespace");
            if (first > 0)
                waitForever();
            dieWithParent();
            require(fd, ::mount("proc", "/proc", "proc", 0, nullptr) == 0, "skip: no /proc of its own");
            // The other processes of a machine, which each question reads too and so lasts as long.
            for (int i = 0; i < others; ++i)
                if (::fork() == 0) {
                    dieWithParent();
                    for (;;)
                        ::pause();
                }
        }
        // 1500 ms becomes 1 s and 500000000 ns, as the nanoseconds must stay below one second.
        const timespec period {periodMs / 1000, (periodMs % 1000) * 1000000L};
        pid_t bound = -1;
        for (long i = 0;; ++i) {
            const bool binds = i % 2 == 1;
            int ready[2];
            require(fd, ::pipe2(ready, O_CLOEXEC) == 0, "pipe");
            const pid_t box = ::fork();
            if (box == 0) {
                dieWithParent();
                // "n": the machine gives no mount namespace at all.
                const char* answer = !ownNamespaces(CLONE_NEWNS) ? "n"
                    : makePrivate() && (!binds || (bindAt(sub, view) && ::chdir(view.c_str()) == 0)) ? "r"
                                                                                                       : "x";
                (void)!::write(ready[1], answer, 1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char byte = 0;
            // The write end is closed here, so a sandbox that dies before it answers ends the
            // read, and byte stays 0.
            const bool started = box > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'r';
            ::close(ready[0]);
            // Only a machine that gives no namespace at all, found by the first sandbox, is a reason to
            // skip; a sandbox that fails to start where one could is a failure.
            if (!started && i == 0 && byte == 'n') {
                report(fd, "skip: no mount namespace here");
                ::_exit(1);
            }
            require(fd, started, "a sandbox could not start");
            if (binds) {
                // The one before ends only now that this one works in the folder.
                if (bound > 0) {
                    ::kill(bound, SIGKILL);
                    ::waitpid(bound, nullptr, 0);
                } else {
                    report(fd, "done");
                }
                // Kept beyond its own turn: the one started at i = 1 lives through i = 2 and is
                // killed at i = 3, once its successor has answered.
                bound = box;
                ::nanosleep(&period, nullptr);
            } else {
                ::nanosleep(&period, nullptr);
                ::kill(box, SIGKILL);
                ::waitpid(box, nullptr, 0);
            }
        }
    });
}

} // namespace sorvaline::test
