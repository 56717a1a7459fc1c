// The project walk plus measuring the build-output folders it finds, against du -s of the same folders,
// on one generated tree of projects (node_modules, target, build, .venv at several depths), in the same run.
//   project_walk_bench [projects]   (default 3000 projects)
// Prints both times, their ratio and both byte totals; exits non-zero when the totals disagree.
#include "BenchTools.h"
#include "files/WalkPool.h"
#include "sources/ProjectWalk.h"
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
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

using bench::bestSeconds;
using bench::findProgram;
using bench::leadingNumber;

namespace {

// Writes at most 64 KiB, the length of the shared buffer; the callers here ask for 8192 bytes or
// less. The stream is a temporary, so the file is closed when the statement ends and its bytes are
// handed over before anything is measured.
void writeFile(const fs::path& path, std::size_t size)
{
    static const std::string data(64 * 1024, 'p');
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(std::min(size, data.size())));
}

// Projects at levels 1 to 3 below the root, each with sources, some build-output folders of a few
// levels, and a nested node_modules inside node_modules, as package managers leave them.
void generate(const fs::path& root, int projects)
{
    // The fixed seed gives the same sequence of draws on each run, so a given project count yields
    // the same tree. Adding or reordering draws changes the whole tree after that point.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(1, 3);
    std::uniform_int_distribution<int> files(3, 12);
    std::uniform_int_distribution<int> size(0, 8192);
    const std::vector<std::pair<std::string, std::string>> kinds{
        {"node_modules", "package.json"}, {"target", "Cargo.toml"}, {"build", "CMakeLists.txt"}, {".venv", "pyproject.toml"}};
    for (int p = 0; p < projects; ++p) {
        fs::path project = root;
        const int depth = level(random);
        // Depth 1 puts the project directly under the root. With p = 20 and depth 3 the path
        // becomes group4/group5/project20, since 21 % 17 = 4 and 22 % 17 = 5. The modulo makes
        // projects share group folders, while the project number keeps their own paths distinct.
        for (int d = 1; d < depth; ++d)
            project /= "group" + std::to_string((p + d) % 17);
        project /= "project" + std::to_string(p);
        fs::create_directories(project / "src");
        for (int f = files(random); f > 0; --f)
            writeFile(project / "src" / ("file" + std::to_string(f) + ".c"), std::size_t(size(random)));
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            // Leaves out one or two of the four kinds: p = 0 skips node_modules and .venv, p = 1
            // skips build, p = 2 skips target.
            if ((p + int(k)) % 3 == 0)
                continue;
            writeFile(project / kinds[k].second, 10);
            const fs::path artifact = project / kinds[k].first;
            for (int sub = 0; sub < 4; ++sub) {
                const fs::path folder = artifact / ("pkg" + std::to_string(sub)) / "lib";
                fs::create_directories(folder);
                for (int f = files(random); f > 0; --f)
                    writeFile(folder / ("m" + std::to_string(f) + ".js"), std::size_t(size(random)));
            }
        }
        // Adds folders without files, so they raise only the folder bytes. When p is also
        // divisible by 3, the loop above skipped node_modules, and this call creates it with no
        // package.json written beside it.
        if (p % 5 == 0)
            fs::create_directories(project / "node_modules/pkg0/node_modules/inner");
    }
}

// Runs a program with arguments, no shell; its standard output, or nothing when it cannot run or fails.
std::optional<std::string> run(const std::vector<std::string>& arguments)
{
    return bench::runTimed(arguments).out;
}



// Folders count toward du's total but not toward the measurer's.
std::int64_t folderBytes(const fs::path& root)
{
    // The iterator below yields what is inside the root but not the root itself, so that one is
    // added first.
    std::int64_t total = 0;
    struct stat st {};
    if (::lstat(root.c_str(), &st) == 0)
        total += std::int64_t(st.st_blocks) * 512;
    // is_directory() follows links, so links to folders are ruled out separately. st_blocks counts
    // units of 512 bytes, whatever the block size of the file system.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink() && ::lstat(entry.path().c_str(), &st) == 0)
            total += std::int64_t(st.st_blocks) * 512;
    return total;
}

} // namespace

