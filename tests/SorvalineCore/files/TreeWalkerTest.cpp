/*
 * Tests the walk over a folder tree and the thread pool it can run on, using real scratch trees
 * and injected errors. A walk tells a visitor of entries seen, folders opened and left, and
 * failures; Recorder keeps these reports so that a test can compare them with an expected map or
 * with another walk's. On a pool, visitors are forked for other threads and joined back into the
 * caller's, so a Recorder has to be told that it may fork. Swapper and Remover change the tree
 * from inside these calls, and the pool's own tests check its growth, its bounds and how
 * exceptions come back.
 */
#include "files/DirectoryStream.h"
#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "files/WalkPool.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace sorvaline {
namespace {

// The count is only good for comparing: it includes "." and ".." and the descriptor opened for the
// listing itself, the same extra in each call. If /proc/self/fd cannot be opened it is 0.
std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// Records everything a walk reports; forks into copies of itself for walks on several threads.
class Recorder : public WalkVisitor {
public:
    explicit Recorder(bool forks = false) : forks_(forks) {}

    // The entry is recorded before anything else, so a skipped or throwing name is still in seen.
    // The counter comes last, so skipped entries do not count towards stopAfter.
    WalkAction visit(const WalkEntry& entry) override
    {
        seen[std::string(entry.path)] = entry.depth;
        if (entry.onOtherMount)
            otherMounts.insert(std::string(entry.path));
        peakDescriptors = std::max(peakDescriptors, openDescriptorCount());
        if (throwAt == entry.name)
            throw std::runtime_error("visitor failed");
        if (skip.contains(std::string(entry.name)))
            return WalkAction::skip;
        // With stopAfter at 0 no stop is requested, as visits is already 1 at the first
        // comparison. The entry that triggers the stop still returns enter, leaving it to the walk
        // to notice the request.
        if (++visits == stopAfter)
            stopSource.request_stop();
        return WalkAction::enter;
    }
    // A folder named in unlisted is still recorded as opened; skip from here drops its contents,
    // whereas skip from visit keeps the folder from being entered at all. With a negative fd no
    // lookup is made and marked is false.
    WalkAction opened(const WalkFolder& folder) override
    {
        // What the descriptor shows is the folder's own: a "marker" in it is found through it.
        const bool marked = folder.fd >= 0 && statusAt(folder.fd, "marker", FollowLinks::no).has_value();
        this->opened_[std::string(folder.path)] = {folder.depth, marked};
        return unlisted.contains(std::string(folder.name)) ? WalkAction::skip : WalkAction::enter;
    }
    void leave(const WalkFolder& folder) override { left.push_back(std::string(folder.path)); }
    void fail(std::string_view path, const SystemCallError& error) override
    {
        failures[std::string(path)] = error.error;
    }
    // The copy gets the settings that act on single names and starts with empty results. stopAfter
    // and stopSource are not passed on, so a stop by count works only in the recorder that was set
    // up for it.
    std::unique_ptr<WalkVisitor> fork() const override
    {
        if (!forks_)
            return nullptr;
        auto copy = std::make_unique<Recorder>(true);
        copy->throwAt = throwAt;
        copy->skip = skip;
        copy->unlisted = unlisted;
        return copy;
    }
    // The cast relies on each fork being a Recorder, which also holds for Swapper. Merging keeps
    // the value already present when both sides have a path. left, otherMounts, visits and
    // peakDescriptors are not merged: on a pool they hold just what this recorder was told itself.
    void join(WalkVisitor& other) override
    {
        auto& o = static_cast<Recorder&>(other);
        seen.merge(o.seen);
        failures.merge(o.failures);
        opened_.merge(o.opened_);
        ++joined;
    }

