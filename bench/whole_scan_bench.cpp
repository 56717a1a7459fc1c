// A whole developer-mode scan of a generated developer home, beside du -s and the plain parallel walk
// (the floor) over the same folders, in the same run.
//   whole_scan_bench [entries] [--accounting] [--few-projects | --many-repositories] [--scaling]
//                    [--dump-items FILE] [--keep | --home ROOT]
// entries: how many files and folders to generate (default 300000). --accounting: after the scan, the disk
// accounting runs on its report too, and every figure covers scan plus accounting. --few-projects: the same
// number of entries, but most of the code lies in plain repositories without build output, whose folders
// the project walk reads instead of stopping at output folders. --many-repositories: the code is one git
// repository per 865 entries (1,000 in 865,000), each with its installed packages and a build folder.
// --scaling: the chosen home at about 100k, 400k, 865k and 2M entries in turn, one at a time, printing the
// warm time and peak memory per entry of each (entries is then ignored). --dump-items: after the figures,
// one more scan writes every item, each source's answer and the accounting's figures (over a fixed disk
// size) to FILE, to compare two builds on the same home. --keep: leave the generated tree in place.
// --home ROOT: measure a tree an earlier run kept (ROOT as that run printed it) instead of generating one;
// it is left in place.
// The home lies inside a stand-in system root (tmp, usr, var, opt, ...) that the platform layout is laid
// over, so nothing outside the generated folder is listed or measured. Prints wall time, peak memory, the
// wall time each source took, the ratios against du and the floor (a plain parallel walk over every root
// the scan reads: the home and the temporary folder, and with the accounting the stand-in system folders
// too) with one thread per core and, cold, with 64 threads (as many reads in flight as a disk queue takes),
// warm the best of 3 and cold the median of 3, in rounds in which every command takes its turn; and the
// stat-family and folder-read system calls per entry under those roots, counted with strace -f -c on a
// separate run, less a run that only sets up and exits; more than 1.05 stat calls per entry fails the run
// (non-zero exit).
//   whole_scan_bench --scan ROOT scan|accounting [FILE] runs one scan of a kept home (and dumps it to FILE).
#include "BenchTools.h"
#include "platform/ThisMachine.h"
#include "registry/DefaultSources.h"
#include "scan/ScanContext.h"
#include "scan/ScanRunner.h"
#include "system/DiskAccounting.h"
#include "system/PlatformLayout.h"
#include "system/ProcessInspecting.h"
#include "system/ShellRunning.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace sorvaline;
namespace fs = std::filesystem;

using bench::dropCaches;
using bench::Launcher;
using bench::Outcome;

namespace {

// No external program runs during the benchmark: git, gh, docker and the rest fail to start, as on a
// machine without them, so the figures are the scan's own file-system work.
class NoPrograms : public ShellRunning {
public:
    ShellOutcome run(const QString& program, const QStringList&, const std::optional<fs::path>&) const override
    {
        return std::unexpected(ShellError::launchFailed(program + QStringLiteral(": not run by the benchmark")));
    }
    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<fs::path>& workingDirectory, std::chrono::duration<double>) const override
    {
        return run(program, arguments, workingDirectory);
    }
};

// A machine where no application runs and nobody holds a file open.
class QuietMachine : public ProcessInspecting {
public:
    std::vector<RunningApp> runningApps() const override { return {}; }
    ProcessQuery<bool> processPaths(const QString&) const override { return ProcessQuery<bool>::known(false); }
    ProcessQuery<std::vector<std::int32_t>> processes(const QString&) const override
    {
        return ProcessQuery<std::vector<std::int32_t>>::known({});
    }
    ProcessQuery<std::vector<fs::path>> openPaths(std::int32_t) const override
    {
        return ProcessQuery<std::vector<fs::path>>::known({});
    }
    ProcessQuery<std::optional<fs::path>> workingDirectories(std::int32_t) const override
    {
        return ProcessQuery<std::optional<fs::path>>::known(std::nullopt);
    }
    ProcessQuery<bool> pidsUsing(const fs::path&) const override { return ProcessQuery<bool>::known(false); }
};

fs::path homeIn(const fs::path& root)
{
    return root / "home" / "dev";
}

fs::path userTempIn(const fs::path& root)
{
    return root / "tmp" / "user-0";
}

PlatformLayout layoutOver(const fs::path& root)
{
    PlatformLayout layout = PlatformLayout::forLinux(homeIn(root), root);
    layout.userTempCandidate = userTempIn(root);
    return layout;
}

// Makes files and folders up to a budget of entries; every size and name comes from one seeded generator.
class Generator {
public:
    explicit Generator(std::int64_t budget) : budget_(budget), data_(1 << 20, 'g') {}

    std::int64_t made() const { return made_; }
    bool full() const { return made_ >= budget_; }
    bool failed() const { return failed_; }
    std::int64_t share(double fraction) const { return std::int64_t(double(budget_) * fraction); }

