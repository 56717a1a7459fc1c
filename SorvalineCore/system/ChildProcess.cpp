#include "system/ChildProcess.h"

#include "files/FileDescriptor.h"
#include "files/FileStatus.h"
#include "system/ChildReaper.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sorvaline {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait we represent; beyond it a limit counts as none (the clock would overflow).
constexpr double maxLimitSeconds = 1e9;

struct SpawnFileActions {
    posix_spawn_file_actions_t value;
    SpawnFileActions() { posix_spawn_file_actions_init(&value); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

// Both ends close on exec, so a child started by another thread meanwhile inherits neither.
int makePipe(int fds[2])
{
#if defined(__linux__)
    return ::pipe2(fds, O_CLOEXEC);
#else
    if (::pipe(fds) != 0)
        return -1;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#endif
}

enum class Drained { open, ended, tooLarge };

// Reads whatever is available, keeping at most `limit` bytes in all.
Drained drain(int fd, QByteArray& into, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (std::size_t(into.size()) + std::size_t(n) > limit)
                return Drained::tooLarge;
            into.append(buffer, n);
            continue;
        }
        if (n == 0)
            return Drained::ended;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Drained::open : Drained::ended;
    }
}

// Kills and collects the child on every way out of a run that has not collected it itself, an
// exception included, so that no child outlives its call as a runaway process or a zombie.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard()
    {
        if (pid_ <= 0)
            return;
        // Still ours until collected, so the id cannot have been reused.
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // The child was collected, or handed to someone who will collect it.
    void release() { pid_ = -1; }

private:
    pid_t pid_;
};

int pollTimeoutMs(std::optional<Clock::time_point> until, Clock::time_point now)
{
    if (!until)
        return -1;
    if (*until <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

Clock::duration toClock(ChildProcess::Seconds seconds)
{
    const double clamped = std::min(std::max(seconds.count(), 0.0), maxLimitSeconds);
    return std::chrono::duration_cast<Clock::duration>(ChildProcess::Seconds(clamped));
}

} // namespace

std::expected<ChildProcess::Finished, ChildProcess::Failure> ChildProcess::run(const Request& request)
{
    // A NUL would cut a word short in the child, which would then run something else than asked.
    const auto hasNul = [](const std::string& word) { return word.find('\0') != std::string::npos; };
    if (hasNul(request.executable) || std::ranges::any_of(request.argv, hasNul)
        || (request.environment && std::ranges::any_of(*request.environment, hasNul))
        || (request.workingDirectory && hasNul(request.workingDirectory->native())))
        return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError{"posix_spawn", EINVAL}});

    std::string executable = request.executable;
    // The child may change folder before exec, so a relative program is pinned to ours first.
    if (!executable.empty() && executable.front() != '/') {
        std::error_code ec;
        const auto here = std::filesystem::current_path(ec);
        if (ec)
            return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError{"getcwd", ec.value()}});
        executable = (here / executable).native();
    }

    int outPipe[2];
    int errPipe[2];
    if (makePipe(outPipe) != 0)
        return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError::fromErrno("pipe2")});
    FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (makePipe(errPipe) != 0)
        return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError::fromErrno("pipe2")});
    FileDescriptor errRead(errPipe[0]), errWrite(errPipe[1]);

    SpawnFileActions actions;
    posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions.value, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.value, errWrite.get(), STDERR_FILENO);
    if (request.workingDirectory)
        posix_spawn_file_actions_addchdir_np(&actions.value, request.workingDirectory->c_str());
    // Only the three streams reach the child: a descriptor opened without close-on-exec here, or
    // inherited from whatever started us, would otherwise live on in it (and keep a pipe's writer
    // or a lock's holder alive for as long as the child runs).
#if defined(__linux__)
    posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1);
