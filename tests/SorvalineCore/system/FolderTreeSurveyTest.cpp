/*
 * Exercises the tree survey, which gives a root's newest change and direct children, or says why
 * the tree does not qualify: unreadable, foreign device or live endpoint. The structural cases run
 * on a file system held in maps, whose callbacks answer for inspecting a path and listing a folder
 * and keep a record of the listings. The live cases use real links, mounts, pipes, sockets and
 * time stamps in scratch folders. The last test drives the walk itself through a visitor and
 * checks its order, its error reports and its stop.
 */
#include "system/TreeReader.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cstring>
#include <set>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC); }

// A file system held in maps: what each path inspects as and what each folder lists.
struct FakeTree {
    std::map<std::string, EntryStat> stats;
    std::map<std::string, std::vector<std::string>> listings;
    std::set<std::string> unlistable;
    // Written by the listing callback, which sees the tree as const, hence mutable. The path is
    // noted before the checks, so attempts that fail are recorded too.
    mutable std::vector<std::string> listed;
    // Counts up with each entry added, so no two entries share an inode and an identity comparison
    // cannot match by accident.
    std::uint64_t nextInode = 100;

    void folder(const std::string& path, qint64 time = 1000, std::int64_t device = 1)
    {
        stats[path] = EntryStat{{device, nextInode++}, true, at(time), false};
        // The lookup alone creates an empty listing. Without it an empty folder would fail to
        // list, and children added later would not be attached to it.
        listings[path];
        addToParent(path);
    }
    void file(const std::string& path, qint64 time = 1000, std::int64_t device = 1, bool endpoint = false)
    {
        stats[path] = EntryStat{{device, nextInode++}, false, at(time), endpoint};
        addToParent(path);
    }
    void addToParent(const std::string& path)
    {
        const fs::path p(path);
        const auto parent = p.parent_path().native();
        // A parent that has no listing yet is passed over silently, so folders must be added
        // before what they contain; otherwise the entry can be inspected but is not found by a
        // walk.
        if (listings.contains(parent))
            listings[parent].push_back(p.filename().native());
    }

    // The callbacks hold the address of this tree: it must outlive the reader, and later changes
    // to the maps show in the reader's answers.
    TreeReader reader() const
    {
        return TreeReader{
            [this](const fs::path& path) -> std::optional<EntryStat> {
                const auto it = stats.find(path.native());
                if (it == stats.end())
                    return std::nullopt;
                return it->second;
            },
            [this](const fs::path& path) -> std::optional<std::vector<std::string>> {
                listed.push_back(path.native());
                if (unlistable.contains(path.native()))
                    return std::nullopt;
                const auto it = listings.find(path.native());
                if (it == listings.end())
                    return std::nullopt;
                return it->second;
            }};
    }
};

// The folder holding the root is included because the survey inspects it too: without /t the
// result is unreadable, and a root whose device differs from that of /t is taken for a mount
// point.
FakeTree baseTree()
{
    FakeTree t;
    t.folder("/");
    t.folder("/t", 500);
    t.folder("/t/root", 1000);
    return t;
}

} // namespace

TEST(FolderTreeSurvey, UniformTreeReportsNewestChangeAndPinsOnlyDirectEntriesSorted)
{
    FakeTree t = baseTree();
    t.file("/t/root/b", 1100);
    t.folder("/t/root/a", 1200);
    t.folder("/t/root/a/deep", 1300);
    t.file("/t/root/a/deep/recent", 9000); // deep change decides
    t.file("/t/root/C", 1000);
    t.file("/t/root/.hidden", 1000);

    // The trailing slash must not leak into the result: the identities and listed paths below are
    // compared in the form without it.
    const TreeSurvey survey = t.reader().survey("/t/root/");
    ASSERT_TRUE(survey.is<TreeSurvey::Uniform>());
    const SurveyResult& r = *survey.result();
    EXPECT_EQ(r.root, t.stats["/t/root"].identity);
    EXPECT_EQ(r.newest, at(9000));
    std::vector<std::string> names;
    for (const auto& c : r.children)
        names.push_back(c.name);
    // Plain byte order puts the dot before capitals and capitals before small letters. The entries
    // were added as b, a, C, .hidden, so this order is the survey's own work.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "C", "a", "b"}));
    EXPECT_EQ(r.children[2].identity, t.stats["/t/root/a"].identity);
    // Every folder is listed exactly once.
    std::multiset<std::string> listed(t.listed.begin(), t.listed.end());
    // A multiset keeps repeats, so a folder listed twice would fail here where a set would hide
    // it.
    EXPECT_EQ(listed, (std::multiset<std::string>{"/t/root", "/t/root/a", "/t/root/a/deep"}));
}