    void folder(const fs::path& path)
    {
        std::error_code error;
        for (fs::path p = path; !p.empty() && !fs::exists(p, error); p = p.parent_path())
            ++made_;
        fs::create_directories(path, error);
        if (error)
            failed_ = true;
    }

    void file(const fs::path& path, std::size_t size, std::int64_t ageDays = 0)
    {
        folder(path.parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            failed_ = true;
            return;
        }
        for (std::size_t left = size; left > 0;) {
            const std::size_t chunk = std::min(left, data_.size());
            if (::write(fd, data_.data(), chunk) != ssize_t(chunk)) {
                failed_ = true;
                break;
            }
            left -= chunk;
        }
        if (ageDays > 0) {
            const ::time_t when = ::time(nullptr) - ageDays * 86400;
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ::futimens(fd, times);
        }
        ::close(fd);
        ++made_;
    }

    void text(const fs::path& path, const std::string& contents)
    {
        folder(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        ++made_;
    }

    // A tree of about `count` entries under `base`: folders of a few files and subfolders, breadth first,
    // mostly small files as in source and build trees.
    void tree(const fs::path& base, std::int64_t count, int filesPerFolder = 12, int foldersPerFolder = 4,
              const std::string& extension = ".o", std::int64_t ageDays = 0)
    {
        const std::int64_t stop = std::min(budget_, made_ + count);
        std::vector<fs::path> folders{base};
        folder(base);
        std::uniform_int_distribution<int> files(filesPerFolder / 2, filesPerFolder + filesPerFolder / 2);
        std::uniform_int_distribution<int> subfolders(1, std::max(1, foldersPerFolder));
        for (std::size_t next = 0; next < folders.size() && made_ < stop; ++next) {
            for (int i = files(random_); i > 0 && made_ < stop; --i)
                file(folders[next] / ("f" + std::to_string(i) + extension), smallSize(), ageDays);
            for (int i = subfolders(random_); i > 0 && made_ < stop; --i) {
                folders.push_back(folders[next] / ("d" + std::to_string(i)));
                folder(folders.back());
            }
        }
    }

    std::string hex(std::size_t length)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out(length, '0');
        for (char& c : out)
            c = digits[random_() % 16];
        return out;
    }
    std::string uuid() { return hex(8) + "-" + hex(4) + "-" + hex(4) + "-" + hex(4) + "-" + hex(12); }
    int below(int n) { return int(random_() % unsigned(n)); }

private:
    std::size_t smallSize()
    {
        const unsigned roll = random_() % 100;
        return roll < 5 ? 4097 + random_() % (60 * 1024) : random_() % 4096;
    }

    std::int64_t budget_;
    std::int64_t made_ = 0;
    bool failed_ = false;
    std::mt19937 random_{42};
    std::string data_;
};

void projects(Generator& g, const fs::path& home, std::int64_t budget)
{
    const std::int64_t stop = g.made() + budget;
    static const char* kinds[] = {"web", "rust", "gradle", "cmake", "swift", "python"};
    for (int n = 0; g.made() < stop && !g.full(); ++n) {
        const std::string kind = kinds[n % 6];
        const fs::path project = home / "code" / (kind + "-app-" + std::to_string(n));
        const std::int64_t left = stop - g.made();
        const std::int64_t size = std::min<std::int64_t>(left, 4000 + g.below(12000));
        g.tree(project / "src", size / 5, 10, 3, ".src", 60);
        g.text(project / ".gitignore", "build/\n");
        if (kind == "web") {
            g.text(project / "package.json", "{\"name\":\"app\"}");
            g.tree(project / "node_modules", size * 3 / 5, 6, 3, ".js", 60);
            g.tree(project / ".next", size / 5, 10, 3, ".js");
        } else if (kind == "rust") {
            g.text(project / "Cargo.toml", "[package]\nname = \"app\"\n");
            g.tree(project / "target" / "debug", size * 4 / 5, 16, 3, ".rlib");
        } else if (kind == "gradle") {
            g.text(project / "build.gradle", "plugins {}\n");
            g.tree(project / "build", size / 2, 12, 3, ".class");
            g.tree(project / ".gradle", size * 3 / 10, 8, 3, ".bin");
        } else if (kind == "cmake") {
            g.text(project / "CMakeLists.txt", "project(app)\n");
            g.tree(project / "build", size * 4 / 5, 14, 3, ".o");
        } else if (kind == "swift") {
            g.text(project / "Package.swift", "// swift-tools-version:5.9\n");
            g.tree(project / ".build", size * 4 / 5, 14, 3, ".o");
        } else {
            g.text(project / "pyproject.toml", "[project]\nname = \"app\"\n");
            g.tree(project / ".venv", size / 2, 10, 3, ".py", 60);
            g.tree(project / ".pytest_cache", size / 10, 4, 2, ".json");
            g.tree(project / ".mypy_cache", size / 5, 10, 3, ".json");
        }
    }
}

