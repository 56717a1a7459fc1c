/*
 * Measures real trees in temporary folders with SizeMeasurer and compares the DirectoryStats with
 * block counts the tests read themselves, so expected sizes fit whatever file system holds the
 * folder. SmallTree supplies the usual three files, and MeasureFaults::Scope puts hooks into the
 * walk that return an errno, alter a status or count calls. A Scope has to exist before measure is
 * called and stay alive until it returns. Tests that lower a limit, mount a folder or read peak
 * memory do so in a forked child, whose returned string is empty on success.
 */
#include "model/FileURL.h"
#include "system/MeasureFaults.h"
#include "system/SizeMeasurer.h"
#include "files/WalkPool.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>

namespace sorvaline {
namespace {

namespace fs = std::filesystem;

// Gives the disk space one entry takes, the reference for the expected totals. lstat describes a
// link itself and not its target. After a failed lstat the zeroed struct makes the result 0, with
// the failure already recorded.
std::int64_t allocated(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // st_blocks counts units of 512 bytes whatever the block size: on a file system with 4096-byte
    // blocks, 10,000 bytes typically fill 3 blocks, which is 24 units or 12,288 bytes.
    return std::int64_t(st.st_blocks) * 512;
}

// The ASSERT needs a void function and leaves just this helper when it fails, so the calling test
// runs on with the old date.
void setModified(const fs::path& path, std::time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

DirectoryStats measureFile(const fs::path& path)
{
    SizeMeasurer::Options options;
    options.entryOnly = true;
    return SizeMeasurer::measure(path, options);
}

// A volume of nullopt sets no limit, and the default stop token has no source behind it, so it can
// never ask for a stop.
DirectoryStats measureOnVolume(const fs::path& root, std::optional<VolumeFilter> volume, std::stop_token stop = {})
{
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(std::move(stop));
    options.volume = std::move(volume);
    return SizeMeasurer::measure(root, options);
}

// Enough content that every file takes real blocks.
const std::string content(10000, 'x');

// root/a.txt, root/sub/b.txt, root/sub/deep/c.txt
struct SmallTree {
    // Has to stay the first member: the initialisers below use it in declaration order, and it is
    // destroyed after them.
    test::TempDir dir;
    fs::path root = dir.makeDir("root");
    fs::path a = dir.writeFile("root/a.txt", content);
    fs::path b = dir.writeFile("root/sub/b.txt", content);
    fs::path c = dir.writeFile("root/sub/deep/c.txt", content);
    std::int64_t total() const { return allocated(a) + allocated(b) + allocated(c); }
};

TEST(SizeMeasurer, EmptyFolderIsZeroAndComplete)
{
    test::TempDir dir;
    // The folder's own blocks do not count, so even a file system that gives an empty folder a
    // block yields zero.
    EXPECT_EQ(SizeMeasurer::measure(dir.makeDir("empty")), DirectoryStats{});
}

TEST(SizeMeasurer, MissingPathsAreEmptyAndFilesAreMeasuredAsFiles)
{
    test::TempDir dir;
    const fs::path file = dir.writeFile("file.bin", content);
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    EXPECT_EQ(SizeMeasurer::measure(dir / "missing"), DirectoryStats{});
    // The comparison includes the date, so a link counted as an entry in its own right would show
    // up even where links take no blocks.
    EXPECT_EQ(SizeMeasurer::measure(dir / "dangling"), DirectoryStats{});
    const DirectoryStats stats = SizeMeasurer::measure(file);
    EXPECT_EQ(stats, measureFile(file));
    EXPECT_EQ(stats.allocatedBytes, allocated(file));
    EXPECT_TRUE(stats.newestModification.has_value());
    EXPECT_FALSE(stats.partial);
}

TEST(SizeMeasurer, CountsFilesAtEveryDepthButNotFolders)
{
    SmallTree tree;
    const DirectoryStats stats = SizeMeasurer::measure(tree.root);
    EXPECT_EQ(stats.allocatedBytes, tree.total());
    EXPECT_FALSE(stats.partial);
    EXPECT_FALSE(stats.permissionDenied);
}

TEST(SizeMeasurer, NewestDateComesFromFilesOnly)
{
    SmallTree tree;
    setModified(tree.a, 1'000'000);
    setModified(tree.b, 3'000'000);
    setModified(tree.c, 2'000'000);
    setModified(tree.root / "sub", 9'000'000); // a folder's own date never counts
    const DirectoryStats stats = SizeMeasurer::measure(tree.root);
    ASSERT_TRUE(stats.newestModification.has_value());
    EXPECT_EQ(stats.newestModification->toSecsSinceEpoch(), 3'000'000);
    EXPECT_EQ(stats.newestModification->timeSpec(), Qt::UTC);
}

struct FaultCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of characters gtest
    // accepts there.
    const char* name;
    int openError;  // for the folder root/sub/deep
    int statError;  // for the file root/a.txt
    bool countsA;
    bool countsC;
    // Expected to be true when the failures are all of the permission kind; one other error among
    // them turns it off.
    bool permissionDenied;
};

class SizeMeasurerFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SizeMeasurerFaults, FailuresAreCountedAndTheWalkGoesOn)
{
    const FaultCase& c = GetParam();
    SmallTree tree;
    // Each hook is given a path: a returned errno makes that step fail, and 0 lets the real result
    // stand. They capture the tree by reference, so it must outlive the scope.
    const MeasureFaults::Scope faults({
        .openDirectory = [&](const fs::path& p) { return p == tree.root / "sub" / "deep" ? c.openError : 0; },
        .statEntry = [&](const fs::path& p, struct stat&) { return p == tree.a ? c.statError : 0; },
    });
    const DirectoryStats stats = SizeMeasurer::measure(tree.root);
    // b.txt has no fault in any case, so its size in the sum proves the walk went on after the
    // failures around it.
    const std::int64_t expected =
        (c.countsA ? allocated(tree.a) : 0) + allocated(tree.b) + (c.countsC ? allocated(tree.c) : 0);
    EXPECT_EQ(stats.allocatedBytes, expected);
    EXPECT_TRUE(stats.partial);
    EXPECT_EQ(stats.permissionDenied, c.permissionDenied);
}

// In permissionAndOtherFailure the folder deep gives EACCES and a.txt gives EIO: both files drop
// out, b.txt alone is left, and the EIO makes permissionDenied false although a permission error
// occurred too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeMeasurerFaults,
    testing::Values(FaultCase{"unreadableSubfolder", EACCES, 0, true, false, true},
                    FaultCase{"operationNotPermitted", EPERM, 0, true, false, true},
                    FaultCase{"unreadableFile", 0, EACCES, false, true, true},
                    FaultCase{"permissionAndOtherFailure", EACCES, EIO, false, false, false},
                    FaultCase{"otherFailureOnly", EIO, 0, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a FUSE or network file system may report: figures past what 64-bit bytes or milliseconds hold
// saturate, in the walk and for a single file, instead of wrapping into negative sizes or ancient dates
// (dates at the last instant any writer can write).
TEST(SizeMeasurer, OutlandishFiguresSaturate)
{
    SmallTree tree;
    const MeasureFaults::Scope faults({.openDirectory = {}, .statEntry = [&](const fs::path& p, struct stat& st) {
                                           if (p == tree.a) {
                                               // Where blkcnt_t has 64 bits this is 2^55 - 1
                                               // blocks, and times 512 that is 2^64 - 512, which
                                               // would wrap to -512 as a signed 64-bit size.
                                               st.st_blocks = std::numeric_limits<blkcnt_t>::max() / 256;
                                               // The first whole second that 64-bit milliseconds
                                               // cannot hold: 9,223,372,036,854,776 times 1000 is
                                               // 193 past the maximum.
                                               st.st_mtim.tv_sec = std::numeric_limits<std::int64_t>::max() / 1000 + 1;
                                           }
                                           return 0;
                                       }});
    // The walk still adds b.txt and c.txt to the saturated size of a.txt, so the summing must hold
    // at the maximum as well as the conversion from blocks.
    for (const DirectoryStats& stats : {SizeMeasurer::measure(tree.root), measureFile(tree.a)}) {
        EXPECT_EQ(stats.allocatedBytes, std::numeric_limits<std::int64_t>::max());
        ASSERT_TRUE(stats.newestModification.has_value());
        EXPECT_EQ(stats.newestModification->toMSecsSinceEpoch(), latestWritableMSecs);
        EXPECT_FALSE(stats.partial);
    }
}

// The test seam is installed on the calling thread; the subfolders walked on other threads obey it too.
TEST(SizeMeasurer, FaultsReachTheThreadsThatWalkSubfolders)
{
    test::TempDir dir;
    const fs::path root = dir.makeDir("root");
    const fs::path top = dir.writeFile("root/top.txt", content);
    for (int i = 0; i < 40; ++i)
        dir.writeFile("root/d" + std::to_string(i) + "/inner/f.txt", content);
    WalkPool pool(WalkPool::Limits{4, 4});
    SizeMeasurer::Options options;
    options.pool = &pool;
    const MeasureFaults::Scope faults({.openDirectory = [&](const fs::path& p) {
                                           return p.filename() == "inner" ? EACCES : 0;
                                       },
                                       .statEntry = {}});
    const DirectoryStats stats = SizeMeasurer::measure(root, options);
    // A thread that missed the hook would open its inner folder and add an f.txt to this total.
    EXPECT_EQ(stats.allocatedBytes, allocated(top));
    EXPECT_TRUE(stats.partial);
    EXPECT_TRUE(stats.permissionDenied);
}

TEST(SizeMeasurer, UnreadableRootIsPartial)
{
    SmallTree tree;
    const MeasureFaults::Scope faults({.openDirectory = [](const fs::path&) { return EACCES; }, .statEntry = {}});
    // The fields are the bytes, the newest date, partial and permissionDenied. An unreadable root
    // is told apart from a missing one, which comes back complete.
    EXPECT_EQ(SizeMeasurer::measure(tree.root), (DirectoryStats{0, std::nullopt, true, true}));
}

TEST(SizeMeasurer, SkippedNamesPruneFoldersAtAnyDepthButNotFiles)
{
    test::TempDir dir;
    // The root bears the skipped name itself and is still walked; the name is held against folders
    // found below it.
    const fs::path root = dir.makeDir("node_modules");
    const fs::path kept = dir.writeFile("node_modules/src/main.c", content);
    const fs::path namedFile = dir.writeFile("node_modules/src/node_modules", content);
    dir.writeFile("node_modules/src/lib/node_modules/pkg/index.js", content);
    dir.writeFile("node_modules/node_modules/x.js", content);

    SizeMeasurer::Options options;
    options.skipped = {"node_modules"};
    const DirectoryStats stats = SizeMeasurer::measure(root, options);
    EXPECT_EQ(stats.allocatedBytes, allocated(kept) + allocated(namedFile));
    EXPECT_FALSE(stats.partial);
}

TEST(SizeMeasurer, VolumeFilterKeepsToTheRootsVolume)
{
    SmallTree tree;
    const fs::path mount = tree.root / "sub" / "deep";

    // Through a reader, as callers with their own volume lookup see it.
    const VolumeFilter::Reader reader = [&](const fs::path& p) -> std::optional<VolumeID> {
        // Just c.txt lies below this folder, so volume 2 against the wanted 1 costs exactly that
        // file.
        if (p == mount)
            return 2;
        if (p == tree.root / "sub")
            return std::nullopt; // an unknown volume never excludes a folder
        return 1;
    };
    const DirectoryStats viaReader =
        measureOnVolume(tree.root, VolumeFilter{reader, 1});
    EXPECT_EQ(viaReader.allocatedBytes, allocated(tree.a) + allocated(tree.b));
    EXPECT_FALSE(viaReader.partial);

    // Through the walk's own device numbers, with the mount point given another device.
    struct stat rootStat {};
    ASSERT_EQ(::stat(tree.root.c_str(), &rootStat), 0);
    // The hook gets a status already read and may change it, which makes the folder look like a
    // mount without mounting anything.
    const MeasureFaults::Scope faults({.openDirectory = {}, .statEntry = [&](const fs::path& p, struct stat& st) {
                                           if (p == mount)
                                               st.st_dev = rootStat.st_dev + 1;
                                           return 0;
                                       }});
    const DirectoryStats viaDevice = measureOnVolume(tree.root, VolumeFilter{{}, VolumeID(rootStat.st_dev)});
    EXPECT_EQ(viaDevice, viaReader);
    // Without a filter the walk crosses into the other volume.
    EXPECT_EQ(measureOnVolume(tree.root, std::nullopt).allocatedBytes, tree.total());
}

TEST(SizeMeasurer, SameVolumeFormAsksTheReaderForTheRoot)
{
    SmallTree tree;
    const fs::path mount = tree.root / "sub";
    SizeMeasurer::Options options;
    // With onRootVolume the caller names no volume: the root's own answer, 3 here, becomes the
    // limit, and sub with 7 falls out along with b.txt and c.txt.
    options.onRootVolume = true;
    options.volumeReader = [&](const fs::path& p) -> std::optional<VolumeID> { return p == mount ? 7 : 3; };
    const DirectoryStats stats = SizeMeasurer::measure(tree.root, options);
    EXPECT_EQ(stats.allocatedBytes, allocated(tree.a));
    EXPECT_FALSE(stats.partial);

    // A root of unknown volume sets no limit, so nothing is left out.
    options.volumeReader = [](const fs::path&) -> std::optional<VolumeID> { return std::nullopt; };
    EXPECT_EQ(SizeMeasurer::measure(tree.root, options).allocatedBytes, tree.total());
}

TEST(SizeMeasurer, SymbolicLinkToABigFolderCountsOnlyTheLink)
{
    test::TempDir dir;
    dir.writeFile("big/one.bin", std::string(1 << 20, 'b'));
    const fs::path root = dir.makeDir("root");
    const fs::path file = dir.writeFile("root/small.txt", content);
    fs::create_directory_symlink(dir / "big", root / "link");

    const DirectoryStats stats = SizeMeasurer::measure(root);
    EXPECT_EQ(stats.allocatedBytes, allocated(file) + allocated(root / "link"));
    EXPECT_LT(stats.allocatedBytes, allocated(dir / "big" / "one.bin"));
}

TEST(SizeMeasurer, HardLinksCountOncePerLink)
{
    test::TempDir dir;
    const fs::path root = dir.makeDir("root");
    const fs::path file = dir.writeFile("root/a.bin", content);
    fs::create_hard_link(file, root / "b.bin");
    // Both names lead to one set of blocks, so the total here is twice what the disk holds for
    // them.
    EXPECT_EQ(SizeMeasurer::measure(root).allocatedBytes, 2 * allocated(file));
}

TEST(SizeMeasurer, StopBeforeTheFirstEntryKeepsNothingAndIsPartial)
{
    SmallTree tree;
    // Counts the calls to the status hook; it must stay 0, which shows that the stop takes effect
    // before any entry reaches the hook.
    int read = 0;
    const MeasureFaults::Scope faults({.openDirectory = {}, .statEntry = [&](const fs::path&, struct stat&) {
                                           ++read;
                                           return 0;
                                       }});
    std::stop_source source;
    source.request_stop();
    const DirectoryStats stopped = SizeMeasurer::measure(tree.root, SizeMeasurer::Options::stoppingOn(source.get_token()));
    EXPECT_EQ(stopped, (DirectoryStats{0, std::nullopt, true, false}));
    EXPECT_EQ(read, 0);
    EXPECT_EQ(measureOnVolume(tree.root, std::nullopt, source.get_token()),
              (DirectoryStats{0, std::nullopt, true, false}));

    // In an empty folder there is nothing left to stop.
    test::TempDir dir;
    EXPECT_EQ(SizeMeasurer::measure(dir.makeDir("empty"), SizeMeasurer::Options::stoppingOn(source.get_token())),
              DirectoryStats{});
}

TEST(SizeMeasurer, StopMidwayKeepsTheTotalsSoFar)
{
    SmallTree tree;
    int read = 0;
    std::stop_source source;
    const MeasureFaults::Scope faults({.openDirectory = {}, .statEntry = [&](const fs::path&, struct stat&) {
                                           // The order of entries in a folder is not fixed, so
                                           // which files were counted by the second status varies;
                                           // the test therefore checks bounds and no exact size.
                                           if (++read == 2)
                                               source.request_stop();
                                           return 0;
                                       }});
    const DirectoryStats stats = SizeMeasurer::measure(tree.root, SizeMeasurer::Options::stoppingOn(source.get_token()));
    EXPECT_TRUE(stats.partial);
    EXPECT_FALSE(stats.permissionDenied);
    EXPECT_GT(stats.allocatedBytes, 0);
    EXPECT_LT(stats.allocatedBytes, tree.total());
}

int openDescriptors()
{
    // The iterator's own descriptor is in the count, but it is in each count alike and cancels out
    // when two are compared.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Deeper than any path the kernel accepts in one piece, so it is built and checked through descriptors.
TEST(SizeMeasurer, VeryDeepTreesNeitherOverflowNorHoardDescriptors)
{
    test::TempDir dir;
    // Two bytes of path per level make about 6,000 bytes, past the 4,096 of Linux's PATH_MAX.
    constexpr int depth = 3000;
    const fs::path root = dir.makeDir("deep");
    std::int64_t expected = 0;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, content.data(), content.size()), ssize_t(content.size()));
        ::close(file);
        // Sizes are gathered during the build, since allocated works by path and would fail at the
        // lower levels.
        struct stat st {};
        ASSERT_EQ(::fstatat(fd, "f", &st, 0), 0);
        expected += std::int64_t(st.st_blocks) * 512;
        if (level % 2 == 0) { // a side folder at every other level makes the walk come back up to its parents
            ASSERT_EQ(::mkdirat(fd, "s", 0755), 0);
        }
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        // The child is opened before the parent is closed, so fd holds one level at a time and the
        // build itself uses few descriptors.
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        ::close(fd);
        fd = next;
    }
    ::close(fd);

    const int before = openDescriptors();
    int most = before;
    const MeasureFaults::Scope faults({.openDirectory = [&](const fs::path&) {
                                           most = std::max(most, openDescriptors());
                                           return 0;
                                       },
                                       .statEntry = {}});
    const DirectoryStats stats = SizeMeasurer::measure(root);
    EXPECT_EQ(stats.allocatedBytes, expected);
    EXPECT_FALSE(stats.partial);
    EXPECT_LT(most - before, 100);
    EXPECT_EQ(openDescriptors(), before);

    // The scratch folder's own removal works by path and cannot reach this deep; rm works by descriptor.
    pid_t child = 0;
    char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>(root.c_str()), nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "rm", nullptr, nullptr, argv, environ), 0);
    // rm runs beside this process, so the wait must come before the check that the folder is gone.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(fs::exists(root));
}

