/*
 * Runs a private dockerd for a test and reports what it leaves behind. The constructor saves the
 * Docker variables of this process, then points them at a temporary folder, forks the daemon into
 * its own mount namespace and polls it with a client until it answers. From then on a descriptor
 * keeps that namespace alive, so that stopping can still inspect it after the daemon has ended.
 * Stopping goes from the daemon to its helpers, then to mounts seen from here, and last to the
 * engine's namespace, whose descriptor it closes. The destructor stops an engine still running and
 * puts the variables back.
 */
#include "DockerEngine.h"

#include "ProcessEnd.h"
#include "system/ProcessShellRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace sorvaline::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Room for a busy machine: the engine and its commands get minutes, never a fixed wait.
constexpr auto startLimit = 180s;
// Once this has passed, `stop` reports the daemon and kills it.
constexpr auto stopLimit = 120s;
constexpr double commandLimitSeconds = 300;

std::string lastLines(const fs::path& file, std::size_t count = 8)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    // The comparison keeps the unsigned subtraction from wrapping: 20 lines with a count of 8
    // start at index 12, while 3 lines start at 0.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

// Whether `pid` has ended, reaped now or before.
bool ended(pid_t pid)
{
    int status = 0;
    const pid_t answer = ::waitpid(pid, &status, WNOHANG);
    // `waitpid` gives 0 while the child runs, its pid when this call reaps it, and ECHILD when it
    // was reaped earlier. It answers for children of this process only.
    return answer == pid || (answer < 0 && errno == ECHILD);
}

// Processes whose command line names the folder: an engine's helpers still running.
std::vector<pid_t> processesNaming(const fs::path& folder)
{
    std::vector<pid_t> found;
    // With an error code, a /proc that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Process folders have purely numeric names; this passes over entries such as `self` and
        // `meminfo`, which `std::stol` below could not convert.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Arguments in `cmdline` are separated by NUL bytes, which `std::string::find` reads past,
        // so the folder is found in any argument.
        const std::string line = test::fileContents(entry.path() / "cmdline");
        if (line.find(folder.string()) != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Mount points at or under the folder in a mount table of /proc's "mountinfo" form.
std::vector<std::string> mountsUnder(const fs::path& folder, std::istream& in)
{
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        // The mount point is the fifth field of a mountinfo line, so the four before it are read
        // only to get there.
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        // The added slash keeps neighbours out: for `/tmp/a`, the point `/tmp/a/data` matches and
        // `/tmp/ab` does not.
        if (point == folder.string() || point.starts_with(folder.string() + "/"))
            found.push_back(point);
    }
    return found;
}

// The mount table of the namespace `namespaceFd` stands for, read by a child that joins it: the namespace
// outlives its last process while the descriptor is open. Empty with `failure` set when it cannot be read.
std::string mountTableOf(int namespaceFd, const fs::path& scratch, std::string& failure)
{
    const std::string out = (scratch / "engine-mountinfo").string();
    // Taken before the fork, so that the child can tell whether its parent is still the same.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        failure = std::string("fork: ") + std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before the death signal was set, no signal will come; the changed
        // parent pid reveals it.
        if (::getppid() != parent)
            ::_exit(126);
        // Opened before joining the namespace, because afterwards the path would be looked up
        // among the engine's mounts. The descriptor still leads to the file out here.
        const int table = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (table < 0 || ::setns(namespaceFd, CLONE_NEWNS) != 0)
            ::_exit(125);
        // Opened after joining, so that the child's own table is the one of the engine's
        // namespace.
        const int own = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (own < 0)
            ::_exit(124);
        char buffer[8192];
        for (ssize_t got; (got = ::read(own, buffer, sizeof buffer)) != 0;) {
            // A short write counts as a failure, as a cut table could hide a mount.
            if (got < 0 || ::write(table, buffer, std::size_t(got)) != got)
                ::_exit(123);
        }
        ::_exit(0);
    }
    int status = 0;
    // A signal may interrupt the wait; without another try the child would stay unreaped and
    // `status` would still be 0, which reads as success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(out);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    // An empty table is a failure too, or it would pass for a namespace with nothing mounted. The
    // status printed is the raw wait status: exit code 125 shows as 32000, which is 125 times 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || table.empty())
        failure = "the engine's mount table could not be read (status " + std::to_string(status) + ")";
    return table;
}