// Source repositories with no build output, mostly shallow (many files in a few top-level folders), and
// document folders: the shape the project walk reads through rather than stopping at output folders.
void plainRepositories(Generator& g, const fs::path& home, std::int64_t budget)
{
    const std::int64_t stop = g.made() + budget;
    for (int n = 0; g.made() < stop && !g.full(); ++n) {
        const fs::path repo = home / (n % 5 == 4 ? "Documents" : "code") / ("repo-" + std::to_string(n));
        if (n % 5 != 4)
            g.folder(repo / ".git");
        for (int f = 0; f < 8; ++f)
            g.file(repo / ("file" + std::to_string(f) + ".txt"), 300, 60);
        for (int d = 0; d < 5 && g.made() < stop; ++d) {
            const fs::path folder = repo / ("part" + std::to_string(d));
            for (int f = 20 + g.below(40); f > 0 && g.made() < stop; --f)
                g.file(folder / ("f" + std::to_string(f) + ".src"), 1000, 60);
            g.tree(folder / "more", std::min<std::int64_t>(stop - g.made(), 10), 10, 0, ".src", 60);
        }
    }
}

void packageCaches(Generator& g, const fs::path& home, std::int64_t budget)
{
    const std::int64_t part = budget / 9;
    g.tree(home / ".npm/_cacache/content-v2/sha512", part, 4, 16, "", 40);
    g.tree(home / ".cargo/registry/src/index.crates.io-6f17d22bba15001f", part, 10, 4, ".rs", 40);
    g.tree(home / ".cargo/registry/cache/index.crates.io-6f17d22bba15001f", part / 2, 30, 1, ".crate", 40);
    g.tree(home / ".m2/repository", part, 4, 5, ".jar", 40);
    g.tree(home / ".gradle/caches", part, 8, 4, ".jar", 40);
    g.tree(home / ".cache/pip", part / 2, 6, 6, "", 40);
    g.tree(home / ".cache/go-build", part, 8, 16, "-d", 40);
    g.tree(home / ".cache/yarn", part / 2, 6, 4, ".tgz", 40);
    g.tree(home / ".cache/uv", part / 2, 8, 4, ".whl", 40);
    g.tree(home / ".bun/install/cache", part / 2, 8, 4, ".tgz", 40);
    g.tree(home / ".local/share/pnpm/store", part / 2, 4, 16, "", 40);
    g.tree(home / ".conda/pkgs", part / 2, 8, 4, ".conda", 40);
}

void agents(Generator& g, const fs::path& home, std::int64_t budget)
{
    const std::int64_t stop = g.made() + budget;
    // Claude Code: transcripts per project folder, each with its own folder of tool output, plus the
    // per-session history, snapshots and debug logs.
    const fs::path claude = home / ".claude";
    g.text(claude / "settings.json", "{}");
    for (int p = 0; g.made() < stop - budget / 3 && p < 400; ++p) {
        const fs::path project = claude / "projects" / ("-home-dev-code-app-" + std::to_string(p));
        for (int s = 0; s < 6; ++s) {
            const std::string session = g.uuid();
            const int age = 1 + g.below(90);
            g.file(project / (session + ".jsonl"), 2000 + std::size_t(g.below(60000)), age);
            g.tree(project / session / "tool-results", 6, 6, 0, ".txt", age);
            g.tree(claude / "file-history" / session, 8, 8, 0, "", age);
            g.file(claude / "todos" / (session + "-agent-" + session + ".json"), 200, age);
        }
        g.file(claude / "shell-snapshots" / ("snapshot-bash-" + std::to_string(p) + ".sh"), 3000, 20);
        g.file(claude / "debug" / (g.uuid() + ".txt"), 5000, 20);
    }
    // Codex: dated session folders of rollouts, archived ones, a cache and two databases.
    const fs::path codex = home / ".codex";
    for (int day = 0; g.made() < stop && day < 365; ++day) {
        const int month = 1 + day / 31 % 12, date = 1 + day % 28;
        char folder[32];
        std::snprintf(folder, sizeof folder, "2026/%02d/%02d", month, date);
        for (int r = 0; r < 8; ++r)
            g.file(codex / "sessions" / folder / ("rollout-" + g.uuid() + ".jsonl"), 4000 + std::size_t(g.below(40000)),
                   400 - day);
    }
    g.tree(codex / "archived_sessions", 200, 50, 1, ".jsonl", 100);
    g.tree(codex / "cache", 200, 20, 2, ".bin", 10);
    g.file(codex / "logs_2.sqlite", 1 << 20, 1);
    g.file(codex / "thread_history_1.sqlite", 1 << 19, 1);
}