// Exits with 0 when the totals agree, 1 when they differ or the measurement was partial, and 2
// when the temporary folder cannot be made or du gives no output.
int main(int argc, char** argv)
{
    const int projects = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 3000;
    constexpr int runs = 3;

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvaline-walk-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path root = pattern;
    std::printf("generating %d projects in %s\n", projects, root.c_str());
    generate(root, projects);

    std::vector<fs::path> artifacts;
    std::int64_t measured = 0;
    bool partial = false;
    WalkPool pool;
    SizeMeasurer::Options measuring;
    measuring.pool = &pool;
    const auto walkAndMeasure = [&] {
        // Resetting here keeps repeated runs from adding up; the totals compared below are those
        // of the last run.
        artifacts.clear();
        measured = 0;
        partial = false;
        const ProjectWalk::Result result = ProjectWalk::walk(root, 0);
        partial = result.failed;
        for (const ProjectWalk::Project& project : result.projects)
            for (const ArtifactKind& kind : project.artifacts) {
                artifacts.push_back(project.url / kind.name.toStdString());
                const DirectoryStats stats = SizeMeasurer::measure(artifacts.back(), measuring);
                measured += stats.allocatedBytes;
                partial = partial || stats.partial;
            }
    };
    // This untimed pass warms the caches and also finds the folders that du is given as arguments.
    walkAndMeasure();
    std::vector<std::string> duArguments{"du", "-s", "-c", "-B1"};
    for (const fs::path& artifact : artifacts)
        duArguments.push_back(artifact.string());
    // Output is dropped: this run only gives du the same warm start.
    run(duArguments);

    const double walkTime = bestSeconds(runs, walkAndMeasure);
    std::optional<std::string> duOut;
    // The time includes starting the du process, whereas the walk above runs inside this one.
    const double duTime = bestSeconds(runs, [&] { duOut = run(duArguments); });

    std::int64_t folders = 0;
    for (const fs::path& artifact : artifacts)
        folders += folderBytes(artifact);

    int exitCode = 0;
    std::printf("%zu build-output folders found\n", artifacts.size());
    std::printf("ProjectWalk::walk + measure  %8.3f s  %lld bytes of files + %lld bytes of folders = %lld bytes%s\n",
                walkTime, static_cast<long long>(measured), static_cast<long long>(folders),
                static_cast<long long>(measured + folders), partial ? " (partial)" : "");
    if (!duOut) {
        std::printf("du -s -c -B1 could not run\n");
        exitCode = 2;
    } else {
        // The last line is the total over all folders.
        const std::string text = *duOut;
        // Starts before the final newline, which would otherwise be the match. For
        // "10\ta\n30\ttotal\n", 14 characters long, the search begins at 12 and finds the newline
        // at 4, leaving "30\ttotal\n" and so 30. With a single line nothing is found and the whole
        // text is used.
        const std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        const std::int64_t duBytes = leadingNumber(last == std::string::npos ? text : text.substr(last + 1));
        std::printf("du -s -c -B1 (same folders)  %8.3f s  %lld bytes\n", duTime, static_cast<long long>(duBytes));
        std::printf("ratio walk/du                %8.3f\n", walkTime / duTime);
        // The match must be exact to the byte, and a partial measurement fails even if the numbers
        // happen to be equal.
        if (duBytes != measured + folders || partial) {
            std::printf("TOTALS DISAGREE\n");
            exitCode = 1;
        } else {
            std::printf("totals agree\n");
        }
    }
    if (findProgram("npkill"))
        std::printf("npkill is installed but lists interactively; not timed\n");
    else
        std::printf("npkill is not installed\n");

    run({"rm", "-rf", root.string()});
    return exitCode;
}