// At a low descriptor limit a tree deeper than the folders a walk may keep open comes back whole, on
// one thread as on several.
TEST(SizeMeasurer, ADeepTreeAtALowDescriptorLimitIsWholeOnOneThreadAsOnSeveral)
{
    test::TempDir dir;
    fs::path folder = dir.makeDir("root");
    std::int64_t expected = 0;
    for (int level = 0; level < 150; ++level) {
        expected += allocated(dir.writeFile(fs::relative(folder / "f", dir.path()), content));
        if (level % 2 == 0) // a side folder makes the walk come back up to the parents it closed
            dir.makeDir(fs::relative(folder / "s", dir.path()));
        folder /= "d";
    }
    fs::create_directories(folder);
    const fs::path root = dir / "root";

    const auto verdict = test::runInChild([&]() -> std::string {
        // The hard limit drops too, and an unprivileged process cannot raise it again, so this has
        // to stay in the child.
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return "could not lower the descriptor limit";
        const DirectoryStats alone = SizeMeasurer::measure(root);
        // Made inside the child, because threads started before a fork do not exist after it.
        WalkPool pool(WalkPool::Limits{4, 4});
        SizeMeasurer::Options options;
        options.pool = &pool;
        const DirectoryStats threaded = SizeMeasurer::measure(root, options);
        std::string failure;
        if (alone.partial || alone.allocatedBytes != expected)
            failure += "on one thread: " + std::to_string(alone.allocatedBytes) + (alone.partial ? " partial" : "") + "; ";
        if (threaded.partial || threaded.allocatedBytes != expected)
            failure += "on threads: " + std::to_string(threaded.allocatedBytes) + (threaded.partial ? " partial" : "") + "; ";
        if (alone != threaded)
            failure += "the two differ";
        return failure;
    });
    EXPECT_EQ(verdict.failure, "") << "expected " << expected;
}