#endif

    // The child starts with no blocked signals and default handlers, whatever this thread set up.
    SpawnAttributes attributes;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig = 1; sig < 32; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes.value, &none);
    posix_spawnattr_setsigdefault(&attributes.value, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(__APPLE__)
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&attributes.value, flags);

    std::vector<char*> envp;
    if (request.environment) {
        envp.reserve(request.environment->size() + 1);
        for (const auto& entry : *request.environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    std::vector<char*> argv;
    argv.reserve(request.argv.size() + 1);
    for (const auto& argument : request.argv)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (const int rc = ::posix_spawn(&pid, executable.c_str(), &actions.value, &attributes.value, argv.data(),
                                  request.environment ? envp.data() : environ);
        rc != 0)
        return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError{"posix_spawn", rc}});
    ChildGuard guard(pid);

    const auto launchedAt = Clock::now();
    outWrite.reset();
    errWrite.reset();
    ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
    ::fcntl(errRead.get(), F_SETFL, ::fcntl(errRead.get(), F_GETFL) | O_NONBLOCK);
    FileDescriptor pidfd = openProcessHandle(pid);

    // False when the output went past the limit; a stream at its end is closed.
    const auto readMore = [&](FileDescriptor& stream, QByteArray& into) {
        const Drained state = drain(stream.get(), into, request.outputLimit);
        if (state == Drained::ended)
            stream.reset();
        return state != Drained::tooLarge;
    };

    const auto signal = [&](int sig) {
        if (request.sendSignal)
            request.sendSignal(pid, sig);
        else
            ::kill(pid, sig);
    };

    std::optional<Clock::time_point> deadline;
    if (request.limit && request.limit->count() < maxLimitSeconds)
        deadline = launchedAt + toClock(*request.limit);

    enum class Phase { running, askedToStop, killed };
    Phase phase = Phase::running;
    std::optional<Clock::time_point> graceEnd;
    std::optional<Clock::time_point> outputDeadline;
    bool exited = false;
    bool statusLost = false;
    int waitStatus = 0;
    Finished finished;

    const auto reapIfEnded = [&] {
        if (exited)
            return;
        pid_t r;
        do
            r = ::waitpid(pid, &waitStatus, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            exited = true;
            guard.release();
        } else if (r < 0 && errno == ECHILD) {
            // Reaped elsewhere (SIGCHLD ignored, or another waiter): its status is gone for good.
            exited = true;
            statusLost = true;
            guard.release();
        }
    };

    for (;;) {
        reapIfEnded();
        const auto now = Clock::now();

        if (exited) {
            if (phase != Phase::running)
                return std::unexpected(Failure{Failure::Kind::timedOut, {}});
            if (!outRead.isOpen() && !errRead.isOpen())
                break;
            if (!outputDeadline) {
                // Bounded even without a limit: a descendant that inherited an output must not
                // keep the caller waiting after the child itself has ended.
                outputDeadline = deadline ? *deadline : now + toClock(request.outputGraceAfterExit);
            }
            if (now >= *outputDeadline) {
                // The exit may only have been seen now, with both outputs already at their end:
                // that is a finished run, not an output still held open.
                if (outRead.isOpen() && !readMore(outRead, finished.standardOutput))
                    return std::unexpected(Failure{Failure::Kind::outputTooLarge, {}});
                if (errRead.isOpen() && !readMore(errRead, finished.standardError))
                    return std::unexpected(Failure{Failure::Kind::outputTooLarge, {}});
                if (outRead.isOpen() || errRead.isOpen())
                    return std::unexpected(Failure{Failure::Kind::timedOut, {}});
                break;
            }
        } else if (phase == Phase::running && deadline && now >= *deadline) {
            signal(SIGTERM);
            phase = Phase::askedToStop;
            graceEnd = Clock::now() + toClock(request.killGrace);
            continue;
        } else if (phase == Phase::askedToStop && now >= *graceEnd) {
            signal(SIGKILL);
            phase = Phase::killed;
            graceEnd = Clock::now() + toClock(request.killGrace);
            continue;
        } else if (phase == Phase::killed && now >= *graceEnd) {
            // Still not gone (a signal sender that did not kill, or a child stuck in the kernel):
            // someone must still collect it, without holding up the caller. Without a reaper thread
            // to spare, the guard collects it now.
            if (ChildReaper::shared().adopt(pid))
                guard.release();
            return std::unexpected(Failure{Failure::Kind::timedOut, {}});
        }

        std::optional<Clock::time_point> wakeAt;
        if (exited)
            wakeAt = outputDeadline;
        else if (phase == Phase::running)
            wakeAt = deadline;
        else
            wakeAt = graceEnd;
        int timeout = pollTimeoutMs(wakeAt, Clock::now());
        // Without a process descriptor the exit can only be noticed by asking now and then.
        if (!exited && !pidfd.isOpen() && (timeout < 0 || timeout > 10))
            timeout = 10;

        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        if (outRead.isOpen()) {
            outIndex = static_cast<int>(count);
            fds[count++] = {outRead.get(), POLLIN, 0};
        }
        if (errRead.isOpen()) {
            errIndex = static_cast<int>(count);
            fds[count++] = {errRead.get(), POLLIN, 0};
        }
        if (!exited && pidfd.isOpen())
            fds[count++] = {pidfd.get(), POLLIN, 0};
        if (count == 0) {
            // Both outputs closed and the child not yet collected: wait for it alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout < 0 ? 10 : std::min(timeout, 10)));
            continue;
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ready <= 0)
            continue;
        if (outIndex >= 0 && fds[outIndex].revents != 0 && !readMore(outRead, finished.standardOutput))
            return std::unexpected(Failure{Failure::Kind::outputTooLarge, {}});
        if (errIndex >= 0 && fds[errIndex].revents != 0 && !readMore(errRead, finished.standardError))
            return std::unexpected(Failure{Failure::Kind::outputTooLarge, {}});
    }

    if (statusLost)
        return std::unexpected(Failure{Failure::Kind::launchFailed, SystemCallError{"waitpid", ECHILD}});
    if (WIFEXITED(waitStatus)) {
        finished.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        finished.status = WTERMSIG(waitStatus);
        finished.signalled = true;
    }
    return finished;
}

} // namespace sorvaline
