#include "DockerEngine.h"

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
constexpr auto stopLimit = 120s;
constexpr double commandLimitSeconds = 300;

std::string lastLines(const fs::path& file, std::size_t count = 8)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

// Whether `pid` has ended, reaped now or before.
bool ended(pid_t pid)
{
    int status = 0;
    const pid_t answer = ::waitpid(pid, &status, WNOHANG);
    return answer == pid || (answer < 0 && errno == ECHILD);
}

// Processes whose command line names the folder: an engine's helpers still running.
std::vector<pid_t> processesNaming(const fs::path& folder)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find(folder.string()) != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Mount points of this process's namespace at or under the folder.
std::vector<std::string> mountsUnder(const fs::path& folder)
{
    std::vector<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == folder.string() || point.starts_with(folder.string() + "/"))
            found.push_back(point);
    }
    return found;
}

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
    hadHost_ = qEnvironmentVariableIsSet("DOCKER_HOST");
    savedHost_ = qgetenv("DOCKER_HOST");
    hadConfig_ = qEnvironmentVariableIsSet("DOCKER_CONFIG");
    savedConfig_ = qgetenv("DOCKER_CONFIG");
    skipReason_ = start();
}

DockerEngine::~DockerEngine()
{
    if (pid_ > 0)
        (void)stop();
    setOrRestore("DOCKER_HOST", hadHost_, savedHost_);
    setOrRestore("DOCKER_CONFIG", hadConfig_, savedConfig_);
}

QString DockerEngine::host() const
{
    return QStringLiteral("unix://") + QString::fromStdString((folder_ / "docker.sock").string());
}

std::string DockerEngine::start()
{
    if (::geteuid() != 0)
        return "the engine runs as root only, and this test does not";
    if (::access(daemonPath, X_OK) != 0 || ::access(debianClient, X_OK) != 0) {
        failure_ = std::string(daemonPath) + " or " + debianClient + " is missing; scripts/setup.sh installs docker.io";
        return failure_;
    }

    const fs::path root = folder_.path();
    for (const char* sub : {"data", "exec", "etc-docker", "client"})
        fs::create_directories(root / sub);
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
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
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
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0
            || (coverEtc && ::mount(etcDocker.c_str(), "/etc/docker", nullptr, MS_BIND, nullptr) != 0)) {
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
        if (ended(pid_)) {
            pid_ = -1;
            return "dockerd cannot start here:\n" + lastLines(root / "dockerd.log");
        }
        const auto answer = client(QString::fromLatin1(debianClient),
                                   {QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("{{.Server.Version}}")});
        if (answer && answer->status == 0)
            return {};
        std::this_thread::sleep_for(100ms);
    }
    (void)stop();
    return "dockerd did not answer:\n" + lastLines(root / "dockerd.log");
}

ShellOutcome DockerEngine::client(const QString& docker, const QStringList& arguments) const
{
    static const auto runner = ProcessShellRunner::make(commandLimitSeconds);
    return runner->run(docker, arguments);
}

QStringList DockerEngine::lines(const QString& docker, const QStringList& arguments) const
{
    const auto answer = client(docker, arguments);
    if (!answer || answer->status != 0)
        return {QStringLiteral("failed: ") + arguments.join(u' ') + QStringLiteral(": ") +
                (answer ? answer->stderr_ : answer.error().detail)};
    return answer->stdout_.split(u'\n', Qt::SkipEmptyParts);
}

std::string DockerEngine::stop()
{
    if (pid_ <= 0)
        return "no engine to stop";
    const fs::path root = folder_.path();
    std::string problems;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + stopLimit;
    bool done = false;
    while (!(done = ended(pid_)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    if (!done) {
        problems += "dockerd did not stop on SIGTERM\n";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    // Its helpers (containerd and shims) stop with it; any still running names the folder.
    for (int round = 0; round < 200 && !processesNaming(root).empty(); ++round)
        std::this_thread::sleep_for(50ms);
    for (const pid_t left : processesNaming(root)) {
        problems += "left running: " + std::to_string(left) + "\n";
        ::kill(left, SIGKILL);
    }
    for (const std::string& point : mountsUnder(root)) {
        problems += "left mounted: " + point + "\n";
        ::umount2(point.c_str(), MNT_DETACH);
    }
    return problems;
}

} // namespace sorvaline::test