void editorAndAppCaches(Generator& g, const fs::path& home, std::int64_t budget)
{
    const std::int64_t part = budget / 12;
    for (const char* app : {"Code", "Cursor", "Claude"}) {
        const fs::path data = home / ".config" / app;
        g.tree(data / "Cache/Cache_Data", part / 2, 40, 1, "_0", 5);
        g.tree(data / "Code Cache/js", part / 3, 30, 1, "_0", 5);
        g.tree(data / "GPUCache", 20, 10, 1, "", 5);
        g.tree(data / "CachedData", part / 4, 10, 3, ".code", 5);
        g.tree(data / "User/workspaceStorage", part / 4, 4, 6, ".vscdb", 5);
    }
    for (const char* version : {"IntelliJIdea2024.1", "IntelliJIdea2023.3", "PyCharm2024.1"}) {
        const fs::path caches = home / ".cache/JetBrains" / version;
        g.tree(caches / "caches", part / 2, 12, 3, ".dat", 30);
        g.tree(caches / "index", part / 3, 12, 3, ".idx", 30);
        g.tree(caches / "log", 30, 10, 1, ".log", 30);
    }
    g.tree(home / ".cache/google-chrome/Default/Cache", part / 2, 40, 2, "_0", 3);
    g.tree(home / ".cache/mozilla/firefox/abcd.default/cache2", part / 2, 30, 2, "", 3);
    g.tree(home / ".cache/Homebrew", part / 4, 10, 2, ".bottle", 30);
    for (int i = 0; i < 20; ++i)
        g.tree(home / ".cache" / ("com.example.app" + std::to_string(i)), part / 40, 8, 2, ".db", 15);
    for (int i = 0; i < 20; ++i)
        g.tree(home / ".local/state" / ("Tool" + std::to_string(i)) / "logs", part / 60, 10, 1, ".log", 15);
    g.tree(home / "Library/Developer/Xcode/DerivedData/App-abcdefghijklmnop/Build", part, 14, 3, ".o", 20);
    g.tree(home / "Library/Developer/Xcode/DerivedData/ModuleCache.noindex", part / 2, 14, 3, ".pcm", 20);
    g.tree(home / ".android/avd/Pixel_7.avd", 40, 10, 1, ".img", 20);
    // A device as the emulator registers it: without its registration and the image its config names,
    // the Android source cannot tell which images are in use, and rightly answers partial.
    g.text(home / ".android/avd/Pixel_7.ini", "avd.ini.encoding=UTF-8\npath=" + (home / ".android/avd/Pixel_7.avd").string()
                                                  + "\npath.rel=avd/Pixel_7.avd\ntarget=android-34\n");
    g.text(home / ".android/avd/Pixel_7.avd/config.ini",
           "AvdId=Pixel_7\nimage.sysdir.1=system-images/android-34/google_apis/x86_64/\n");
    g.tree(home / "Android/Sdk/system-images/android-34/google_apis/x86_64", 60, 10, 1, ".img", 20);
}

// An Ollama store of a few models whose tags share some blobs, and a Hugging Face cache.
void models(Generator& g, const fs::path& home)
{
    const fs::path store = home / ".ollama/models";
    std::vector<std::string> shared;
    for (int i = 0; i < 3; ++i)
        shared.push_back("sha256:" + g.hex(64));
    for (const char* name : {"llama3", "qwen2.5-coder", "mistral", "phi3", "gemma2"}) {
        for (const char* tag : {"latest", "7b", "13b"}) {
            const std::string weights = "sha256:" + g.hex(64);
            const std::string config = shared[std::size_t(g.below(3))];
            std::string blob = weights;
            blob[6] = '-';
            g.file(store / "blobs" / blob, std::size_t(256 + g.below(768)) * 1024, 30);
            g.text(store / "manifests/registry.ollama.ai/library" / name / tag,
                   R"({"schemaVersion":2,"config":{"digest":")" + config + R"("},"layers":[{"digest":")" + weights
                       + R"("}]})");
        }
    }
    for (std::string digest : shared) {
        digest[6] = '-';
        g.file(store / "blobs" / digest, 500, 30);
    }
    for (int m = 0; m < 6; ++m) {
        const fs::path model = home / ".cache/huggingface/hub" / ("models--org--model-" + std::to_string(m));
        const std::string blob = g.hex(64);
        g.file(model / "blobs" / blob, std::size_t(128 + g.below(256)) * 1024, 60);
        const fs::path snapshot = model / "snapshots" / g.hex(40);
        g.folder(snapshot);
        std::error_code error;
        fs::create_symlink(fs::path("../../blobs") / blob, snapshot / "model.safetensors", error);
        g.text(model / "refs/main", "main");
    }
}

