// Folder measuring against du (and gdu when installed) on one generated tree, in the same run.
//   measure_bench [entries]   (default 200000 files and folders)
// Prints both times, their ratio and both byte totals; exits non-zero when the totals disagree.
#include "system/SizeMeasurer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

struct Tree {
    fs::path root;
    std::vector<fs::path> folders;
    std::int64_t files = 0;
};

// Folders of up to 24 files and 6 subfolders, breadth first; mostly small files, as in source trees.
bool generate(Tree& tree, std::int64_t entries)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> fileCount(4, 24);
    std::uniform_int_distribution<int> folderCount(2, 6);
    std::uniform_int_distribution<int> smallSize(0, 4096);
    std::uniform_int_distribution<int> largeSize(4097, 64 * 1024);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string data(64 * 1024, 's');

    tree.folders.push_back(tree.root);
    std::int64_t made = 1;
    for (std::size_t next = 0; next < tree.folders.size() && made < entries; ++next) {
        const fs::path folder = tree.folders[next];
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        for (int i = fileCount(random); i > 0 && made < entries; --i, ++made) {
            const std::string name = "file" + std::to_string(i) + ".dat";
            const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0)
                return ::close(fd), false;
            const auto size = std::size_t(percent(random) < 5 ? largeSize(random) : smallSize(random));
            const bool written = ::write(file, data.data(), size) == ssize_t(size);
            ::close(file);
            if (!written)
                return ::close(fd), false;
            ++tree.files;
        }
        for (int i = folderCount(random); i > 0 && made < entries; --i, ++made) {
            const std::string name = "dir" + std::to_string(i);
            if (::mkdirat(fd, name.c_str(), 0755) != 0)
                return ::close(fd), false;
            tree.folders.push_back(folder / name);
        }
        ::close(fd);
    }
    return true;
}

// Runs a program with arguments, no shell; its standard output, or nothing when it cannot run or fails.
std::optional<std::string> run(const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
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
        return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

std::optional<std::string> findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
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

std::int64_t leadingNumber(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t entries = argc > 1 ? std::max<std::int64_t>(std::atoll(argv[1]), 1) : 200000;
    constexpr int runs = 3;

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvaline-measure-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    Tree tree;
    tree.root = pattern;
    std::printf("generating %lld files and folders in %s\n", static_cast<long long>(entries), tree.root.c_str());
    if (!generate(tree, entries)) {
        std::perror("generating the tree");
        run({"rm", "-rf", tree.root.string()});
        return 2;
    }
    std::printf("tree: %lld files, %zu folders\n", static_cast<long long>(tree.files), tree.folders.size());

    // du counts folders too; the measurer counts only what is inside them.
    std::int64_t folderBytes = 0;
    for (const fs::path& folder : tree.folders) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0)
            folderBytes += std::int64_t(st.st_blocks) * 512;
    }

    DirectoryStats stats;
    std::optional<std::string> duOut;
    // Warm the caches once for both, then keep each tool's best run.
    SizeMeasurer::measure(tree.root);
    run({"du", "-s", "-B1", tree.root.string()});
    const double measureTime = bestSeconds(runs, [&] { stats = SizeMeasurer::measure(tree.root); });
    const double duTime = bestSeconds(runs, [&] { duOut = run({"du", "-s", "-B1", tree.root.string()}); });

    int exitCode = 0;
    const std::int64_t measured = stats.allocatedBytes + folderBytes;
    std::printf("SizeMeasurer::measure  %8.3f s  %lld bytes of files + %lld bytes of folders = %lld bytes%s\n",
                measureTime, static_cast<long long>(stats.allocatedBytes), static_cast<long long>(folderBytes),
                static_cast<long long>(measured), stats.partial ? " (partial)" : "");
    if (!duOut) {
        std::printf("du -s -B1 could not run\n");
        exitCode = 2;
    } else {
        const std::int64_t duBytes = leadingNumber(*duOut);
        std::printf("du -s -B1              %8.3f s  %lld bytes\n", duTime, static_cast<long long>(duBytes));
        std::printf("ratio measure/du       %8.3f\n", measureTime / duTime);
        if (duBytes != measured || stats.partial) {
            std::printf("TOTALS DISAGREE\n");
            exitCode = 1;
        } else {
            std::printf("totals agree\n");
        }
    }

    if (const std::optional<std::string> gdu = findProgram("gdu")) {
        std::optional<std::string> gduOut;
        run({*gdu, "-n", "-p", "-s", tree.root.string()});
        const double gduTime = bestSeconds(runs, [&] { gduOut = run({*gdu, "-n", "-p", "-s", tree.root.string()}); });
        std::string line = gduOut ? gduOut->substr(0, gduOut->find('\n')) : "could not run";
        std::printf("gdu -n -p -s           %8.3f s  %s\n", gduTime, line.c_str());
        std::printf("ratio measure/gdu      %8.3f\n", measureTime / gduTime);
    } else {
        std::printf("gdu is not installed\n");
    }

    run({"rm", "-rf", tree.root.string()});
    return exitCode;
}
