#include "files/AtomicFileWrite.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// A save removes the temporaries that killed saves of the same file left, and only those: one a live
// writer still holds, another file's, and anything that is not a plain file of that form stay.
TEST(AtomicFileWrite, RemovesOnlyTheStaleTemporariesOfItsOwnFile)
{
    test::TempDir tmp;
    const auto folder = tmp.makeDir("support");
    const auto outside = tmp.writeFile("outside", "kept");
    int liveWriter = -1;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> place;
        bool kept;
    } cases[] = {
        {".ledger.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream(p) << "half"; }, false},
        {".ledger.json.tmp-ffffffff00000000", [](const fs::path& p) { std::ofstream{p}; }, false},
        {".ledger.json.tmp-fedcba9876543210",
         [&](const fs::path& p) {
             std::ofstream(p) << "being written";
             liveWriter = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_GE(liveWriter, 0);
             ASSERT_EQ(::flock(liveWriter, LOCK_EX | LOCK_NB), 0);
         },
         true},
        {".other.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-0123456789abcdef0", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-0123456789ABCDEF", [](const fs::path& p) { std::ofstream{p}; }, true},
        {"ledger.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-aaaaaaaaaaaaaaaa", [](const fs::path& p) { fs::create_directory(p); }, true},
        {".ledger.json.tmp-bbbbbbbbbbbbbbbb", [&](const fs::path& p) { fs::create_symlink(outside, p); }, true},
        {".ledger.json.tmp-cccccccccccccccc", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
    };
    std::set<std::string> expected{"ledger.json"};
    for (const auto& c : cases) {
        c.place(folder / c.name);
        if (c.kept)
            expected.insert(c.name);
    }

    ASSERT_TRUE(writeFileAtomically("new", folder / "ledger.json"));
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "new");
    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_EQ(test::fileContents(outside), "kept");
    EXPECT_EQ(test::fileContents(folder / ".ledger.json.tmp-fedcba9876543210"), "being written");

    // Once its writer is gone, the next save takes that one too.
    ::close(liveWriter);
    expected.erase(".ledger.json.tmp-fedcba9876543210");
    ASSERT_TRUE(writeFileAtomically("newer", folder / "ledger.json"));
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "newer");
    EXPECT_EQ(namesIn(folder), expected);
}

// Some network and FUSE mounts refuse locks outright: the save still works and leaves no temporary,
// and the sweep, which cannot tell a dead writer's temporary from a live one there, removes none.
TEST(AtomicFileWrite, SavesWhereLocksAreRefusedAndLeavesNoTemporary)
{
    const struct {
        const char* name;
        int error;
    } refusals[] = {{"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOSYS", ENOSYS}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        test::TempDir tmp;
        const auto folder = tmp.makeDir("support");
        tmp.writeFile("support/ledger.json", "old");
        const std::string unprovable = ".ledger.json.tmp-0123456789abcdef";
        tmp.writeFile(fs::path("support") / unprovable, "half");
        const auto held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        AtomicWriteFaults faults;
        int attempts = 0;
        faults.lockTemporary = [&](int) {
            ++attempts;
            return refusal.error;
        };

        const auto saved = writeFileAtomicallyAt(held, "ledger.json", "new", faults);
        ::close(held);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().describe());
        EXPECT_GT(attempts, 0) << "the lock was never asked for";
        EXPECT_EQ(test::fileContents(folder / "ledger.json"), "new");
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"ledger.json", unprovable}));
    }
}

// Where flock is emulated by record locks (a home over NFS), locks never conflict inside one process:
// a save's sweep must still keep the temporary another save of this process is writing.
TEST(AtomicFileWrite, ASweepKeepsTheTemporaryOfALiveSaveInTheSameProcess)
{
    test::TempDir tmp;
    const auto folder = tmp.makeDir("support");
    const auto openFolder = [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    AtomicWriteFaults locksNeverConflict;
    locksNeverConflict.lockTemporary = [](int) { return 0; };
    AtomicWriteFaults outer = locksNeverConflict;
    std::expected<void, SystemCallError> inner;
    outer.temporaryMade = [&] {
        const int other = openFolder();
        inner = writeFileAtomicallyAt(other, "ledger.json", "inner", locksNeverConflict);
        ::close(other);
    };

    const int held = openFolder();
    ASSERT_GE(held, 0);
    const auto saved = writeFileAtomicallyAt(held, "ledger.json", "outer", outer);
    ::close(held);
    ASSERT_TRUE(inner) << inner.error().describe();
    ASSERT_TRUE(saved) << saved.error().describe();
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "outer");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"ledger.json"}));
}