// Git repositories of web code, each with its installed packages and a build folder beside its sources:
// the shape where the build-artifacts source has many small projects to measure. Every other one has not
// been touched for two months, so that its packages are offered.
void repositories(Generator& g, const fs::path& home, std::int64_t budget, std::int64_t count)
{
    const std::int64_t stop = g.made() + budget;
    for (std::int64_t n = 0; n < count && g.made() < stop && !g.full(); ++n) {
        const std::int64_t size = (stop - g.made()) / (count - n);
        const fs::path repo = home / "code" / ("repo-" + std::to_string(n));
        const std::int64_t age = n % 2 == 0 ? 60 : 0;
        g.file(repo / ".git/HEAD", 23, age);
        g.file(repo / ".git/config", 200, age);
        g.tree(repo / ".git/objects/pack", 6, 4, 0, ".pack", age);
        g.file(repo / ".gitignore", 20, age);
        g.file(repo / "package.json", 400, age);
        g.tree(repo / "src", size / 5, 10, 3, ".ts", age);
        g.tree(repo / "node_modules", size * 11 / 20, 6, 3, ".js", age);
        g.tree(repo / "build", size / 4, 12, 3, ".js", age);
    }
}

// Small stand-ins for the system folders the layout names, and the user's temporary folder.
void systemFolders(Generator& g, const fs::path& root, std::int64_t budget)
{
    const std::int64_t part = budget / 6;
    g.tree(root / "usr/lib", part, 12, 3, ".so");
    g.tree(root / "usr/local/lib", part / 4, 8, 2, ".so");
    g.tree(root / "opt/tool", part / 4, 8, 2, "");
    g.tree(root / "var/lib/apt", part / 2, 8, 2, "");
    g.tree(root / "etc", part / 4, 10, 2, ".conf");
    g.tree(userTempIn(root), part, 8, 3, ".tmp", 10);
    ::chmod(userTempIn(root).c_str(), 0700);
    ::chmod((root / "tmp").c_str(), 01777);
}

// The folders and files below a root, and the root itself; -1 when it cannot be read through.
std::int64_t entriesUnder(const fs::path& root)
{
    std::int64_t entries = 1;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        ++entries;
    return error ? -1 : entries;
}

struct Home {
    fs::path root;
    std::int64_t entries = 0;
};

enum class Shape { manyProjects, fewProjects, manyRepositories };

bool generate(Home& home, std::int64_t budget, Shape shape)
{
    Generator g(budget);
    const fs::path h = homeIn(home.root);
    g.folder(h);
    models(g, h);
    agents(g, h, g.share(0.12));
    editorAndAppCaches(g, h, g.share(0.14));
    packageCaches(g, h, g.share(0.18));
    systemFolders(g, home.root, g.share(0.06));
    if (shape == Shape::fewProjects) {
        projects(g, h, (budget - g.made()) / 20);
        plainRepositories(g, h, budget - g.made());
    } else if (shape == Shape::manyRepositories) {
        repositories(g, h, budget - g.made(), std::max<std::int64_t>(1, budget / 865));
    } else {
        projects(g, h, budget - g.made());
    }
    home.entries = entriesUnder(home.root);
    return !g.failed() && home.entries > 0;
}

// Child: one scan (and the accounting) of the generated home, its own figures printed on one line.
// Every item as the report holds it, each source's answer and the accounting's figures, one per line.
void dump(const fs::path& file, const ScanReport& report, const std::optional<AccountingResult>& accounting)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const ScanItem& item : report.items())
        out << "item " << QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact).toStdString() << '\n';
    for (const auto& [id, result] : report.results) {
        out << "source " << rawValue(id).toStdString() << " items " << result.items.size() << " partial "
            << result.partial << " errors";
        for (const QString& error : result.errors)
            out << " | " << error.toStdString();
        out << '\n';
    }
    if (!accounting)
        return;
    const AccountingResult& a = *accounting;
    out << "accounting total " << a.total << " used " << a.used << " free " << a.free << " purgeable " << a.purgeable
        << " system " << a.macOS << " apps " << a.apps << " yourFiles " << a.yourFiles << " systemData " << a.systemData
        << " quarantine " << a.quarantine << " overcount " << a.overcount << " snapshots " << a.snapshotCount
        << " partial " << a.partial << '\n';
    for (const auto& [bucket, bytes] : a.buckets)
        out << "bucket " << rawValue(bucket).toStdString() << ' ' << bytes << '\n';
    for (NotShownReason reason : a.notShownReasons)
        out << "notShown " << rawValue(reason).toStdString() << '\n';
}