// An entry whose status cannot be read counts as a lack of permission only for EACCES and EPERM.
TEST(SizeMeasurer, PermissionErrorsAreRecognised)
{
    SmallTree tree;
    // ENOENT stands for the remaining errors: the entry is still missing from the result, hence
    // partial, but not for want of permission.
    for (const auto& [error, denied] : {std::pair{EACCES, true}, std::pair{EPERM, true}, std::pair{ENOENT, false}}) {
        SCOPED_TRACE(error);
        const MeasureFaults::Scope faults(
            {.openDirectory = {}, .statEntry = [&](const fs::path&, struct stat&) { return error; }});
        const DirectoryStats stats = measureFile(tree.a);
        EXPECT_TRUE(stats.partial);
        EXPECT_EQ(stats.permissionDenied, denied);
    }
}

// One path for the whole walk: a chain whose every level repeats the path above it must not cost depth
// times path length (1,500 levels of 200-byte names would hold about 225 MB of paths).
TEST(SizeMeasurer, MemoryDoesNotGrowWithDepthTimesPathLength)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer keeps freed memory resident in its quarantine, so the peak says nothing";
#endif
    test::TempDir dir;
    const fs::path root = dir.makeDir("chain");
    const auto verdict = test::runInChild([&]() -> std::string {
        const std::string name(200, 'n');
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < 1500 && fd >= 0; ++level) {
            ::close(::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            ::mkdirat(fd, name.c_str(), 0755);
            // A failed mkdirat is not checked by itself: it makes this open fail, fd becomes -1,
            // the loop ends and the child reports that the chain could not be built.
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        if (fd < 0)
            return "could not build the chain";
        ::close(fd);
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const DirectoryStats stats = SizeMeasurer::measure(root);
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        if (stats.partial)
            return "the walk was partial";
        // ru_maxrss is a peak, in kilobytes on Linux, and does not fall, so the difference shows
        // just what measuring adds above the peak reached before it.
        const long grownKB = after.ru_maxrss - before.ru_maxrss;
        if (grownKB > 32 * 1024)
            return "measuring took " + std::to_string(grownKB / 1024) + " MB more";
        return {};
    });
    // Runs before the verdict is checked, so the chain is removed whether or not the child
    // succeeded.
    pid_t child = 0;
    char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>(root.c_str()), nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "rm", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(verdict.failure, "");
}

