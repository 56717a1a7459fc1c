// Folder measuring against du, gdu and a plain parallel walker (the floor, one thread per core, and with
// 64 threads, the floor of a cold disk, where the device's queue rather than the cores bounds the rate) on
// one generated tree, in the same run, each as a child process so that its peak memory is its own.
//   measure_bench [entries]   (default 200000 files and folders)
// Prints times, ratios, peak memory and byte totals, warm (best of 3) and, when the caches can be dropped,
// cold (median of 3), in rounds in which the tools take turns; exits non-zero when the totals disagree.
#include "BenchTools.h"
#include "files/WalkPool.h"
#include "system/SizeMeasurer.h"

#include <sys/resource.h>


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

using bench::bestSeconds;
using bench::Outcome;
using bench::runTimed;
using bench::findProgram;
using bench::leadingNumber;
using bench::Launcher;
using bench::floorWalk;
using bench::dropCaches;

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

std::optional<std::string> run(const std::vector<std::string>& arguments)
{
    return runTimed(arguments).out;
}

} // namespace

int main(int argc, char** argv)
{
    // Child modes: one measurement, printed as "<bytes> <partial>".
    if (argc == 3 && std::strcmp(argv[1], "--measure") == 0) {
        // As a scan measures: on threads of its own, joined before the process ends.
        WalkPool pool;
        SizeMeasurer::Options options;
        options.pool = &pool;
        const DirectoryStats stats = SizeMeasurer::measure(argv[2], options);
        std::printf("%lld %s\n", static_cast<long long>(stats.allocatedBytes), stats.partial ? "partial" : "complete");
        return stats.partial ? 1 : 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        std::printf("%lld\n", static_cast<long long>(floorWalk(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--floor64") == 0) {
        std::printf("%lld\n", static_cast<long long>(floorWalk(argv[2], 64)));
        return 0;
    }
    Launcher launcher;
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

    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string rootText = tree.root.string();
    std::optional<std::string> gdu = findProgram("gdu");
    struct Tool {
        const char* name;
        std::vector<std::string> command;
    };
    std::vector<Tool> tools = {
        {"SizeMeasurer::measure", {self, "--measure", rootText}},
        {"du -s -B1", {"du", "-s", "-B1", rootText}},
        {"floor (plain threads)", {self, "--floor", rootText}},
        {"floor (64 threads)", {self, "--floor64", rootText}},
    };
    if (gdu)
        tools.push_back({"gdu -n -p -s --no-prefix", {*gdu, "-n", "-p", "-s", "--no-prefix", rootText}});
    else
        std::printf("gdu is not installed\n");

    int exitCode = 0;
    const auto report = [&](const char* title, const std::vector<Outcome>& outcomes) {
        std::printf("%s\n", title);
        for (std::size_t i = 0; i < tools.size(); ++i) {
            const Outcome& o = outcomes[i];
            std::string total = o.out ? o.out->substr(0, o.out->find_first_of(" \t\n")) : "could not run";
            std::printf("  %-26s %8.3f s  %8.1f MB peak  %s bytes\n", tools[i].name, o.seconds, o.peakKB / 1024.0,
                        total.c_str());
        }
        const double measure = outcomes[0].seconds;
        std::printf("  ratio measure/du         %8.3f\n", measure / outcomes[1].seconds);
        std::printf("  ratio measure/floor      %8.3f\n", measure / outcomes[2].seconds);
        std::printf("  ratio measure/floor64    %8.3f\n", measure / outcomes[3].seconds);
        if (gdu)
            std::printf("  ratio measure/gdu        %8.3f\n", measure / outcomes[4].seconds);
    };

    // Warm: every tool once to fill the caches, then each tool's best of three rounds.
    std::vector<std::vector<std::string>> commands;
    for (const Tool& tool : tools) {
        launcher.run(tool.command);
        commands.push_back(tool.command);
    }
    const std::vector<Outcome> warm = bench::warmBests(launcher, commands, runs);
    report("warm (best of 3)", warm);

    // The measurer counts only what lies inside folders; du and the floor count the folders too.
    const auto number = [](const Outcome& o) { return o.out ? leadingNumber(*o.out) : -1; };
    const std::int64_t measured = number(warm[0]) + folderBytes;
    if (number(warm[1]) != measured || number(warm[2]) != measured || number(warm[3]) != measured) {
        std::printf("TOTALS DISAGREE: measure + folders %lld, du %lld, floor %lld, floor64 %lld\n",
                    static_cast<long long>(measured), static_cast<long long>(number(warm[1])),
                    static_cast<long long>(number(warm[2])), static_cast<long long>(number(warm[3])));
        exitCode = 1;
    } else {
        std::printf("totals agree (measure + %lld bytes of folders = du = floor)\n", static_cast<long long>(folderBytes));
    }

    if (dropCaches()) {
        const std::vector<Outcome> cold = bench::coldMedians(launcher, commands, runs);
        report("cold (caches dropped before each; median of 3 rounds)", cold);
    } else {
        std::printf("cold figures are not available: the caches cannot be dropped here (needs root and a writable /proc/sys/vm/drop_caches)\n");
    }

    run({"rm", "-rf", tree.root.string()});
    return exitCode;
}