int runScan(const fs::path& root, const std::string& phase, const std::optional<fs::path>& dumpFile = std::nullopt)
{
    const fs::path home = homeIn(root);
    const PlatformLayout layout = layoutOver(root);
    ScanContext context = ScanContext::make(home, std::make_shared<NoPrograms>(), std::make_shared<QuietMachine>(),
                                            QDateTime::currentDateTimeUtc(), true, ScanOptions::standard(),
                                            RegenerableRoots::discover(home, layout), layout);
    // The accounting takes the totals the scan took.
    context.measured = std::make_shared<MeasureCache>();
    ScanRunner runner(DefaultSources::make([](const fs::path&) { return false; }));
    if (phase == "setup") {
        std::printf("setup\n");
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    // Every source starts with the scan, so the moment its answer arrives is the wall time it took.
    std::vector<std::pair<double, QString>> sourceSeconds;
    const ScanReport report = runner.scan(context, [&](SourceID id, const ScanResult&) {
        sourceSeconds.emplace_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                   rawValue(id));
    });
    const auto scanned = std::chrono::steady_clock::now();
    double accountingSeconds = 0;
    bool accountingPartial = false;
    std::optional<AccountingResult> accounted;
    if (phase == "accounting") {
        struct statvfs info {};
        ::statvfs(home.c_str(), &info);
        DiskSpace space{std::int64_t(info.f_blocks) * std::int64_t(info.f_frsize),
                        std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize),
                        std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize)};
        // A dump compares builds, not the disk's filling between their runs.
        if (dumpFile)
            space = DiskSpace{std::int64_t(1) << 40, std::int64_t(1) << 39, std::int64_t(1) << 39};
        // The start-up volumes as this platform finds them: the stand-in system folders on the home's
        // file system.
        const DiskAccounting accounting = DiskAccounting::standard(
            layout, home, ThisMachine::startupVolumes(layout, home, std::make_shared<NoPrograms>()), true, {});
        const AccountingResult result = accounting.account(report, space, {}, {}, context.measured);
        accountingPartial = result.partial;
        accounted = result;
        accountingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - scanned).count();
    }
    QStringList partialSources;
    // Counted in place: the report's own list of items is a copy of every one.
    std::size_t itemCount = 0;
    for (const auto& [id, result] : report.results) {
        itemCount += result.items.size();
        if (result.partial)
            partialSources << rawValue(id);
    }
    std::printf("%zu items, %lld reclaimable bytes, %zu sources answered (partial: %s), scan %.3f s, accounting %.3f s%s\n",
                itemCount, static_cast<long long>(report.reclaimableBytes()), report.results.size(),
                partialSources.isEmpty() ? "none" : qPrintable(partialSources.join(u',')), std::chrono::duration<double>(scanned - start).count(), accountingSeconds,
                accountingPartial ? " (partial)" : "");
    std::sort(sourceSeconds.begin(), sourceSeconds.end(), std::greater<>());
    std::printf("    sources (wall time to their answer):");
    for (std::size_t i = 0; i < sourceSeconds.size(); ++i)
        std::printf("%s %s %.3f s", i == 0 ? "" : (i % 6 == 0 ? ",\n     " : ","), qPrintable(sourceSeconds[i].second),
                    sourceSeconds[i].first);
    std::printf("\n");
    if (dumpFile)
        dump(*dumpFile, report, accounted);
    return 0;
}

// The total line of du -c: the last number it prints.
std::int64_t duTotal(const std::string& out)
{
    const std::size_t end = out.find_last_not_of('\n');
    const std::size_t start = end == std::string::npos ? 0 : out.rfind('\n', end);
    return bench::leadingNumber(out.substr(start == std::string::npos ? 0 : start + 1));
}