// Processes other than this one whose mount namespace is the one with inode `inode`.
std::vector<pid_t> processesInNamespace(ino_t inode)
{
    std::vector<pid_t> found;
    // The `ns/mnt` link of a process reads like this: inode 4026532001 gives `mnt:[4026532001]`.
    const std::string wanted = "mnt:[" + std::to_string(inode) + "]";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        // A process that has just ended gives an empty link, which matches nothing. This process
        // is not filtered out here; it cannot match because `start` holds a namespace only if it
        // differs from this one.
        if (fs::read_symlink(entry.path() / "ns/mnt", linkError).string() == wanted)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Tells a variable that was set but empty from one that was not set: the first is set to empty
// again, the second removed.
void setOrRestore(const char* name, bool had, const QByteArray& value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

DockerEngine::DockerEngine()
{
    // Read before `start` overwrites both variables.
    hadHost_ = qEnvironmentVariableIsSet("DOCKER_HOST");
    savedHost_ = qgetenv("DOCKER_HOST");
    hadConfig_ = qEnvironmentVariableIsSet("DOCKER_CONFIG");
    savedConfig_ = qgetenv("DOCKER_CONFIG");
    skipReason_ = start();
}

// An engine the test has already stopped has pid -1 and is not stopped twice. Problems found here
// are dropped, so a test that wants them calls `stop` itself.
DockerEngine::~DockerEngine()
{
    if (pid_ > 0)
        (void)stop();
    if (namespaceFd_ >= 0)
        ::close(namespaceFd_);
    setOrRestore("DOCKER_HOST", hadHost_, savedHost_);
    setOrRestore("DOCKER_CONFIG", hadConfig_, savedConfig_);
}

QString DockerEngine::host() const
{
    return QStringLiteral("unix://") + QString::fromStdString((folder_ / "docker.sock").string());
}

std::string DockerEngine::start()
{
    // Only the reason to skip is returned here, while a missing program below also sets
    // `failure_`, which makes a test fail instead of skip.
    if (::geteuid() != 0)
        return "the engine runs as root only, and this test does not";
    if (::access(daemonPath, X_OK) != 0 || ::access(debianClient, X_OK) != 0) {
        failure_ = std::string(daemonPath) + " or " + debianClient + " is missing; scripts/setup.sh installs docker.io";
        return failure_;
    }

    const fs::path root = folder_.path();
    for (const char* sub : {"data", "exec", "etc-docker", "client"})
        fs::create_directories(root / sub);
    // An empty configuration of its own keeps the daemon from reading the machine's
    // `/etc/docker/daemon.json`.
    std::ofstream(root / "daemon.json") << "{}\n";
    qputenv("DOCKER_HOST", host().toUtf8());
    qputenv("DOCKER_CONFIG", QByteArray::fromStdString((root / "client").string()));

    // Everything the child needs is made before it forks: a threaded process may only make system
    // calls between fork and exec.
    const std::vector<std::string> arguments{daemonPath,
                                             "--data-root=" + (root / "data").string(),
                                             "--exec-root=" + (root / "exec").string(),
                                             "--pidfile=" + (root / "docker.pid").string(),
                                             "--host=" + host().toStdString(),
                                             "--config-file=" + (root / "daemon.json").string(),
                                             "--iptables=false",
                                             "--bridge=none"};
    // The pointers lead into the strings of `arguments`, which must stay alive and unchanged until
    // the child has called `execve`.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    // The daemon gets PATH and nothing else, so Docker or proxy variables of the test's
    // environment do not reach it.
    char* envp[] = {path, nullptr};
    const std::string log = (root / "dockerd.log").string();
    const std::string etcDocker = (root / "etc-docker").string();
    // Where dockerd keeps its key and plugin folders whatever its flags say: covered inside its namespace.
    const bool coverEtc = fs::is_directory("/etc/docker");

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(126);
        // The descriptor itself closes on exec, while its copies on 1 and 2 stay open for the
        // daemon. If the log cannot be opened, the daemon still starts and writes to the inherited
        // outputs.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // The order matters. Mounts are made private straight after the new namespace, since on a
        // shared tree the tmpfs over `/run` would spread to the host. The empty `/run` then hides
        // the host's run-time files, and `/etc/docker` is covered only where it exists, as a bind
        // mount needs a target.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0
            || (coverEtc && ::mount(etcDocker.c_str(), "/etc/docker", nullptr, MS_BIND, nullptr) != 0)) {
            // Goes to the log through descriptor 2, so the parent finds it in the last lines it
            // quotes when the child has ended.
            static const char message[] = "no mount namespace of its own\n";
            (void)!::write(2, message, sizeof message - 1);
            ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    pid_ = pid;

    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Asked before the client, so that a daemon that gave up is reported at once and not after
        // 180 seconds. Its pid is cleared because it is already reaped.
        if (ended(pid_)) {
            pid_ = -1;
            return "dockerd cannot start here:\n" + lastLines(root / "dockerd.log");
        }
        // The server's version can only be printed once the daemon answers, so status 0 means it
        // is ready.
        const auto answer = client(QString::fromLatin1(debianClient),
                                   {QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("{{.Server.Version}}")});
        if (answer && answer->status == 0) {
            // Held from now on, so that the engine's mount table can still be read after it ended.
            const std::string path = "/proc/" + std::to_string(pid_) + "/ns/mnt";
            // By now the child has left this process's namespace, as it does so before it becomes
            // the daemon that answered. A namespace still shared gives -1 and is treated as a
            // failure.
            namespaceFd_ = inOwnNamespace() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (namespaceFd_ < 0) {
                failure_ = "the engine's own mount namespace cannot be held";
                (void)stop();
                return failure_;
            }
            return {};
        }
        std::this_thread::sleep_for(100ms);
    }
    (void)stop();
    // `stop` has ended the daemon by now, so the log also holds what it wrote while shutting down.
    return "dockerd did not answer:\n" + lastLines(root / "dockerd.log");
}

ShellOutcome DockerEngine::client(const QString& docker, const QStringList& arguments) const
{
    // Built at the first call and shared by every engine in this test program.
    static const auto runner = ProcessShellRunner::make(commandLimitSeconds);
    return runner->run(docker, arguments);
}

QStringList DockerEngine::lines(const QString& docker, const QStringList& arguments) const
{
    const auto answer = client(docker, arguments);
    // A failure comes back as a single line starting with `failed: `, so a comparison with
    // expected lines fails and shows the reason.
    if (!answer || answer->status != 0)
        return {QStringLiteral("failed: ") + arguments.join(u' ') + QStringLiteral(": ") +
                (answer ? answer->stderr_ : answer.error().detail)};
    return answer->stdout_.split(u'\n', Qt::SkipEmptyParts);
}

std::string DockerEngine::stop()
{
    // A second call is a problem too: the text is not empty, and callers take an empty string as
    // success.
    if (pid_ <= 0)
        return "no engine to stop";
    const fs::path root = folder_.path();
    std::string problems;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + stopLimit;
    bool done = false;
    // `ended` is asked before the clock, so a daemon that stops just at the limit still counts as
    // stopped.
    while (!(done = ended(pid_)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    if (!done) {
        problems += "dockerd did not stop on SIGTERM\n";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The pid is reaped and may be given to another process, so it must not be signalled again.
    pid_ = -1;
    // Its helpers (containerd and shims) stop with it; any still running names the folder.
    for (int round = 0; round < 200 && !processesNaming(root).empty(); ++round)
        std::this_thread::sleep_for(50ms);
    // By now the helpers have had up to 200 rounds of 50 ms, 10 seconds and the time the searches
    // took. What is left is reported and then killed.
    for (const pid_t left : processesNaming(root)) {
        problems += "left running: " + std::to_string(left) + "\n";
        ::kill(left, SIGKILL);
    }
    std::ifstream own("/proc/self/mountinfo");
    for (const std::string& point : mountsUnder(root, own)) {
        // Reported first and then detached, so that a leftover mount fails the test without
        // staying on the machine.
        problems += "left mounted here: " + point + "\n";
        ::umount2(point.c_str(), MNT_DETACH);
    }
    problems += leftInNamespace();
    return problems;
}

bool DockerEngine::inOwnNamespace() const
{
    std::error_code error;
    const fs::path engine = fs::read_symlink("/proc/" + std::to_string(pid_) + "/ns/mnt", error);
    // An unreadable link counts as a shared namespace, so `start` refuses the engine instead of
    // holding a namespace it cannot tell from its own.
    return error || engine == fs::read_symlink("/proc/self/ns/mnt", error);
}

std::string DockerEngine::leftInNamespace()
{
    if (namespaceFd_ < 0)
        return "the engine's mount namespace was never held\n";
    std::string problems;
    struct stat namespaceStat {};
    // The inode of the descriptor is the number in the `ns/mnt` links, which is how processes are
    // matched to the namespace.
    if (::fstat(namespaceFd_, &namespaceStat) == 0) {
        // The engine's last helpers end a little after it: each is waited for until it has.
        for (const pid_t process : processesInNamespace(namespaceStat.st_ino))
            test::waitUntilEnded(openProcessHandle(process), 10'000);
        // Searched afresh, since those found before may have ended during the wait of up to 10
        // seconds each.
        for (const pid_t left : processesInNamespace(namespaceStat.st_ino)) {
            problems += "left running in the engine's namespace: " + std::to_string(left) + "\n";
            ::kill(left, SIGKILL);
        }
    }
    std::string failure;
    // Needs the descriptor, so it has to come before the close below. A table that cannot be read
    // is itself reported as a problem.
    std::istringstream table(mountTableOf(namespaceFd_, folder_.path(), failure));
    problems += failure.empty() ? "" : failure + "\n";
    for (const std::string& point : mountsUnder(folder_.path(), table))
        problems += "left mounted in the engine's namespace: " + point + "\n";
    // The namespace and whatever is still mounted in it end with its last reference.
    ::close(namespaceFd_);
    // Keeps the destructor from closing the same number again, which might by then belong to
    // another file.
    namespaceFd_ = -1;
    return problems;
}

} // namespace sorvaline::test