TEST(FolderTreeSurvey, ProblemCasesEndTheWalk)
{
    struct Case {
        const char* name;
        std::function<void(FakeTree&)> setUp;
        TreeSurvey expected;
    };
    // Device numbers carry the mount cases: the root gets 2 below a holder on 1, and mnt gets 7
    // inside a tree on 1. The endpoint flag carries the socket and pipe cases.
    const std::vector<Case> cases = {
        {"missing root", [](FakeTree& t) { t.stats.erase("/t/root"); }, TreeSurvey::unreadable()},
        {"holder cannot be inspected", [](FakeTree& t) { t.stats.erase("/t"); }, TreeSurvey::unreadable()},
        {"subfolder cannot be listed",
         [](FakeTree& t) { t.folder("/t/root/sub"); t.unlistable.insert("/t/root/sub"); }, TreeSurvey::unreadable()},
        {"entry vanished after listing",
         [](FakeTree& t) { t.listings["/t/root"].push_back("gone"); }, TreeSurvey::unreadable()},
        {"root is a mount point", [](FakeTree& t) { t.stats["/t/root"].identity.device = 2; },
         TreeSurvey::foreignDevice()},
        {"volume mounted deep inside",
         [](FakeTree& t) { t.folder("/t/root/x"); t.folder("/t/root/x/mnt", 1000, 7); }, TreeSurvey::foreignDevice()},
        {"root is a socket", [](FakeTree& t) { t.stats["/t/root"].isEndpoint = true; t.stats["/t/root"].isDirectory = false; },
         TreeSurvey::liveEndpoint()},
        {"pipe at depth",
         [](FakeTree& t) { t.folder("/t/root/x"); t.file("/t/root/x/fifo", 1000, 1, true); }, TreeSurvey::liveEndpoint()},
    };
    for (const Case& c : cases) {
        // Each case damages its tree, so each starts from a fresh one.
        FakeTree t = baseTree();
        t.file("/t/root/plain");
        c.setUp(t);
        EXPECT_EQ(t.reader().survey("/t/root"), c.expected) << c.name;
    }
}

TEST(FolderTreeSurvey, RegularFileRootHasItsOwnTimeAndNoChildren)
{
    FakeTree t = baseTree();
    t.file("/t/f", 4242);
    const TreeSurvey survey = t.reader().survey("/t/f");
    ASSERT_TRUE(survey.is<TreeSurvey::Uniform>());
    EXPECT_EQ(survey.result()->newest, at(4242));
    EXPECT_TRUE(survey.result()->children.empty());
    // A leaf is only inspected; even a failed attempt to list it would have left a record.
    EXPECT_TRUE(t.listed.empty());
}