// Calls per system call name from strace -c's table.
std::map<std::string, long> straceCounts(const fs::path& file)
{
    std::map<std::string, long> counts;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (words.size() < 5 || words.back() == "total" || !std::isdigit(static_cast<unsigned char>(words[0][0])))
            continue;
        counts[words.back()] += std::atol(words[3].c_str());
    }
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--scan") == 0) {
        QCoreApplication app(argc, argv);
        return runScan(argv[2], argv[3], argc == 5 ? std::optional<fs::path>(argv[4]) : std::nullopt);
    }
    if (argc >= 4 && std::strcmp(argv[1], "--floor") == 0) {
        const unsigned threads = unsigned(std::atoi(argv[2]));
        std::printf("%lld\n",
                    static_cast<long long>(bench::floorWalk(std::vector<std::string>(argv + 3, argv + argc), threads)));
        return 0;
    }
    Launcher launcher;
    std::int64_t budget = 300000;
    bool withAccounting = false, keep = false, scaling = false;
    Shape shape = Shape::manyProjects;
    std::optional<fs::path> dumpFile, reused;
    const auto usage = [&] {
        std::fprintf(stderr,
                     "usage: %s [entries] [--accounting] [--few-projects | --many-repositories] [--scaling]\n"
                     "       [--dump-items FILE] [--keep | --home ROOT]\n",
                     argv[0]);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--accounting") == 0)
            withAccounting = true;
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (std::strcmp(argv[i], "--few-projects") == 0 && shape == Shape::manyProjects)
            shape = Shape::fewProjects;
        else if (std::strcmp(argv[i], "--many-repositories") == 0 && shape == Shape::manyProjects)
            shape = Shape::manyRepositories;
        else if (std::strcmp(argv[i], "--scaling") == 0)
            scaling = true;
        else if (std::strcmp(argv[i], "--dump-items") == 0 && i + 1 < argc)
            dumpFile = fs::absolute(argv[++i]);
        else if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            reused = fs::absolute(argv[++i]);
        else if (std::atoll(argv[i]) > 0)
            budget = std::atoll(argv[i]);
        else
            return usage();
    }
    if ((scaling && (keep || dumpFile || reused)) || (keep && reused))
        return usage();
    const std::string phase = withAccounting ? "accounting" : "scan";
    const char* what = withAccounting ? "scan + accounting" : "scan";
    const char* shapeName = shape == Shape::fewProjects ? " with few recognised projects"
        : shape == Shape::manyRepositories            ? " of many repositories"
                                                      : "";
    const std::string self = fs::canonical("/proc/self/exe").string();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    // A fresh home of about `entries`, generated in TMPDIR; none when it could not be made.
    const auto makeHome = [&](std::int64_t entries) -> std::optional<Home> {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvaline-whole-scan-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return std::perror("mkdtemp"), std::nullopt;
        Home home;
        home.root = pattern;
        std::printf("generating about %lld entries of a developer home%s in %s\n", static_cast<long long>(entries),
                    shapeName, homeIn(home.root).c_str());
        std::fflush(stdout);
        if (!generate(home, entries, shape)) {
            std::perror("generating the home");
            bench::runTimed({"rm", "-rf", home.root.string()});
            return std::nullopt;
        }
        return home;
    };
    // The roots the scan reads: the home (the project walk reads it in developer mode) and the user's
    // temporary folder; the accounting reads the stand-in system folders around them too.
    const auto rootsOf = [&](const Home& home) {
        return withAccounting ? std::vector<std::string>{home.root.string()}
                              : std::vector<std::string>{homeIn(home.root).string(), userTempIn(home.root).string()};
    };
    const auto floorOver = [&](const Home& home, unsigned threads) {
        std::vector<std::string> command{self, "--floor", std::to_string(threads)};
        for (const std::string& root : rootsOf(home))
            command.push_back(root);
        return command;
    };
    if (scaling) {
        std::printf("scaling, warm (best of 3 rounds after one run to fill the caches), %s against the floor of %u threads\n",
                    what, cores);
        int exitCode = 0;
        for (const std::int64_t entries : {100000LL, 400000LL, 865000LL, 2000000LL}) {
            const std::optional<Home> home = makeHome(entries);
            if (!home)
                return 2;
            const std::vector<std::string> scan{self, "--scan", home->root.string(), phase};
            const std::vector<std::string> floor = floorOver(*home, 0);
            launcher.run(scan);
            launcher.run(floor);
            const std::vector<Outcome> warm = bench::warmBests(launcher, {scan, floor});
            const Outcome &s = warm[0], &f = warm[1];
            const double n = double(home->entries);
            std::printf("  %9lld entries: %s %7.3f s = %6.3f us per entry, %7.1f MB peak = %6.1f bytes per entry;"
                        " floor %7.3f s, ratio %.3f\n    %s",
                        static_cast<long long>(home->entries), what, s.seconds, s.seconds / n * 1e6, s.peakKB / 1024.0,
                        double(s.peakKB) * 1024.0 / n, f.seconds, s.seconds / f.seconds,
                        s.out ? s.out->c_str() : "failed\n");
            std::fflush(stdout);
            if (!s.out)
                exitCode = 1;
            bench::runTimed({"rm", "-rf", home->root.string()});
        }
        return exitCode;
    }

    std::optional<Home> made;
    if (reused) {
        made = Home{*reused, entriesUnder(*reused)};
        if (made->entries <= 0 || !fs::is_directory(homeIn(*reused)))
            return std::fprintf(stderr, "%s is not a home this benchmark generated\n", reused->c_str()), 2;
    } else {
        made = makeHome(budget);
    }
    if (!made)
        return 2;
    const Home home = *made;
    const auto cleanUp = [&] {
        if (!keep && !reused)
            bench::runTimed({"rm", "-rf", home.root.string()});
    };
    std::printf("%lld distinct entries under %s (the home and the stand-in system folders around it)\n",
                static_cast<long long>(home.entries), home.root.c_str());
    std::printf("every root the layout names lies under that folder; no program runs (a shell that starts none), no\n"
                "application runs (a quiet process table); outside that folder the scan reads only the mount table\n"
                "(/proc/self/mountinfo), the time zone and locale files\n");

    const std::string rootText = home.root.string();
    const std::vector<std::string> scan{self, "--scan", rootText, phase};
    const std::vector<std::string> roots = rootsOf(home);
    std::vector<std::string> du{"du", "-s", "-c", "-B1"};
    du.insert(du.end(), roots.begin(), roots.end());
    const std::vector<std::string>& duCommand = du;
    const std::vector<std::string> floor = floorOver(home, 0);
    const std::vector<std::string> deepFloor = floorOver(home, 64);
    const std::string floorName = "floor (" + std::to_string(cores) + " threads)";

    const auto line = [&](const std::string& name, const Outcome& o) {
        std::printf("  %-22s %8.3f s  %8.1f MB peak  %lld bytes\n", name.c_str(), o.seconds, o.peakKB / 1024.0,
                    static_cast<long long>(o.out ? (name.starts_with("du") ? duTotal(*o.out) : bench::leadingNumber(*o.out))
                                                 : -1));
    };
    const auto show = [&](const char* title, const Outcome& s, const Outcome& d, const Outcome& f) {
        std::printf("%s\n", title);
        std::printf("  %-22s %8.3f s  %8.1f MB peak  %s", what, s.seconds, s.peakKB / 1024.0,
                    s.out ? s.out->c_str() : "failed\n");
        line("du -s -c -B1", d);
        line(floorName, f);
        std::printf("  ratio %s/du %.3f, %s/floor %.3f\n", what, s.seconds / d.seconds, what, s.seconds / f.seconds);
    };

    // Warm: each once to fill the caches, then each one's best of three rounds.
    for (const auto* command : {&scan, &duCommand, &floor})
        launcher.run(*command);
    const std::vector<Outcome> warm = bench::warmBests(launcher, {scan, du, floor});
    const Outcome &warmScan = warm[0], &warmDu = warm[1], &warmFloor = warm[2];
    show("warm (best of 3)", warmScan, warmDu, warmFloor);
    std::fflush(stdout);

    if (dropCaches()) {
        const std::vector<Outcome> cold = bench::coldMedians(launcher, {scan, du, floor, deepFloor});
        const Outcome &coldScan = cold[0], &coldDu = cold[1], &coldFloor = cold[2], &coldDeepFloor = cold[3];
        show("cold (caches dropped before each; median of 3 rounds)", coldScan, coldDu, coldFloor);
        line("floor (64 threads)", coldDeepFloor);
        std::printf("  ratio %s/floor of 64 threads %.3f\n", what, coldScan.seconds / coldDeepFloor.seconds);
    } else {
        std::printf("cold figures are not available: the caches cannot be dropped here (needs root)\n");
    }
    std::fflush(stdout);

    // System calls: strace -f -c on a separate warm run, less a run that sets up the same way and exits.
    int exitCode = warmScan.out ? 0 : 1;
    if (const auto strace = bench::findProgram("strace")) {
        const auto counted = [&](const std::string& runPhase) {
            const fs::path out = home.root.string() + "-strace-" + runPhase;
            launcher.run({*strace, "-f", "-c", "-o", out.string(), self, "--scan", rootText, runPhase});
            auto counts = straceCounts(out);
            fs::remove(out);
            return counts;
        };
        std::map<std::string, long> calls = counted(phase);
        for (const auto& [name, n] : counted("setup"))
            calls[name] -= n;
        const auto sum = [&](std::initializer_list<const char*> names) {
            long total = 0;
            for (const char* name : names)
                total += std::max(0L, calls[name]);
            return total;
        };
        const long stats = sum({"statx", "newfstatat", "fstatat64", "stat", "lstat", "fstat"});
        const long reads = sum({"getdents64", "getdents"});
        const long opens = sum({"openat", "open"});
        std::int64_t read = 0;
        for (const std::string& root : roots)
            read += entriesUnder(root);
        const double entries = double(read);
        std::printf("system calls of one %s (strace -f -c, less a run that only sets up; per entry of the %lld\n"
                    "under the roots it reads)\n",
                    what, static_cast<long long>(read));
        std::printf("  stat family: %ld (statx %ld, newfstatat %ld, fstat %ld, stat/lstat %ld) = %.3f per entry\n",
                    stats, calls["statx"], calls["newfstatat"], calls["fstat"], calls["stat"] + calls["lstat"],
                    double(stats) / entries);
        std::printf("  folder reads (getdents64): %ld; opens: %ld = %.3f per entry; readlink: %ld\n", reads, opens,
                    double(opens) / entries, calls["readlink"] + calls["readlinkat"]);
        if (calls.empty() || stats <= 0)
            exitCode = 1;
        // Every entry's status is read once; past this, some of them are read again.
        constexpr double statGoal = 1.05;
        if (double(stats) / entries > statGoal) {
            std::printf("FAIL: %.3f stat calls per entry, over the goal of at most %.2f\n", double(stats) / entries,
                        statGoal);
            exitCode = 1;
        }
    } else {
        std::printf("strace is not installed: no system-call counts\n");
    }

    if (dumpFile) {
        const Outcome dumped = launcher.run({self, "--scan", rootText, phase, dumpFile->string()});
        std::printf("items, each source's answer%s written to %s%s\n", withAccounting ? " and the accounting" : "",
                    dumpFile->c_str(), dumped.out ? "" : " (failed)");
        if (!dumped.out)
            exitCode = 1;
    }

    cleanUp();
    return exitCode;
}