    std::map<std::string, std::size_t> seen;
    std::map<std::string, int> failures;
    std::set<std::string> otherMounts;
    std::set<std::string> skip;
    std::set<std::string> unlisted; // opened, then not listed
    std::map<std::string, std::pair<std::size_t, bool>> opened_; // depth, and whether "marker" is in it
    std::vector<std::string> left;
    std::string throwAt;
    std::size_t peakDescriptors = 0;
    std::size_t visits = 0;
    std::size_t stopAfter = 0;
    std::stop_source stopSource;
    int joined = 0;

private:
    bool forks_;
};

// The path must lie under the scratch folder, since only the length of that folder's path is cut
// off; the root itself becomes the empty string.
std::string relative(const test::TempDir& dir, const std::string& path)
{
    return path.substr(dir.path().native().size());
}

// The root is opened and left but not visited, so the expected map starts at depth 1. The link to
// "a" shows up as one entry with nothing below it.
TEST(TreeWalkerTest, VisitsEveryEntryOnceWithPathAndDepthNeverFollowingLinks)
{
    test::TempDir dir;
    dir.writeFile("a/b/file");
    dir.writeFile("top");
    dir.makeDir("empty");
    ::symlink((dir / "a").c_str(), (dir / "linkToA").c_str());

    Recorder recorder;
    ASSERT_EQ(walkTree(dir.path(), FollowLinks::no, recorder, {}), WalkEnd::complete);
    std::map<std::string, std::size_t> seen;
    for (const auto& [path, depth] : recorder.seen)
        seen[relative(dir, path)] = depth;
    EXPECT_EQ(seen, (std::map<std::string, std::size_t>{
                        {"/a", 1}, {"/a/b", 2}, {"/a/b/file", 3}, {"/top", 1}, {"/empty", 1}, {"/linkToA", 1}}));
    EXPECT_TRUE(recorder.failures.empty());
    // Folders are left after their contents, the root last.
    ASSERT_FALSE(recorder.left.empty());
    EXPECT_EQ(recorder.left.back(), dir.path().native());
    const auto ab = std::find(recorder.left.begin(), recorder.left.end(), (dir / "a/b").native());
    const auto a = std::find(recorder.left.begin(), recorder.left.end(), (dir / "a").native());
    EXPECT_LT(ab, a);
}

TEST(TreeWalkerTest, SkippedFoldersAreNotEntered)
{
    test::TempDir dir;
    dir.writeFile("keep/x");
    dir.writeFile("drop/y");
    Recorder recorder;
    recorder.skip = {"drop"};
    walkTree(dir.path(), FollowLinks::no, recorder, {});
    EXPECT_TRUE(recorder.seen.contains((dir / "keep/x").native()));
    EXPECT_TRUE(recorder.seen.contains((dir / "drop").native()));
    EXPECT_FALSE(recorder.seen.contains((dir / "drop/y").native()));
}

// Every folder entered, the root too, is told to the visitor once it is open, with the descriptor it is
// listed by; one the visitor does not want listed is walked as empty. Alike on one thread and on several.
TEST(TreeWalkerTest, EachOpenedFolderIsToldWithItsOwnDescriptorAndOneLeftUnlistedIsEmpty)
{
    test::TempDir dir;
    // Every fourth of the 24 folders holds a marker and the others a file "f", so a descriptor
    // that belonged to a neighbour would give the wrong answer for some of them.
    for (int i = 0; i < 24; ++i)
        dir.writeFile("wide/d" + std::to_string(i) + (i % 4 == 0 ? "/marker" : "/f"));
    dir.writeFile("a/marker");
    dir.writeFile("a/b/f");
    dir.writeFile("quiet/marker");
    dir.writeFile("quiet/inside/f");

    WalkPool pool(WalkPool::Limits{4, 4});
    // The null pool gives the walk on the calling thread; the second pass hands the same walk a
    // pool and a recorder that may fork.
    for (WalkPool* threads : {static_cast<WalkPool*>(nullptr), &pool}) {
        WalkOptions options;
        options.pool = threads;
        Recorder recorder(threads != nullptr);
        recorder.unlisted = {"quiet"};
        ASSERT_EQ(walkTree(dir.path(), FollowLinks::no, recorder, options), WalkEnd::complete);

        std::map<std::string, std::pair<std::size_t, bool>> opened;
        for (const auto& [path, seen] : recorder.opened_)
            opened[relative(dir, path)] = seen;
        // The 29 are the root, "wide" and its 24 folders, "a", "a/b" and "quiet". "quiet/inside"
        // is not among them, since its parent was not listed.
        EXPECT_EQ(opened.size(), 29u);
        EXPECT_EQ(opened[""], (std::pair<std::size_t, bool>{0, false}));
        EXPECT_EQ(opened["/a"], (std::pair<std::size_t, bool>{1, true}));
        EXPECT_EQ(opened["/a/b"], (std::pair<std::size_t, bool>{2, false}));
        EXPECT_EQ(opened["/quiet"], (std::pair<std::size_t, bool>{1, true}));
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(opened["/wide/d" + std::to_string(i)], (std::pair<std::size_t, bool>{2, i % 4 == 0})) << i;
        // Opened but not listed: nothing inside it is seen or entered.
        EXPECT_TRUE(recorder.seen.contains((dir / "quiet").native()));
        EXPECT_FALSE(recorder.seen.contains((dir / "quiet/marker").native()));
        EXPECT_FALSE(recorder.seen.contains((dir / "quiet/inside").native()));
        EXPECT_FALSE(recorder.opened_.contains((dir / "quiet/inside").native()));
        EXPECT_TRUE(recorder.seen.contains((dir / "wide/d3/f").native()));
    }
}

TEST(TreeWalkerTest, ReportsFoldersThatCannotBeOpenedAndGoesOn)
{
    test::TempDir dir;
    dir.writeFile("refused/inner");
    dir.writeFile("fine/inner");
    WalkOptions options;
    // A non-zero value from a fault hook is taken as the error of that step, and 0 lets the step
    // go on. This brings up the errors even when the tests run as root, whom folder permissions
    // would not stop.
    options.faults.openFolder = [&](const std::filesystem::path& path) {
        return path.filename() == "refused" ? EACCES : 0;
    };
    options.faults.statEntry = [&](const std::filesystem::path& path, struct stat&) {
        return path.filename() == "inner" && path.parent_path().filename() == "fine" ? EIO : 0;
    };
    Recorder recorder;
    walkTree(dir.path(), FollowLinks::no, recorder, options);
    EXPECT_EQ(recorder.failures, (std::map<std::string, int>{{(dir / "refused").native(), EACCES},
                                                            {(dir / "fine/inner").native(), EIO}}));

    Recorder rootRefused;
    // The statEntry hook stays set but has nothing to act on: with the root refused no entry is
    // listed, so one failure is all that is reported.
    options.faults.openFolder = [](const std::filesystem::path&) { return EPERM; };
    walkTree(dir.path(), FollowLinks::no, rootRefused, options);
    EXPECT_EQ(rootRefused.failures.size(), 1u);
    EXPECT_TRUE(rootRefused.seen.empty());
}

// A chain of folders deeper than the descriptors it may keep open.
std::filesystem::path makeChain(const test::TempDir& dir, int depth)
{
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each level is made relative to the descriptor of the one above, so no more than the current
    // and the next folder are open at once. Every level gets a folder "d" and a file "f": a depth
    // of 300 gives 600 entries.
    for (int i = 0; i < depth; ++i) {
        ::mkdirat(fd, "d", 0755);
        ::close(::openat(fd, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    return dir.path();
}

TEST(TreeWalkerTest, KeepsOpenDescriptorsBoundedOnDeepTrees)
{
    test::TempDir dir;
    makeChain(dir, 300);
    WalkOptions options;
    options.maxOpenFolders = 8;
    const std::size_t before = openDescriptorCount();
    Recorder recorder;
    ASSERT_EQ(walkTree(dir.path(), FollowLinks::no, recorder, options), WalkEnd::complete);
    EXPECT_EQ(recorder.seen.size(), 600u);
    EXPECT_TRUE(recorder.failures.empty());
    // With one descriptor kept for each level the walk would hold about 300 at the bottom. The cap
    // is 8, and the 12 allowed here leave a margin of four above it.
    EXPECT_LE(recorder.peakDescriptors, before + 12);
}

// What tree removal needs: deleting, from the leave call, a tree deeper than the descriptors allowed.
class Remover : public WalkVisitor {
public:
    // Files go at once, through the descriptor of the folder that holds them. The result is not
    // counted here: a file that stayed would make the removal of its folder fail in leave. The
    // string is built because unlinkat needs a terminated name and the entry's is a view.
    WalkAction visit(const WalkEntry& entry) override
    {
        if (!entry.status.isDirectory())
            ::unlinkat(entry.folder, std::string(entry.name).c_str(), 0);
        return WalkAction::enter;
    }
    // Subfolders are left before the folder that holds them, so by now they are removed and this
    // one is empty. The parent's descriptor has to be valid here even when the cap did not allow
    // keeping it open on the way down. A folder without a parent descriptor is kept: the test
    // expects the root to be still there, empty.
    void leave(const WalkFolder& folder) override
    {
        if (folder.parent >= 0 && ::unlinkat(folder.parent, std::string(folder.name).c_str(), AT_REMOVEDIR) != 0)
            ++failures;
    }
    void fail(std::string_view, const SystemCallError&) override { ++failures; }
    int failures = 0;
};

TEST(TreeWalkerTest, LeavingFoldersAllowsRemovingTreesDeeperThanTheOpenCap)
{
    test::TempDir dir;
    dir.makeDir("victim");
    test::TempDir chain;
    makeChain(chain, 200);
    // makeChain builds at the top of a scratch folder, so the chain gets one of its own and its
    // first folder is then moved below "victim". With 200 levels and a cap of 4, parents have to
    // be opened again on the way up.
    std::filesystem::rename(chain / "d", dir / "victim/d");
    WalkOptions options;
    options.maxOpenFolders = 4;
    Remover remover;
    ASSERT_EQ(walkTree(dir / "victim", FollowLinks::no, remover, options), WalkEnd::complete);
    EXPECT_EQ(remover.failures, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "victim"));
}

// A folder swapped for another between its listing and its opening is not the folder that was checked:
// it is reported as gone stale, nothing in it is visited, and it is never left (so never removed).
TEST(TreeWalkerTest, AFolderSwappedAfterItWasListedIsReportedAndNotRead)
{
    for (const bool threads : {false, true}) {
        test::TempDir dir;
        dir.writeFile("root/a/kept.txt", "x");
        dir.writeFile("root/b/also.txt", "x");
        // Swaps "a" for a new folder as soon as it is seen, before the walk goes in.
        class Swapper : public Recorder {
        public:
            Swapper(const test::TempDir& d, bool forks) : Recorder(forks), dir_(d), forks_(forks) {}
            WalkAction visit(const WalkEntry& entry) override
            {
                if (entry.name == "a" && entry.depth == 1) {
                    // The old folder is moved beside the walked root, not within it, so its
                    // kept.txt cannot turn up under another name.
                    std::filesystem::rename(dir_ / "root/a", dir_ / "moved-a");
                    dir_.writeFile("root/a/intruder.txt", "x");
                }
                return Recorder::visit(entry);
            }
            std::unique_ptr<WalkVisitor> fork() const override
            {
                // The flag is held here again because the base keeps its own private. The fork has
                // to be a Swapper too, since the visit of "a" may fall to another thread's
                // visitor.
                return forks_ ? std::make_unique<Swapper>(dir_, true) : nullptr;
            }

        private:
            const test::TempDir& dir_;
            bool forks_;
        };
        Swapper swapper(dir, threads);
        WalkPool pool;
        WalkOptions options;
        if (threads)
            options.pool = &pool;
        // A stale folder does not change how the walk ends: complete says that no stop cut it
        // short, and what went wrong is found in failures.
        ASSERT_EQ(walkTree(dir / "root", FollowLinks::no, swapper, options), WalkEnd::complete);
        const std::string a = (dir / "root/a").native();
        EXPECT_EQ(swapper.failures, (std::map<std::string, int>{{a, ESTALE}})) << threads;
        EXPECT_FALSE(swapper.seen.contains(a + "/intruder.txt"));
        EXPECT_FALSE(swapper.seen.contains(a + "/kept.txt"));
        EXPECT_TRUE(swapper.seen.contains((dir / "root/b/also.txt").native()));
        EXPECT_EQ(std::count(swapper.left.begin(), swapper.left.end(), a), 0);
    }
}

TEST(TreeWalkerTest, EndsWhenAStopIsRequested)
{
    test::TempDir dir;
    for (int i = 0; i < 50; ++i)
        dir.writeFile("f" + std::to_string(i / 10) + "/" + std::to_string(i));
    Recorder recorder;
    recorder.stopAfter = 5;
    WalkOptions options;
    options.stop = recorder.stopSource.get_token();
    EXPECT_EQ(walkTree(dir.path(), FollowLinks::no, recorder, options), WalkEnd::stopped);
    // The 50 files lie in five folders, 55 entries in all; visits standing at exactly 5 shows that
    // no further entry is visited once the stop is requested.
    EXPECT_EQ(recorder.visits, 5u);

    Recorder already;
    std::stop_source stopped;
    stopped.request_stop();
    options.stop = stopped.get_token();
    EXPECT_EQ(walkTree(dir.path(), FollowLinks::no, already, options), WalkEnd::stopped);
    EXPECT_TRUE(already.seen.empty());
}

TEST(TreeWalkerTest, FoldersOnlyReportsFoldersAndReadsTheStatusOfThoseEnteredAlone)
{
    test::TempDir dir;
    dir.writeFile("a/b/file");
    dir.writeFile("a/skipped/inner/file");
    dir.writeFile("top");
    dir.makeDir("empty");
    ::symlink((dir / "a").c_str(), (dir / "linkToA").c_str());
    ::mkfifo((dir / "a/pipe").c_str(), 0600);
    WalkPool pool(WalkPool::Limits{3, 3});
    for (WalkPool* threads : {static_cast<WalkPool*>(nullptr), &pool}) {
        SCOPED_TRACE(threads ? "on a pool" : "alone");
        // The hook runs on whichever thread reads a status, so the set it fills is guarded.
        std::mutex mutex;
        std::set<std::string> statusRead;
        WalkOptions options;
        options.foldersOnly = true;
        options.pool = threads;
        options.faults.statEntry = [&](const std::filesystem::path& path, struct stat&) {
            std::lock_guard lock(mutex);
            statusRead.insert(relative(dir, path.native()));
            return 0;
        };
        Recorder recorder(threads != nullptr);
        recorder.skip = {"skipped"};
        ASSERT_EQ(walkTree(dir.path(), FollowLinks::no, recorder, options), WalkEnd::complete);
        std::map<std::string, std::size_t> seen;
        for (const auto& [path, depth] : recorder.seen)
            seen[relative(dir, path)] = depth;
        EXPECT_EQ(seen, (std::map<std::string, std::size_t>{{"/a", 1}, {"/a/b", 2}, {"/a/skipped", 2}, {"/empty", 1}}));
        // "a/skipped" is reported, yet its status is not read: the visitor's answer comes first. A
        // visitor in this mode therefore cannot lean on entry.status to decide.
        EXPECT_EQ(statusRead, (std::set<std::string>{"/a", "/a/b", "/empty"}));
        EXPECT_TRUE(recorder.failures.empty());
    }
}

// A caller that read the root's status already is told whether the folder walked is still that one.
TEST(TreeWalkerTest, ARootReadBeforeIsWalkedOnlyWhileItIsStillTheFolderRead)
{
    test::TempDir dir;
    dir.writeFile("root/kept");
    const auto before = statusAt(AT_FDCWD, (dir / "root").c_str(), FollowLinks::no);
    ASSERT_TRUE(before);

    Recorder same;
    EXPECT_EQ(walkTree(dir / "root", FollowLinks::no, *before, same, WalkOptions()), WalkEnd::complete);
    EXPECT_EQ(same.seen.size(), 1u);
    EXPECT_TRUE(same.failures.empty());

    // Swapped for another folder since: reported, and nothing of the other folder is read.
    ASSERT_EQ(::rename((dir / "root").c_str(), (dir / "old").c_str()), 0);
    // The new folder has the same path as the old one, so only its identity tells the two apart.
    dir.writeFile("root/planted");
    Recorder swapped;
    EXPECT_EQ(walkTree(dir / "root", FollowLinks::no, *before, swapped, WalkOptions()), WalkEnd::complete);
    EXPECT_TRUE(swapped.seen.empty());
    EXPECT_EQ(swapped.failures, (std::map<std::string, int>{{(dir / "root").native(), ESTALE}}));
}

// A status read before stands for an entry only while the listing shows that same entry: its inode and
// type, on its folder's device; otherwise the entry's own status is read.
TEST(TreeWalkerTest, AStatusReadBeforeIsTakenOnlyForTheEntryItWasReadFrom)
{
    test::TempDir dir;
    dir.writeFile("root/file", "x");
    dir.writeFile("root/sub/inner", "y");
    constexpr off_t marked = 7777777; // no entry here is that large
    struct Case {
        const char* what;
        std::function<void(struct stat&)> change;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"the same entry", [](struct stat&) {}, true},
        {"another inode", [](struct stat& st) { ++st.st_ino; }, false},
        {"another device", [](struct stat& st) { ++st.st_dev; }, false},
        {"another type", [](struct stat& st) { st.st_mode = (st.st_mode & ~S_IFMT) | (S_ISDIR(st.st_mode) ? S_IFREG : S_IFDIR); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, FileStatus> given;
        for (const char* name : {"file", "sub"}) {
            auto status = statusAt(AT_FDCWD, (dir / "root" / name).c_str(), FollowLinks::no);
            ASSERT_TRUE(status);
            // The size plays no part in matching an entry, so it can carry a mark: a visitor that
            // sees 7777777 was handed the status from before, and one that sees another size got a
            // status read afresh.
            status->stat.st_size = marked;
            c.change(status->stat);
            given[(dir / "root" / name).native()] = *status;
        }
        class Sizes : public WalkVisitor {
        public:
            WalkAction visit(const WalkEntry& entry) override
            {
                sizes[std::string(entry.path)] = entry.status.stat.st_size;
                return WalkAction::enter;
            }
            void fail(std::string_view, const SystemCallError&) override { ++failures; }
            std::map<std::string, off_t> sizes;
            int failures = 0;
        } sizes;
        WalkOptions options;
        // The hook returns a pointer into given, so that map has to outlive the walk and stay
        // unchanged while it runs. Null means that nothing is known of the path.
        options.knownStatuses = [&](std::string_view path) -> const FileStatus* {
            const auto found = given.find(std::string(path));
            return found == given.end() ? nullptr : &found->second;
        };
        ASSERT_EQ(walkTree(dir / "root", FollowLinks::no, sizes, options), WalkEnd::complete);
        EXPECT_EQ(sizes.failures, 0);
        for (const char* name : {"file", "sub"})
            EXPECT_EQ(sizes.sizes[(dir / "root" / name).native()] == marked, c.taken) << name;
        // A folder entered on a status read before is still walked.
        EXPECT_EQ(sizes.sizes[(dir / "root/sub/inner").native()], 1);
    }
}

TEST(TreeWalkerTest, ParallelWalkFindsWhatTheSequentialOneFinds)
{
    test::TempDir dir;
    // The 40 subfolders are spread over four top folders, and each has a "deep" with ten files: 4
    // + 40 + 40 + 400 entries, and "refused" makes 485.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 10; ++j)
            dir.writeFile("top" + std::to_string(i % 4) + "/sub" + std::to_string(i) + "/deep/f" + std::to_string(j));
    dir.writeFile("top0/refused/x");
    WalkOptions options;
    options.faults.openFolder = [](const std::filesystem::path& path) {
        return path.filename() == "refused" ? EACCES : 0;
    };
    Recorder sequential;
    walkTree(dir.path(), FollowLinks::no, sequential, options);

    WalkPool pool(WalkPool::Limits{4, 4});
    options.pool = &pool;
    Recorder parallel(true);
    walkTree(dir.path(), FollowLinks::no, parallel, options);
    EXPECT_EQ(parallel.seen.size(), sequential.seen.size());
    // A path the parallel walk missed counts as depth 0, which no entry has, since those directly
    // in the root start at 1. With equal sizes as well, the two maps are the same.
    for (const auto& [path, depth] : sequential.seen)
        EXPECT_EQ(parallel.seen.contains(path) ? parallel.seen.at(path) : 0u, depth) << path;
    EXPECT_EQ(parallel.failures, sequential.failures);
    EXPECT_EQ(parallel.failures.size(), 1u);
    // At least one fork was joined; without this, two walks on a single thread could pass as a
    // comparison.
    EXPECT_GT(parallel.joined, 0);
}

// Idle threads are handed shares of a wide folder's subfolders and subfolders waiting higher up, also
// while a long listing is read; what the walk finds and fails stays what it finds alone.
TEST(TreeWalkerTest, HandingOverSharesOfWideFoldersFindsWhatTheSequentialWalkFinds)
{
    test::TempDir dir;
    for (int i = 0; i < 12; ++i)
        dir.writeFile("deep/a" + std::to_string(i) + "/b/c/f");
    for (int i = 0; i < 150; ++i)
        dir.writeFile("wide/" + (i % 3 == 0 ? "d" + std::to_string(i) + (i % 30 == 0 ? "/refused/x" : "/f") : "f" + std::to_string(i)));
    WalkOptions options;
    options.faults.openFolder = [](const std::filesystem::path& path) {
        return path.filename() == "refused" ? EACCES : 0;
    };
    Recorder sequential;
    walkTree(dir.path(), FollowLinks::no, sequential, options);
    // Of the 150 names every third is a folder, 50 in all, and those numbered 0, 30, 60, 90 and
    // 120 hold a "refused": 5 failures.
    EXPECT_EQ(sequential.failures.size(), 5u);

    WalkPool pool(WalkPool::Limits{4, 4});
    options.pool = &pool;
    // Which thread gets which share varies from run to run, so the comparison is repeated on the
    // same pool.
    for (int round = 0; round < 5; ++round) {
        Recorder parallel(true);
        walkTree(dir.path(), FollowLinks::no, parallel, options);
        EXPECT_EQ(parallel.seen, sequential.seen);
        EXPECT_EQ(parallel.failures, sequential.failures);
        EXPECT_GT(parallel.joined, 0);
    }
}

// The same walk over reads by path finds, fails and leaves exactly what the walk over descriptors does,
// in the same order, the last found subfolder first when asked.
TEST(TreeWalkerTest, AWalkThroughAReaderMatchesTheWalkOnDisk)
{
    test::TempDir dir;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            dir.writeFile("top" + std::to_string(i) + "/sub" + std::to_string(j) + "/f");
    dir.writeFile("top0/refused/x");
    dir.writeFile("top1/unstatable");
    ::symlink((dir / "top2").c_str(), (dir / "link").c_str());
    // The reader answers by path, with a status or a list of names. The options take only a
    // pointer to it, so it has to outlive the walks. The fault hooks act on this walk too, as the
    // equal failures below require.
    const WalkReader reader{[](const std::filesystem::path& path) { return statusAt(AT_FDCWD, path.c_str()); },
                            [](const std::filesystem::path& path) { return listNames(path, FollowLinks::no); }};
    for (const bool lastFirst : {false, true}) {
        WalkOptions options;
        options.lastFoundFirst = lastFirst;
        options.faults.openFolder = [](const std::filesystem::path& path) {
            return path.filename() == "refused" ? EACCES : 0;
        };
        options.faults.statEntry = [](const std::filesystem::path& path, struct stat&) {
            return path.filename() == "unstatable" ? EIO : 0;
        };
        Recorder onDisk;
        walkTree(dir.path(), FollowLinks::no, onDisk, options);
        options.reader = &reader;
        Recorder throughReader;
        walkTree(dir.path(), FollowLinks::no, throughReader, options);

        EXPECT_EQ(throughReader.seen, onDisk.seen);
        EXPECT_EQ(throughReader.failures, onDisk.failures);
        EXPECT_EQ(throughReader.left, onDisk.left);
        EXPECT_EQ(onDisk.failures.size(), 2u);
        // "refused" is visited before its opening fails, so it is in both seen and failures;
        // "unstatable" fails when its status is read and is in failures alone.
        EXPECT_EQ(onDisk.seen.size(), 4u + 12u + 12u + 1u + 1u); // and "refused", "link"
        // Siblings are left in the order they were walked.
        const auto first = std::find(onDisk.left.begin(), onDisk.left.end(), (dir / "top0").native());
        const auto last = std::find(onDisk.left.begin(), onDisk.left.end(), (dir / "top3").native());
        const std::vector<std::string> names = *listNames(dir.path(), FollowLinks::no);
        const bool top0ListedFirst = std::find(names.begin(), names.end(), "top0") < std::find(names.begin(), names.end(), "top3");
        // The listing order is the file system's own, so the expected order is worked out from it.
        // If top0 is listed before top3, it is left first in the plain walk and after top3 with
        // lastFoundFirst; the != turns the expectation round.
        EXPECT_EQ(first < last, top0ListedFirst != lastFirst);
    }
}

TEST(TreeWalkerTest, ThePoolStaysWithinItsBounds)
{
    test::TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.writeFile("a" + std::to_string(i % 20) + "/b" + std::to_string(i) + "/f");
    WalkPool pool(WalkPool::Limits{2, 3});
    WalkOptions options;
    options.pool = &pool;
    for (int round = 0; round < 5; ++round) {
        Recorder recorder(true);
        walkTree(dir.path(), FollowLinks::no, recorder, options);
        // 20 "a" folders, 200 "b" folders and 200 files make 420 entries.
        EXPECT_EQ(recorder.seen.size(), 420u);
    }
    EXPECT_GE(pool.threadCount(), 2u);
    EXPECT_LE(pool.threadCount(), 3u);
}

TEST(WalkPoolTest, DoublesOnlyWhileItsThreadsWaitOnTheDisk)
{
    struct Case {
        const char* what;
        WalkPool::ReadingWindow window;
        std::size_t add;
    };
    // When a quarter of the folders meant waiting, 100 of 400, 8 threads get 8 more; a fifth, 1000
    // of 5000, adds none. Doubling 48 would give 96, so the bound of 64 leaves 16 to add. With
    // nothing read there is no share to go by, and the count stays.
    const Case cases[] = {
        {"busy on the processors", {8, 5000, 40}, 0},
        {"waiting now and then", {8, 5000, 1000}, 0},
        {"waiting on the disk", {8, 400, 420}, 8},
        {"waiting for a quarter of the folders", {8, 400, 100}, 8},
        {"doubling stops at the bound", {48, 400, 420}, 16},
        {"at the bound", {64, 400, 420}, 0},
        {"nothing read", {8, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WalkPool::threadsToAdd(c.window, 64), c.add) << c.what;
}

// Threads that wait in every folder they open, as on a cold disk, are joined by more, beyond the cores.
TEST(WalkPoolTest, ThreadsThatWaitOnEveryFolderAreJoinedByMore)
{
    test::TempDir dir;
    for (int i = 0; i < 300; ++i)
        dir.makeDir("a" + std::to_string(i % 20) + "/b" + std::to_string(i));
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The bound lies above the number of cores so that the pool can outgrow them: with 8 cores it
    // is 18, and doubling from 2 gives 4, 8 and then 16.
    WalkPool pool(WalkPool::Limits{2, 2 * cores + 2});
    WalkOptions options;
    options.pool = &pool;
    // The hook sleeps instead of computing, so the thread gives up the processor at each folder,
    // as it would when waiting on a disk; returning 0 lets the opening go on.
    options.faults.openFolder = [](const std::filesystem::path&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    for (int round = 0; round < 100 && pool.threadCount() <= cores; ++round) {
        Recorder recorder(true);
        walkTree(dir.path(), FollowLinks::no, recorder, options);
        ASSERT_EQ(recorder.seen.size(), 320u);
    }
    EXPECT_GT(pool.threadCount(), cores);
}

TEST(WalkPoolTest, ForEachRunsEveryIndexOnceAndRethrowsAFailure)
{
    WalkPool pool(WalkPool::Limits{3, 3});
    std::vector<std::atomic<int>> runs(200);
    std::set<std::thread::id> threads;
    std::mutex mutex;
    std::condition_variable joined;
    pool.forEach(runs.size(), [&](std::size_t i) {
        ++runs[i];
        // The sleep lies outside the lock, so that pieces overlap and other threads have time to
        // take some.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The wait for index 0 gives this lock up while it lasts; otherwise no other thread could
        // add its id and end the wait.
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        joined.notify_all();
        // The caller's own piece waits for another thread to take one: on a busy machine the pool's
        // threads may start after the caller could have run every piece alone.
        if (i == 0)
            joined.wait_for(lock, std::chrono::minutes(1), [&] { return threads.size() > 1; });
    });
    for (const auto& count : runs)
        EXPECT_EQ(count.load(), 1);
    EXPECT_GT(threads.size(), 1u);
    pool.forEach(0, [](std::size_t) { FAIL() << "nothing to run"; });

    std::atomic<int> ran{0};
    EXPECT_THROW(pool.forEach(20,
                              [&](std::size_t i) {
                                  ++ran;
                                  if (i == 7)
                                      throw std::runtime_error("failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 20); // the others still ran to their end before it returned
}

TEST(TreeWalkerTest, AFailureOnAnotherThreadReachesTheCaller)
{
    test::TempDir dir;
    for (int i = 0; i < 20; ++i)
        dir.writeFile("a" + std::to_string(i) + "/b/c/boom");
    WalkPool pool(WalkPool::Limits{3, 3});
    WalkOptions options;
    options.pool = &pool;
    Recorder recorder(true);
    // Forks copy throwAt, so whichever thread reaches a "boom" throws. There are 20 such files in
    // separate folders, so more than one thread may fail, while the caller gets a single
    // exception.
    recorder.throwAt = "boom";
    EXPECT_THROW(walkTree(dir.path(), FollowLinks::no, recorder, options), std::runtime_error);
}

TEST(TreeWalkerTest, StaysOnTheRootsMountAndNeverLoopsThroughBindMounts)
{
    test::TempDir dir;
    dir.writeFile("tree/own/file");
    dir.writeFile("elsewhere/foreign");
    dir.makeDir("tree/bound");
    dir.makeDir("tree/own/loop");
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount((dir / "elsewhere").c_str(), (dir / "tree/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            // This bind shows "tree" again inside itself, so a walk that crossed mounts with no
            // further check would go through the same folders a second time.
            if (::mount((dir / "tree").c_str(), (dir / "tree/own/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            Recorder staying;
            walkTree(dir / "tree", FollowLinks::no, staying, {});
#ifndef SORVALINE_PORTABLE_FILES
            // Without mount ids a bind mount of the same file system looks like any folder.
            if (!staying.otherMounts.contains((dir / "tree/bound").native())
                || !staying.otherMounts.contains((dir / "tree/own/loop").native()))
                return "the mount points were not reported as such";
            if (staying.seen.contains((dir / "tree/bound/foreign").native()))
                return "the walk crossed into a bind mount";
#endif
            if (!staying.seen.contains((dir / "tree/own/file").native()))
                return "the walk missed its own file";

            Recorder crossing;
            WalkOptions options;
            options.crossMounts = true;
            walkTree(dir / "tree", FollowLinks::no, crossing, options);
            if (!crossing.seen.contains((dir / "tree/bound/foreign").native()))
                return "the walk did not cross when asked to";
            // Leave to cross mounts is not enough to enter the loop: by device and inode that
            // folder is the root, which is already on the path above it. "bound" leads to a
            // different folder and is entered.
            if (crossing.seen.contains((dir / "tree/own/loop/own").native()))
                return "the walk entered a folder that is its own parent";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

} // namespace
} // namespace sorvaline