// Where flock is emulated by record locks (NFS), closing any descriptor of a file drops every lock the
// process holds on it: were a sweep to open the temporary another save of this process is writing, a
// sweep in another process would find it unlocked and take it away mid-save. The sweep opens the stale
// one and never the live one.
TEST(AtomicFileWrite, ASweepNeverOpensTheTemporaryOfALiveSaveInTheSameProcess)
{
#if defined(__linux__)
    test::TempDir tmp;
    const auto folder = tmp.makeDir("support");
    // Left by a killed save once the outer save has swept, so that only the inner one meets it.
    const std::string stale = ".ledger.json.tmp-0123456789abcdef";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    // The names opened in the folder since the last call; the kernel queues each event as the open happens.
    const auto opened = [&] {
        std::multiset<std::string> names;
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0)
                return names;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if (event->len > 0)
                    names.insert(event->name);
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    };
    AtomicWriteFaults locksNeverConflict;
    locksNeverConflict.lockTemporary = [](int) { return 0; };
    AtomicWriteFaults outer = locksNeverConflict;
    std::string live;
    std::multiset<std::string> openedBySweep;
    std::expected<void, SystemCallError> inner;
    outer.temporaryMade = [&] {
        for (const auto& name : namesIn(folder))
            if (name.starts_with(".ledger.json.tmp-"))
                live = name;
        tmp.writeFile(fs::path("support") / stale, "left by a killed save");
        (void)opened();
        const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        inner = writeFileAtomicallyAt(other, "ledger.json", "inner", locksNeverConflict);
        ::close(other);
        openedBySweep = opened();
    };

    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto saved = writeFileAtomicallyAt(held, "ledger.json", "outer", outer);
    ::close(held);
    ::close(watch);
    ASSERT_TRUE(inner) << inner.error().describe();
    ASSERT_TRUE(saved) << saved.error().describe();
    ASSERT_FALSE(live.empty()) << "the outer save made no temporary";
    EXPECT_TRUE(openedBySweep.contains(stale)) << "the inner save did not sweep";
    EXPECT_FALSE(openedBySweep.contains(live)) << "the sweep opened the live temporary " << live;
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "outer");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"ledger.json"}));
#else
    GTEST_SKIP() << "only inotify tells which files a sweep opens";
#endif
}

// A sweep's open and lock are round trips to the file's server (NFS): a save elsewhere in this process
// goes on while one sweep waits for a slow server.
TEST(AtomicFileWrite, ASaveNeverWaitsForAnotherSavesSweepAtItsServer)
{
    test::TempDir tmp;
    const auto slow = tmp.makeDir("slow");
    const auto quick = tmp.makeDir("quick");
    tmp.writeFile("slow/.ledger.json.tmp-0123456789abcdef", "left by a killed save");
    std::promise<void> sweepWaits;
    std::promise<void> quickSaved;
    std::shared_future<void> quickSavedSeen = quickSaved.get_future().share();
    bool quickSavedMeanwhile = false;
    AtomicWriteFaults atASlowServer;
    // The first lock asked for is the sweep's; the server answers it once the other save is done, or
    // after a minute, when that save has plainly been waiting for this one.
    atASlowServer.lockTemporary = [&, first = true](int) mutable {
        if (std::exchange(first, false)) {
            sweepWaits.set_value();
            quickSavedMeanwhile = quickSavedSeen.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        }
        return 0;
    };
    std::expected<void, SystemCallError> slowSave;
    std::thread sweeping([&] {
        const int held = ::open(slow.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        slowSave = writeFileAtomicallyAt(held, "ledger.json", "slow", atASlowServer);
        ::close(held);
    });
    sweepWaits.get_future().wait();
    const auto quickSave = writeFileAtomically("quick", quick / "settings.json");
    quickSaved.set_value();
    sweeping.join();

    ASSERT_TRUE(quickSave) << quickSave.error().describe();
    ASSERT_TRUE(slowSave) << slowSave.error().describe();
    EXPECT_TRUE(quickSavedMeanwhile) << "the save waited for the other save's sweep";
    EXPECT_EQ(namesIn(slow), (std::set<std::string>{"ledger.json"}));
    EXPECT_EQ(test::fileContents(quick / "settings.json"), "quick");
}

// A folder held open for several saves: each save's sweep still sees every name in it.
TEST(AtomicFileWrite, EverySaveThroughOneHeldFolderSweeps)
{
    test::TempDir tmp;
    const auto folder = tmp.makeDir("support");
    const auto held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(writeFileAtomicallyAt(held, "ledger.json", "first"));
    tmp.writeFile("support/.ledger.json.tmp-0123456789abcdef", "left by a killed save");

    const auto saved = writeFileAtomicallyAt(held, "ledger.json", "second");
    ::close(held);
    ASSERT_TRUE(saved);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"ledger.json"}));
}