// On Linux a volume is one mount: a bind mount shares its device with its source, and is still another
// volume than the folder it is mounted in.
TEST(SizeMeasurer, VolumeLimitedMeasuringLeavesOutBindMounts)
{
    SmallTree tree;
    // Lies beside root and not in it, so big.bin can enter the walk through the mount alone.
    const fs::path elsewhere = tree.dir.makeDir("elsewhere");
    const fs::path big = tree.dir.writeFile("elsewhere/big.bin", std::string(1 << 20, 'b'));
    const fs::path mountPoint = tree.dir.makeDir("root/sub/bound");
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount(elsewhere.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            const auto volume = SizeMeasurer::volumeIdentifier(tree.root);
            if (!volume)
                return "no volume for the root";
            // The mount shows the same device number as root, so comparing st_dev would let
            // big.bin in; the identifier has to tell mounts apart.
            const DirectoryStats limited = measureOnVolume(tree.root, VolumeFilter{{}, *volume});
            if (limited.allocatedBytes != tree.total())
                return "counted " + std::to_string(limited.allocatedBytes) + " bytes instead of "
                    + std::to_string(tree.total());
            SizeMeasurer::Options own;
            own.onRootVolume = true;
            if (SizeMeasurer::measure(tree.root, own).allocatedBytes != tree.total())
                return "the root's own volume took in the bind mount";
            // Shows that the mount is really in place; otherwise the two checks above would pass
            // with nothing to exclude.
            if (SizeMeasurer::measure(tree.root).allocatedBytes != tree.total() + allocated(big))
                return "an unlimited walk left out the bind mount";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

} // namespace
} // namespace sorvaline