TEST(FolderTreeSurvey, LiveReaderDoesNotFollowLinksAndSeesStatusChanges)
{
    test::TempDir dir;
    const fs::path root = dir.makeDir("root");
    const fs::path big = dir.makeDir("elsewhere");
    dir.writeFile("elsewhere/future", "x");
    const fs::path old = dir.writeFile("root/old.txt", "content");
    fs::create_directory_symlink(big, root / "link");

    // The content is years old, but the status just changed.
    const timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    // This call can set the access and modification times but not the status time, which the
    // kernel moves to the present because of the call itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    // A far-future change behind the link must not count.
    const timespec future[2] = {{4'000'000'000, 0}, {4'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (big / "future").c_str(), future, 0), 0);

    // The slack allows for file stamps that lag a little behind the precise clock. The
    // modification time set above lies in 1970, so it cannot pass for recent.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    const TreeSurvey survey = TreeReader::live().survey(root);
    ASSERT_TRUE(survey.is<TreeSurvey::Uniform>());
    EXPECT_GE(survey.result()->newest, before);
    EXPECT_LT(survey.result()->newest, QDateTime::fromSecsSinceEpoch(4'000'000'000, Qt::UTC));
    ASSERT_EQ(survey.result()->children.size(), 2u);
    EXPECT_EQ(survey.result()->children[0].name, "link");
    struct stat linkStat {};
    // lstat describes the link itself. The inode from stat would be that of the folder it points
    // to, and a survey that followed the link would then pass.
    ASSERT_EQ(::lstat((root / "link").c_str(), &linkStat), 0);
    EXPECT_EQ(survey.result()->children[0].identity.inode, linkStat.st_ino);

    // A link as the root is a leaf with its own identity.
    const TreeSurvey linkSurvey = TreeReader::live().survey(root / "link");
    ASSERT_TRUE(linkSurvey.is<TreeSurvey::Uniform>());
    EXPECT_EQ(linkSurvey.result()->root.inode, linkStat.st_ino);
    EXPECT_TRUE(linkSurvey.result()->children.empty());
}

// A bind mount shares its device with its source: only the mount tells it apart.
TEST(FolderTreeSurvey, LiveReaderFindsBindMountsInsideTheTreeAndAtItsRoot)
{
    test::TempDir dir;
    const fs::path root = dir.makeDir("root");
    dir.writeFile("root/sub/file", "x");
    const fs::path mountPoint = dir.makeDir("root/sub/bound");
    const fs::path elsewhere = dir.makeDir("elsewhere");
    dir.writeFile("elsewhere/other", "y");
    const fs::path boundRoot = dir.makeDir("boundRoot");
    // The same tree is uniform before anything is mounted, so a foreign device found later is due
    // to the mount and not to the layout.
    ASSERT_TRUE(TreeReader::live().survey(root).is<TreeSurvey::Uniform>());

    // An empty string means that every check held; otherwise the text names the first that did
    // not. boundRoot lies outside root, so the first survey can only meet the nested mount and the
    // second only the one at its own root.
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount(elsewhere.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0
                || ::mount(elsewhere.c_str(), boundRoot.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            if (!TreeReader::live().survey(root).is<TreeSurvey::ForeignDevice>())
                return "a tree holding a bind mount was surveyed as uniform";
            if (!TreeReader::live().survey(boundRoot).is<TreeSurvey::ForeignDevice>())
                return "a bind mount was surveyed as uniform";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(FolderTreeSurvey, LiveReaderKeepsAFarFutureChangeInTheFuture)
{
    // Needs a file system that stores any 64-bit second (tmpfs); ext4 clamps to the year 2446.
    QTemporaryDir shm(QStringLiteral("/dev/shm/sorvaline-survey-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no scratch folder in /dev/shm";
    const fs::path root = fs::path(shm.path().toStdString()) / "root";
    fs::create_directory(root);
    const fs::path file = root / "far";
    { std::ofstream(file) << "x"; }
    // 1000 is 8 times 125, so the product is 125 times 2^65, a multiple of 2^64. A wrapped
    // conversion would therefore date the change to 1970 and make it look long past.
    const std::int64_t farSeconds = std::int64_t(1) << 62; // times 1000 wraps to exactly 0 ms
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(farSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The call can succeed although a smaller time was stored, so the value is read back; with a
    // clamped time the test would prove nothing about overflow.
    if (st.st_mtim.tv_sec != farSeconds)
        GTEST_SKIP() << "this file system clamps time stamps";

    const TreeSurvey survey = TreeReader::live().survey(root);
    ASSERT_TRUE(survey.is<TreeSurvey::Uniform>());
    // 2^62 seconds do not fit a 64-bit count of milliseconds, so no exact date is expected. A
    // thousand years ahead is enough to tell a far date from a wrapped one.
    EXPECT_GT(survey.result()->newest, QDateTime::currentDateTimeUtc().addYears(1000));
}

TEST(FolderTreeSurvey, LiveReaderFindsEndpointsButNotDevices)
{
    test::TempDir dir;
    const fs::path root = dir.makeDir("root/sub");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(TreeReader::live().survey(dir / "root"), TreeSurvey::liveEndpoint());

    test::TempDir sockDir;
    const fs::path sockPath = sockDir.makeDir("s") / "sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // sun_path is a short fixed array, and a longer path would be cut and name another file.
    // Strictly less leaves room for the final zero, which the zeroed struct supplies.
    ASSERT_LT(sockPath.native().size(), sizeof(addr.sun_path));
    std::strncpy(addr.sun_path, sockPath.c_str(), sizeof(addr.sun_path) - 1);
    // Binding creates the socket's entry in the folder. Nothing listens on it, so the entry's type
    // alone must decide the survey.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(TreeReader::live().survey(sockDir / "s"), TreeSurvey::liveEndpoint());
    ::close(fd);

    test::TempDir devDir;
    const fs::path devRoot = devDir.makeDir("d");
    // Creating a device node usually takes privileges. The pipe and socket checks have already run
    // by now, so a skip here loses only the device case.
    if (::mknod((devRoot / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot create a device node here";
    EXPECT_TRUE(TreeReader::live().survey(devRoot).is<TreeSurvey::Uniform>());
}

TEST(TreeReaderWalk, ListsOnlyWhatTheVisitorDescendsIntoAndEndsOnStop)
{
    FakeTree t = baseTree();
    t.folder("/t/root/a");
    t.folder("/t/root/a/skipped");
    t.folder("/t/root/b");
    t.folder("/t/root/b/unlistable");
    t.unlistable.insert("/t/root/b/unlistable");
    t.file("/t/root/b/last");
    t.file("/t/root/gone");
    // The name stays in the root's listing while its status is gone, so the walk finds the entry
    // but has to report it through failEntry.
    t.stats.erase("/t/root/gone");

    // Records what the walk reports, in order; the first entry ends the walk once `stopAtFirst` is set.
    struct Recorder final : WalkVisitor {
        // Visits and failed inspections share one list, so their order relative to each other is
        // checked as well.
        std::vector<std::string> seen;
        std::vector<std::string> failedListings;
        bool stopAtFirst = false;
        std::stop_source stop;

        WalkAction visit(const WalkEntry& entry) override
        {
            seen.emplace_back(entry.path);
            if (stopAtFirst) {
                // The stop is requested from inside a visit while b and gone are still waiting in
                // the same listing; neither may be reported afterwards.
                stop.request_stop();
                return WalkAction::skip;
            }
            if (entry.name == "skipped")
                return WalkAction::skip;
            return entry.status.isDirectory() ? WalkAction::enter : WalkAction::skip;
        }
        void fail(std::string_view path, const SystemCallError&) override { failedListings.emplace_back(path); }
        void failEntry(std::string_view path, const SystemCallError&) override
        {
            seen.push_back(std::string(path) + " (uninspectable)");
        }
    };
    WalkOptions options;
    options.crossMounts = true;
    options.lastFoundFirst = true;

    Recorder visitor;
    t.reader().walk("/t/root", visitor, options);
    // The root's entries are reported in listing order, then b is opened before a because it was
    // found later. The failed inspection of gone and the failed listing of unlistable do not end
    // the walk, which still reaches a. The root itself is not reported.
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"/t/root/a", "/t/root/b", "/t/root/gone (uninspectable)",
                                                      "/t/root/b/unlistable", "/t/root/b/last", "/t/root/a/skipped"}));
    EXPECT_EQ(t.listed, (std::vector<std::string>{"/t/root", "/t/root/b", "/t/root/b/unlistable", "/t/root/a"}));
    EXPECT_EQ(visitor.failedListings, (std::vector<std::string>{"/t/root/b/unlistable"}));

    t.listed.clear();
    Recorder stopping;
    stopping.stopAtFirst = true;
    // The token belongs to the second recorder, whose own visit triggers it. The listing record
    // was cleared before, so it holds only this walk.
    options.stop = stopping.stop.get_token();
    t.reader().walk("/t/root", stopping, options);
    EXPECT_EQ(stopping.seen, (std::vector<std::string>{"/t/root/a"}));
    EXPECT_EQ(t.listed, (std::vector<std::string>{"/t/root"}));
}
