#pragma once
// Small helpers the benchmarks share: running and timing a tool (directly or through a launcher that keeps
// peak memory figures honest), finding it on PATH, timing the best of several runs, reading a number at
// the start of a tool's output, the plain parallel walk every benchmark compares against, and dropping
// the caches.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

inline std::optional<std::string> findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

template <typename F>
double bestSeconds(int runs, F&& body)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

inline std::int64_t leadingNumber(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

struct Outcome {
    std::optional<std::string> out; // standard output; nothing when it could not run or failed
    double seconds = 0;
    long peakKB = 0;
};

// Runs a program with arguments, no shell, and times it.
inline Outcome runTimed(const std::vector<std::string>& arguments)
{
    Outcome outcome;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return outcome;
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakKB = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        outcome.out = out;
    return outcome;
}

// Whole writes and reads of a pipe.
inline bool writeAll(int fd, const void* data, std::size_t size)
{
    for (const char* p = static_cast<const char*>(data); size > 0;) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

inline bool readAll(int fd, void* data, std::size_t size)
{
    for (char* p = static_cast<char*>(data); size > 0;) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// A child's peak memory counts the memory of the process that started it (the kernel keeps the larger of
// the two across exec), so the tools are started by a launcher forked while this process was still small.
class Launcher {
public:
    Launcher()
    {
        int requests[2], answers[2];
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        to_ = requests[1];
        from_ = answers[0];
    }
    ~Launcher()
    {
        if (to_ >= 0)
            ::close(to_);
        if (from_ >= 0)
            ::close(from_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }

    Outcome run(const std::vector<std::string>& arguments)
    {
        std::string request;
        for (const std::string& argument : arguments)
            request += argument + '\0';
        request += '\0';
        if (!writeAll(to_, request.data(), request.size()))
            return {};
        Outcome outcome;
        int ok = 0;
        std::size_t length = 0;
        if (!readAll(from_, &outcome.seconds, sizeof outcome.seconds) || !readAll(from_, &outcome.peakKB, sizeof outcome.peakKB)
            || !readAll(from_, &ok, sizeof ok) || !readAll(from_, &length, sizeof length))
            return {};
        std::string out(length, '\0');
        if (!readAll(from_, out.data(), length))
            return {};
        if (ok)
            outcome.out = std::move(out);
        return outcome;
    }

private:
    static void serve(int in, int out)
    {
        std::vector<std::string> arguments;
        std::string current;
        for (char c; ::read(in, &c, 1) == 1;) {
            if (c != '\0') {
                current += c;
                continue;
            }
            if (!current.empty()) {
                arguments.push_back(std::move(current));
                current.clear();
                continue;
            }
            const Outcome o = runTimed(arguments);
            arguments.clear();
            const int ok = o.out.has_value();
            const std::string text = o.out.value_or(std::string());
            const std::size_t length = text.size();
            if (!writeAll(out, &o.seconds, sizeof o.seconds) || !writeAll(out, &o.peakKB, sizeof o.peakKB)
                || !writeAll(out, &ok, sizeof ok) || !writeAll(out, &length, sizeof length)
                || !writeAll(out, text.data(), length))
                return;
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// The floor: threads that share a queue of open folders, read each with getdents64 and add up the
// blocks fstatat gives, folders included (as du counts them). No toolkit, no checks. Several roots are
// walked side by side by the same threads; they must not overlap. `threads` 0 means one per core; on a
// cold disk, many more keep the device's queue full.
inline std::int64_t floorWalk(const std::vector<std::string>& roots, unsigned threadCount = 0)
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<int> queue;
    std::size_t busy = 0;
    std::atomic<std::int64_t> total{0};
    for (const std::string& root : roots) {
        const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0)
            return -1;
        struct stat rootStat {};
        ::fstat(rootFd, &rootStat);
        total += std::int64_t(rootStat.st_blocks) * 512;
        queue.push_back(rootFd);
    }
    auto worker = [&] {
        std::vector<char> buffer(64 * 1024);
        std::int64_t sum = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || busy == 0; });
            if (queue.empty())
                break;
            const int fd = queue.back();
            queue.pop_back();
            ++busy;
            lock.unlock();
            std::vector<int> found;
            for (long n; (n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size())) > 0;) {
                for (long offset = 0; offset < n;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                    offset += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                        continue;
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    sum += std::int64_t(st.st_blocks) * 512;
                    if (S_ISDIR(st.st_mode)) {
                        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                        if (child >= 0)
                            found.push_back(child);
                    }
                }
            }
            ::close(fd);
            lock.lock();
            for (int child : found)
                queue.push_back(child);
            --busy;
            wake.notify_all();
        }
        total += sum;
        wake.notify_all();
    };
    std::vector<std::thread> threads;
    if (threadCount == 0)
        threadCount = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();
    return total;
}

inline std::int64_t floorWalk(const std::string& root, unsigned threadCount = 0)
{
    return floorWalk(std::vector<std::string>{root}, threadCount);
}

// Drops the page, inode and folder caches, when this process may.
inline bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return dropped;
}

// Each command's median over `rounds` rounds, the caches dropped before every run. Within a round every
// command takes its turn, so that a busy moment of the machine falls on all alike.
// Each command's best of `rounds` warm runs, in rounds in which every command takes its turn, so that
// the machine's drift over the run weighs on all of them alike. A failed run is kept, so that it shows.
inline std::vector<Outcome> warmBests(Launcher& launcher, const std::vector<std::vector<std::string>>& commands,
                                      int rounds = 3)
{
    std::vector<Outcome> kept(commands.size());
    for (Outcome& outcome : kept)
        outcome.seconds = 1e300;
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < commands.size(); ++i) {
            Outcome o = launcher.run(commands[i]);
            if (kept[i].out || kept[i].seconds == 1e300)
                if (!o.out || o.seconds < kept[i].seconds)
                    kept[i] = std::move(o);
        }
    return kept;
}

inline std::vector<Outcome> coldMedians(Launcher& launcher, const std::vector<std::vector<std::string>>& commands,
                                        int rounds = 3)
{
    std::vector<std::vector<Outcome>> runs(commands.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < commands.size(); ++i) {
            dropCaches();
            runs[i].push_back(launcher.run(commands[i]));
        }
    std::vector<Outcome> medians;
    for (std::vector<Outcome>& outcomes : runs) {
        std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
        medians.push_back(outcomes[outcomes.size() / 2]);
    }
    return medians;
}

} // namespace bench
