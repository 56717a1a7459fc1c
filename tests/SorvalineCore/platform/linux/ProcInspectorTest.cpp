#include "platform/linux/ProcInspector.h"
#include "platform/linux/RingVerdict.h"
#include "platform/linux/UseRegions.h"

#include "files/FileDescriptor.h"
#include "system/MountTable.h"
#include "system/ProcessShellRunner.h"

#include "Containers.h"
#include "ForkedChild.h"
#include "TableRows.h"
#include "InUseAnswer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#ifdef SORVALINE_TEST_QT_NETWORK
#include <QLocalServer>
#endif

#include <csignal>
#include <expected>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <linux/btrfs.h>
#include <linux/capability.h>
#include <linux/io_uring.h>
#include <linux/landlock.h>
#include <linux/userfaultfd.h>
#include <linux/loop.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/swap.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace sorvaline;
using Paths = std::vector<std::filesystem::path>;
using Pids = std::vector<std::int32_t>;
using Folder = std::optional<std::filesystem::path>;

namespace {

// A /proc laid out in a scratch folder: one folder per process with the files the inspector reads.
struct FakeProc {
    test::TempDir dir;
    test::TempDir home;

    std::filesystem::path root() const { return dir / "proc"; }

    struct Process {
        std::int32_t pid;
        uid_t uid;
        std::optional<std::string> exe;
        std::string cmdline;
        std::optional<std::string> cwd;
        std::vector<std::string> fds;
        std::string maps;
        std::string cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
        std::string mountNamespace = {}; // the ns/mnt link's text; this process's own when empty
        gid_t gid = 0;
    };

    void add(const Process& p)
    {
        const auto folder = dir.makeDir("proc/" + std::to_string(p.pid));
        dir.writeFile(folder / "status", "Name:\tx\nUmask:\t0022\nState:\tS\nUid:\t" + std::to_string(p.uid) + "\t"
                                             + std::to_string(p.uid) + "\t" + std::to_string(p.uid) + "\nGid:\t" + std::to_string(p.gid) + "\t"
                                             + std::to_string(p.gid) + "\t" + std::to_string(p.gid) + "\t"
                                             + std::to_string(p.gid) + "\n");
        dir.writeFile(folder / "cmdline", p.cmdline);
        dir.writeFile(folder / "maps", p.maps);
        dir.writeFile(folder / "cgroup", p.cgroup);
        if (p.exe)
            std::filesystem::create_symlink(*p.exe, folder / "exe");
        if (p.cwd)
            std::filesystem::create_symlink(*p.cwd, folder / "cwd");
        std::filesystem::create_symlink("/", folder / "root");
        dir.makeDir(folder / "fd");
        dir.makeDir(folder / "fdinfo");
        for (std::size_t i = 0; i < p.fds.size(); ++i) {
            std::filesystem::create_symlink(p.fds[i], folder / "fd" / std::to_string(i));
            // The kernel's fdinfo names the mount of the descriptor's file.
            struct statx facts {};
            const bool placed = ::statx(AT_FDCWD, p.fds[i].c_str(), 0, STATX_MNT_ID, &facts) == 0;
            dir.writeFile(folder / "fdinfo" / std::to_string(i),
                          "pos:\t0\nflags:\t0\n" + (placed ? "mnt_id:\t" + std::to_string(facts.stx_mnt_id) + "\n" : ""));
        }
        // Its one thread's entry is the process's own.
        dir.makeDir(folder / "task");
        std::filesystem::create_symlink("..", folder / "task" / std::to_string(p.pid));
        dir.makeDir(folder / "ns");
        std::filesystem::create_symlink(p.mountNamespace.empty() ? ownMountNamespace() : p.mountNamespace,
                                        folder / "ns/mnt");
    }

    static std::string ownMountNamespace() { return std::filesystem::read_symlink("/proc/self/ns/mnt").native(); }

    // An fd "folder" that is a file reads as a failure that is not the process going away.
    void makeUnreadable(std::int32_t pid)
    {
        const auto fd = root() / std::to_string(pid) / "fd";
        std::filesystem::remove_all(fd);
        dir.writeFile(fd, "");
    }

    ProcInspector::Options options() const
    {
        ProcInspector::Options options;
        options.procRoot = root();
        options.uid = ::getuid();
        options.applicationFolders = {home / "applications"};
        return options;
    }

    ProcInspector inspector() const { return ProcInspector(options()); }
};

const uid_t me = ::getuid();
const uid_t other = ::getuid() + 4242;

constexpr uid_t nobody = 65534;
constexpr const char* holderVariable = "SORVALINE_TEST_NONDUMPABLE_HOLDER";

// This test program started again as a holder: it opens the file its command line names, refuses
// inspection, says it is ready on descriptor 3 and waits to be killed. It never reaches the tests.
[[maybe_unused]] const bool holderStarted = [] {
    if (!std::getenv(holderVariable))
        return false;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string program;
    std::string held;
    std::getline(cmdline, program, '\0');
    std::getline(cmdline, held, '\0');
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = ::open(held.c_str(), O_RDONLY);
    if (fd < 0 || ::prctl(PR_SET_DUMPABLE, 0) != 0)
        ::_exit(3);
    (void)!::write(3, "r", 1);
    ::close(3);
    for (;;)
        ::pause();
}();

// Kills and reaps a child of the test when it goes.
struct Reaper {
    pid_t pid;
    ~Reaper()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts `args` (the program first) in `folder` and waits until the exec has happened, so that the
// command path names `program`; none when it never does.
std::optional<pid_t> startIn(const std::filesystem::path& folder, std::vector<std::string> args,
                             const std::filesystem::path& program)
{
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    const ProcInspector inspector;
    // The whole path, not the name: another test run may have its own probe alive at the same time.
    const QString probe = QString::fromStdString(program.native());
    // A shell that runs it has its own start to make first, which a busy machine slows down.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (inspector.processes(probe) != ProcessQuery<Pids>::known({pid}) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
}

} // namespace

TEST(ProcInspector, ProcessTableHoldsTheUsersProcessesByExecutableAndFirstArgument)
{
    FakeProc proc;
    proc.add({10, me, "/opt/Cursor/cursor", std::string("/opt/Cursor/cursor\0--type=zygote\0", 33), "/", {}, {}});
    proc.add({12, me, std::nullopt, std::string("/usr/lib/electron/electron\0/opt/app.asar\0", 41), "/", {}, {}});
    proc.add({20, other, "/opt/Cursor/cursor", "/opt/Cursor/cursor", "/", {}, {}});
    proc.add({30, me, std::nullopt, "", std::nullopt, {}, {}}); // a kernel thread: nothing to match
    proc.add({40, me, "/usr/bin/python3.11 (deleted)", std::string("python3\0tool.py\0", 16), "/", {}, {}});
    const auto inspector = proc.inspector();

    EXPECT_EQ(inspector.processes(QStringLiteral("/Cursor/")), ProcessQuery<Pids>::known({10}));
    EXPECT_EQ(inspector.processes(QStringLiteral("electron")), ProcessQuery<Pids>::known({12}));
    EXPECT_EQ(inspector.processes(QStringLiteral("python3.11")), ProcessQuery<Pids>::known({40}));
    EXPECT_EQ(inspector.processes(QStringLiteral("(deleted)")), ProcessQuery<Pids>::known({}));
    EXPECT_EQ(inspector.processPaths(QStringLiteral("/Cursor/")), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.processPaths(QStringLiteral("/Zed/")), ProcessQuery<bool>::known(false));
    EXPECT_EQ(inspector.processPaths({}), ProcessQuery<bool>::known(false));
    EXPECT_EQ(inspector.processes({}), ProcessQuery<Pids>::known({}));
}

TEST(ProcInspector, ProcessTableWithoutProcIsUnknown)
{
    FakeProc proc;
    EXPECT_EQ(proc.inspector().processPaths(QStringLiteral("x")), ProcessQuery<bool>::unknown());
    EXPECT_EQ(proc.inspector().processes(QStringLiteral("x")), ProcessQuery<Pids>::unknown());
}

TEST(ProcInspector, OpenPathsListWorkingFolderExecutableMappedFilesAndDescriptors)
{
    FakeProc proc;
    proc.add({10, me, "/opt/app/bin/app", "/opt/app/bin/app", "/home/a/project",
              {"/dev/null", "pipe:[4242]", "socket:[77]", "/home/a/.cache/app/index.db", "/home/a/old.log (deleted)"},
              "55d0-55e0 r--p 00000000 08:01 131 /opt/app/bin/app\n"
              "55e0-55f0 r-xp 00001000 08:01 131 /opt/app/bin/app\n"
              "7f00-7f10 rw-s 00000000 08:01 99  /home/a/.cache/app/shared memory.bin\n"
              "7f10-7f20 rw-p 00000000 00:00 0 \n"
              "7ffd-7ffe rw-p 00000000 00:00 0                          [stack]\n"});
    EXPECT_EQ(proc.inspector().openPaths(10),
              (ProcessQuery<Paths>::known({"/home/a/project", "/", "/opt/app/bin/app", "/opt/app/bin/app",
                                           "/home/a/.cache/app/shared memory.bin", "/dev/null",
                                           "/home/a/.cache/app/index.db", "/home/a/old.log"})));
}

TEST(ProcInspector, AProcessThatIsGoneHasNothingOpenAndAnUnreadableOneIsUnknown)
{
    FakeProc proc;
    proc.add({10, me, "/bin/x", "/bin/x", "/home/a", {"/home/a/f"}, {}});
    proc.makeUnreadable(10);
    const auto inspector = proc.inspector();
    EXPECT_EQ(inspector.openPaths(99), ProcessQuery<Paths>::known({}));
    EXPECT_EQ(inspector.workingDirectories(99), ProcessQuery<Folder>::known(std::nullopt));
    EXPECT_EQ(inspector.openPaths(10), ProcessQuery<Paths>::unknown());
}

TEST(ProcInspector, WorkingFolderIsTheCwdLink)
{
    FakeProc proc;
    proc.add({10, me, "/bin/x", "/bin/x", "/home/a/project", {}, {}});
    proc.add({11, me, std::nullopt, "", std::nullopt, {}, {}});
    const auto inspector = proc.inspector();
    EXPECT_EQ(inspector.workingDirectories(10), ProcessQuery<Folder>::known(std::filesystem::path("/home/a/project")));
    EXPECT_EQ(inspector.workingDirectories(11), ProcessQuery<Folder>::known(std::nullopt));
}

TEST(ProcInspector, PidsUsingLooksAtOrBelowTheRealPath)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it hands a process folder to another user";
    FakeProc proc;
    test::TempDir data;
    const auto busy = data.makeDir("busy");
    const auto idle = data.makeDir("idle");
    const auto file = data.writeFile("busy/inner/file.db", "x");
    data.makeDir("busyness");
    std::filesystem::create_symlink(busy, data / "alias");
    proc.add({10, me, "/bin/x", "/bin/x", "/", {file.native(), (data / "busyness").native()}, {}});
    // Another user's process is not ours to inspect, as lsof would pass over it. Only root can give
    // its folder to another user.
    if (::geteuid() == 0) {
        proc.add({20, other, "/bin/y", "/bin/y", "/", {(idle / "held").native()}, {}});
        std::filesystem::permissions(proc.root() / "20", std::filesystem::perms::all);
        ASSERT_EQ(::chown((proc.root() / "20").c_str(), other, -1), 0);
    }
    const auto inspector = proc.inspector();

    EXPECT_EQ(inspector.pidsUsing(busy), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(file), ProcessQuery<bool>::known(true));
    // Another process of the machine may hold something that cannot be placed, which rightly makes
    // the answer unknown; it must never be yes.
    EXPECT_NE(inspector.pidsUsing(idle), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(data / "busy/inner/../../idle"), ProcessQuery<bool>::known(false));
    EXPECT_EQ(inspector.pidsUsing(data / "alias"), ProcessQuery<bool>::unknown()); // a link is not followed
    EXPECT_EQ(inspector.pidsUsing(data / "missing"), ProcessQuery<bool>::unknown());

    proc.makeUnreadable(10);
    EXPECT_EQ(inspector.pidsUsing(idle), ProcessQuery<bool>::unknown());
}

TEST(ProcInspector, ApplicationIdsComeFromAppUnitNames)
{
    struct Case {
        const char* unit;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"app-gnome-firefox\\x2desr-4242.scope", QStringLiteral("firefox-esr")},
        {"app-gnome-org.gnome.Terminal-1234.scope", QStringLiteral("org.gnome.Terminal")},
        {"app-org.kde.konsole-a1b2c3.scope", QStringLiteral("org.kde.konsole")},
        {"app-flatpak-org.mozilla.firefox-77.scope", QStringLiteral("org.mozilla.firefox")},
        {"app-gnome-org.gnome.Nautilus@autostart.service", QStringLiteral("org.gnome.Nautilus")},
        {"app-org.kde.dolphin@0f1e.service", QStringLiteral("org.kde.dolphin")},
        {"dbus-:1.2-org.gnome.Calculator@0.service", QStringLiteral("org.gnome.Calculator")},
        {"app-4242.scope", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"app.slice", std::nullopt},
        {"app-gnome-session-manager.slice", std::nullopt},
        // An escaped slash would lead the desktop entry lookup out of its folders.
        {"app-gnome-..\\x2f..\\x2fsecret-1.scope", std::nullopt},
        {"app-evil\\x00x-1.scope", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcInspector::applicationID(c.unit), c.id) << c.unit;
}

TEST(ProcInspector, RunningAppsAreTheUsersAppUnitsNamedByTheirDesktopEntries)
{
    FakeProc proc;
    proc.home.writeFile("applications/org.gnome.Terminal.desktop",
                        "[Desktop Action new]\nName=New Window\n[Desktop Entry]\nType=Application\nName=Terminal\n");
    const std::string slice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    FakeProc::Process terminal{200, me, "/usr/libexec/gnome-terminal-server", "x", "/", {}, {}};
    terminal.cgroup = slice + "app-gnome-org.gnome.Terminal-190.scope\n";
    FakeProc::Process terminalChild = terminal;
    terminalChild.pid = 201;
    FakeProc::Process firefox{150, me, "/usr/lib/firefox-esr/firefox-esr", "x", "/", {}, {}};
    firefox.cgroup = slice + "app-gnome-firefox\\x2desr-140.scope\n";
    FakeProc::Process service{120, me, "/usr/bin/pipewire", "x", "/", {}, {}};
    service.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/session.slice/pipewire.service\n";
    FakeProc::Process someoneElse{100, other, "/usr/bin/x", "x", "/", {}, {}};
    someoneElse.cgroup = slice + "app-gnome-org.gnome.Calculator-99.scope\n";
    for (const auto& p : {terminal, terminalChild, firefox, service, someoneElse})
        proc.add(p);

    const std::vector<RunningApp> expected = {
        {QStringLiteral("firefox-esr"), QStringLiteral("firefox-esr"), 150},
        {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), 200},
    };
    EXPECT_EQ(proc.inspector().runningApps(), expected);
}

TEST(ProcInspector, LiveChildIsSeenThroughTheRealProc)
{
    test::TempDir dir;
    const auto work = dir.makeDir("work");
    const auto held = dir.writeFile("work/held.txt", "x");
    const auto idle = dir.makeDir("idle");
    const auto tool = dir / "sorvaline-live-probe";
    std::filesystem::copy_file("/bin/sleep", tool);

    // The child opens the file, then becomes a sleeper whose name is unique to this test.
    const std::string command = "exec 3<held.txt; exec '" + tool.native() + "' 30";
    const auto started = startIn(work, {"/bin/sh", "-c", command}, tool);
    ASSERT_TRUE(started);
    const pid_t pid = *started;
    const ProcInspector inspector;
    const QString probe = QString::fromStdString(tool.native());

    EXPECT_EQ(inspector.processes(probe), ProcessQuery<Pids>::known({pid}));
    EXPECT_EQ(inspector.workingDirectories(pid), ProcessQuery<Folder>::known(std::filesystem::canonical(work)));
    const auto open = inspector.openPaths(pid);
    ASSERT_TRUE(open.isKnown());
    EXPECT_NE(std::ranges::find(*open.value(), std::filesystem::canonical(held)), open.value()->end());
    EXPECT_EQ(inspector.pidsUsing(held), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(work), ProcessQuery<bool>::known(true));
    // Another process of the machine may hold something that cannot be placed, which rightly makes
    // the answer unknown; it must never be yes.
    EXPECT_NE(inspector.pidsUsing(idle), ProcessQuery<bool>::known(true));

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(inspector.openPaths(pid), ProcessQuery<Paths>::known({}));
    EXPECT_EQ(inspector.processes(probe), ProcessQuery<Pids>::known({}));
}

// A program copied into a folder and started from there, which then works elsewhere and holds nothing
// else in it open: its executable alone keeps the folder in use.
TEST(ProcInspector, AProgramRunningFromInsideAFolderUsesIt)
{
    test::TempDir dir;
    const auto item = dir.makeDir("item");
    const auto elsewhere = dir.makeDir("elsewhere");
    const auto program = item / "sorvaline-exe-probe";
    std::filesystem::copy_file("/bin/sleep", program);

    const auto started = startIn(elsewhere, {program.native(), "30"}, program);
    ASSERT_TRUE(started);
    const pid_t pid = *started;
    const ProcInspector inspector;
    ASSERT_EQ(inspector.processes(QString::fromStdString(program.native())), ProcessQuery<Pids>::known({pid}));

    EXPECT_EQ(inspector.pidsUsing(item), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(program), ProcessQuery<bool>::known(true));

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcInspector, NamesThatLookLikeKernelMarksStillNameTheirFiles)
{
    // This test's own process holds them: a file whose name ends in the kernel's removal mark, and
    // a mapped file whose name holds a line feed, which maps writes as "\012".
    test::TempDir dir;
    const auto marked = dir.writeFile("held (deleted)", "x");
    const auto mapped = dir.writeFile("map\nped", std::string(4096, 'm'));
    const int heldFd = ::open(marked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    const int mapFd = ::open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(mapFd, 0);
    void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, mapFd, 0);
    ::close(mapFd);
    ASSERT_NE(map, MAP_FAILED);

    const ProcInspector inspector;
    EXPECT_EQ(inspector.pidsUsing(marked), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(mapped), ProcessQuery<bool>::known(true));
    const auto open = inspector.openPaths(::getpid());
    ASSERT_TRUE(open.isKnown());
    for (const auto& path : {marked, mapped})
        EXPECT_NE(std::ranges::find(*open.value(), std::filesystem::canonical(path)), open.value()->end()) << path;

    ::munmap(map, 4096);
    ::close(heldFd);
}

TEST(ProcInspector, AFileHeldThroughABindMountOfItsFolderIsInUse)
{
    test::TempDir dir;
    const auto data = dir.makeDir("data");
    const auto view = dir.makeDir("view");
    dir.writeFile("data/held/file.db", "x");
    dir.writeFile("data/mapped/shared.bin", std::string(4096, 'm'));
    dir.makeDir("data/worked/deep");
    dir.makeDir("data/idle");
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount(data.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "bind mount failed";
            // This child reaches every file only through the bind mount: one descriptor, one
            // mapping without a descriptor, one working folder.
            const int fd = ::open((view / "held/file.db").c_str(), O_RDONLY | O_CLOEXEC);
            const int mapFd = ::open((view / "mapped/shared.bin").c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || mapFd < 0)
                return "open through the bind mount failed";
            void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, mapFd, 0);
            ::close(mapFd);
            if (map == MAP_FAILED || ::chdir((view / "worked/deep").c_str()) != 0)
                return "mapping or changing folder failed";

            const ProcInspector inspector;
            const std::pair<std::filesystem::path, const char*> inUse[] = {
                {data / "held/file.db", "a descriptor's file"},
                {data / "held", "the folder of a descriptor's file"},
                {data / "mapped/shared.bin", "a mapped file"},
                {data / "mapped", "the folder of a mapped file"},
                {data / "worked", "a folder holding the working folder"},
                {data, "the bound folder itself"},
            };
            std::string failures;
            for (const auto& [path, what] : inUse)
                if (inspector.pidsUsing(path) != ProcessQuery<bool>::known(true))
                    failures += std::string(what) + " is not in use; ";
            if (inspector.pidsUsing(data / "idle") == ProcessQuery<bool>::known(true))
                failures += "an idle folder is in use; ";
            return failures;
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(ProcInspector, AnOwnProcessThatRefusesInspectionIsUnknownWhenItsCommandLineNamesTheTree)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it hands a process folder to another user";
    // The kernel's shapes of such a process: every link refused; a non-dumpable one's entries (its
    // fd folder) are root's, a dumpable one's the user's.
    constexpr uid_t user = 4242;
    test::TempDir data;
    const auto tree = data.makeDir("tree");
    const auto file = data.writeFile("tree/inner/file.db", "x");
    const auto elsewhere = data.makeDir("elsewhere");
    const auto unnamed = data.makeDir("unnamed");

    struct Case {
        const char* what;
        uid_t owner;
        uid_t entriesOwner;
        std::string cmdline;
        ProcessQuery<bool> forTree;
        ProcessQuery<bool> forUnnamed = ProcessQuery<bool>::known(false);
        gid_t group = ::getegid();
    };
    const std::string bin = "/usr/bin/agent";
    const Case cases[] = {
        {"names the file", user, 0, bin + std::string("\0", 1) + file.native(), ProcessQuery<bool>::unknown()},
        {"names the file in an option", user, 0, bin + std::string("\0--db=", 6) + file.native(),
         ProcessQuery<bool>::unknown()},
        {"names the tree itself", user, 0, bin + std::string("\0", 1) + tree.native() + "/",
         ProcessQuery<bool>::unknown()},
        {"names another folder", user, 0, bin + std::string("\0", 1) + elsewhere.native(),
         ProcessQuery<bool>::known(false)},
        {"names a sibling sharing the prefix", user, 0, bin + std::string("\0", 1) + tree.native() + "s",
         ProcessQuery<bool>::known(false)},
        {"is another user's", user + 1, 0, bin + std::string("\0", 1) + file.native(), ProcessQuery<bool>::known(false)},
        {"is another user's and dumpable", user + 1, user + 1, bin, ProcessQuery<bool>::known(false)},
        // Another group's (after newgrp or sg): nothing tells what it holds.
        {"is dumpable, refused for its groups", user, user, bin, ProcessQuery<bool>::unknown(),
         ProcessQuery<bool>::unknown(), ::getegid() + 1},
        // Refused for capabilities it has and we lack: the command line is all there is to go by.
        // Refused for capabilities it keeps (a dev server allowed port 80): likewise.
        {"is dumpable, refused for its capabilities", user, user, bin, ProcessQuery<bool>::unknown(),
         ProcessQuery<bool>::unknown(), ::getegid()},
    };
    for (const auto& c : cases) {
        FakeProc proc;
        FakeProc::Process process{100, c.owner, "/bin/x", c.cmdline, "/", {}, {}};
        process.gid = c.group;
        proc.add(process);
        ASSERT_EQ(::chown((proc.root() / "100").c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chown((proc.root() / "100/fd").c_str(), c.entriesOwner, 0), 0);
        auto options = proc.options();
        options.uid = user;
        options.linkReadFault = [](const std::filesystem::path&) { return EACCES; };
        const ProcInspector inspector(options);
        EXPECT_EQ(inspector.pidsUsing(tree), c.forTree) << c.what;
        EXPECT_EQ(inspector.pidsUsing(unnamed), c.forUnnamed) << c.what;
    }
}

TEST(ProcInspector, ALiveNonDumpableProcessOfTheUserNamingTheFileIsUnknown)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the holder runs as another user, which needs root to start";
    test::TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec
                                                 | std::filesystem::perms::others_exec);
    const auto tree = dir.makeDir("tree");
    const auto held = dir.writeFile("tree/held.log", "x");
    std::filesystem::permissions(tree, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec
                                           | std::filesystem::perms::others_exec);
    std::filesystem::permissions(held, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    const auto program = std::filesystem::read_symlink("/proc/self/exe");

    const auto verdict = test::runInChild([&]() -> std::string {
        if (!test::dropToNobody())
            return "could not drop to the unprivileged user";
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return "pipe failed";
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::dup2(ready[1], 3);
            ::setenv(holderVariable, "1", 1);
            const char* argv[] = {"sorvaline-holder", held.c_str(), nullptr};
            ::execv(program.c_str(), const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = holder > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::string failures;
        if (!started) {
            failures = "the holder did not start";
        } else {
            const ProcInspector inspector;
            // The holder's descriptors cannot be read; its command line names the file.
            if (inspector.openPaths(holder) != ProcessQuery<Paths>::unknown())
                failures += "the holder could be inspected; ";
            if (inspector.pidsUsing(held) != ProcessQuery<bool>::unknown())
                failures += "the held file is not unknown; ";
            if (inspector.pidsUsing(tree) != ProcessQuery<bool>::unknown())
                failures += "the tree holding it is not unknown; ";
        }
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        return failures;
    });
    EXPECT_EQ(verdict.failure, "");
}

namespace {

// A chain of folders below a folder whose path is longer than the kernel will print, made one level at
// a time through descriptors, and removed the same way, since no path reaches its depths.
class DeepChain {
public:
    explicit DeepChain(const std::filesystem::path& top)
    {
        levels_.emplace_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (levels_.back() && levels_.size() <= 30) {
            ::mkdirat(levels_.back().get(), name().c_str(), 0700);
            levels_.emplace_back(::openat(levels_.back().get(), name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~DeepChain()
    {
        for (std::size_t i = levels_.size() - 1; i > 0; --i)
            if (levels_[i - 1])
                ::unlinkat(levels_[i - 1].get(), name().c_str(), AT_REMOVEDIR);
    }
    static std::string name() { return std::string(200, 'd'); }
    // The deepest folder; closed when the chain could not be made.
    const FileDescriptor& deepest() const { return levels_.back(); }

private:
    std::vector<FileDescriptor> levels_;
};

} // namespace

TEST(ProcInspector, AProcessWorkingDeeperThanTheKernelNamesIsPlacedByWalkingUp)
{
    test::TempDir dir;
    const auto top = dir.makeDir("top");
    const auto sibling = dir.makeDir("top/sibling");
    const auto idle = dir.makeDir("idle");
    const DeepChain chain(top);
    const FileDescriptor& deep = chain.deepest();
    ASSERT_TRUE(deep);

    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // It also holds the deep folder open, a descriptor the kernel cannot name either.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::fchdir(deep.get()) != 0)
            ::_exit(3);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const Reaper reaper{child};
    ASSERT_TRUE(started);

    // A /proc that shows the child alone, so that other processes of the machine sway no answer.
    test::TempDir procDir;
    const auto procRoot = procDir.makeDir("proc");
    std::filesystem::create_symlink("/proc/" + std::to_string(child), procRoot / std::to_string(child));
    std::filesystem::create_symlink("/proc/self", procRoot / "self");
    ProcInspector::Options options;
    options.procRoot = procRoot;
    const ProcInspector inspector(options);

    char name[64];
    errno = 0;
    EXPECT_EQ(::readlink(("/proc/" + std::to_string(child) + "/cwd").c_str(), name, sizeof name), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    const std::pair<std::filesystem::path, ProcessQuery<bool>> answers[] = {
        {idle, ProcessQuery<bool>::known(false)},
        {sibling, ProcessQuery<bool>::known(false)},
        {top, ProcessQuery<bool>::known(true)},
        {top / DeepChain::name(), ProcessQuery<bool>::known(true)},
        {dir.path(), ProcessQuery<bool>::known(true)},
    };
    for (const auto& [path, expected] : answers)
        EXPECT_EQ(inspector.pidsUsing(path), expected) << path;
}

TEST(ProcInspector, InUseAnswersWhenProcessesCannotBeNamedOrGoAway)
{
    test::TempDir data;
    const auto tree = data.makeDir("tree");
    const auto inner = data.makeDir("tree/inner");
    const auto outside = data.makeDir("outside");
    struct Case {
        const char* what;
        FakeProc::Process process;
        std::function<int(const std::filesystem::path&, const std::filesystem::path&)> fault; // link, proc root
        ProcessQuery<bool> forTree;
    };
    const auto tooLong = [](const std::filesystem::path& link, const std::filesystem::path&) {
        return link.filename() == "cwd" ? ENAMETOOLONG : 0;
    };
    // Gone between being listed and being read, as a process that ends during the check.
    const auto ends = [](const std::filesystem::path&, const std::filesystem::path& proc) {
        std::filesystem::remove_all(proc / "10");
        return 0;
    };
    const Case cases[] = {
        {"works too deep to name inside the tree", {10, me, "/bin/x", "/bin/x", inner.native(), {}, {}}, tooLong,
         ProcessQuery<bool>::known(true)},
        {"works too deep to name elsewhere", {10, me, "/bin/x", "/bin/x", outside.native(), {}, {}}, tooLong,
         ProcessQuery<bool>::known(false)},
        {"works too deep to name elsewhere, in another mount namespace",
         {10, me, "/bin/x", "/bin/x", outside.native(), {}, {}, {}, "mnt:[1]"}, tooLong,
         ProcessQuery<bool>::known(false)},
        {"is a zombie", {10, me, std::nullopt, "", std::nullopt, {}, {}}, nullptr, ProcessQuery<bool>::known(false)},
        {"ends during the check", {10, me, "/bin/x", "/bin/x", inner.native(), {(inner / "f").native()}, {}}, ends,
         ProcessQuery<bool>::known(false)},
    };
    for (const auto& c : cases) {
        FakeProc proc;
        proc.add(c.process);
        auto options = proc.options();
        if (c.fault)
            options.linkReadFault = [&](const std::filesystem::path& link) { return c.fault(link, proc.root()); };
        EXPECT_EQ(ProcInspector(options).pidsUsing(tree), c.forTree) << c.what;
    }
}

// A process holding an io_uring whose fdinfo is written in the running kernel's own shapes: a table left out
// while the ring's lock was held elsewhere (6.16 leaves out the whole ring; 6.1 prints the table's size and no
// slot, which 6.16 prints only for a table of empty slots) is never taken for an empty one; pipes, sockets and
// anonymous files, which kernels since 6.14 name so, hold no folder.
TEST(ProcInspector, ARingsTableIsJudgedAsTheKernelWritesIt)
{
    test::TempDir data;
    const auto tree = std::filesystem::canonical(data.makeDir("tree"));
    data.writeFile("tree/f.txt", "x");
    const std::string head = "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t83638\nSqMask:\t0x3\nSqHead:\t0\nSqTail:\t0\n"
                             "CachedSqHead:\t0\nCqMask:\t0x7\nCqHead:\t0\nCqTail:\t0\nCachedCqTail:\t0\nSQEs:\t0\nCQEs:\t0\n"
                             "SqThread:\t-1\nSqThreadCpu:\t-1\n";
    const std::string tail = "UserBufs:\t0\nPollList:\nCqOverflowList:\n";
    const auto kernel = inuse::RingVerdict::running();
    const auto unknown = ProcessQuery<bool>::unknown();
    const auto no = ProcessQuery<bool>::known(false);
    struct Row {
        const char* what;
        std::string fdinfo;
        ProcessQuery<bool> expect;
    };
    const Row rows[] = {
        {"the table's size and no slot", head + "UserFiles:\t2\n" + tail, kernel.wholeOrNothing ? no : unknown},
        {"nothing of the ring", "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t86570\n", unknown},
        {"a file of the tree", head + "UserFiles:\t1\n    0: " + (tree / "f.txt").native() + "\n" + tail,
         ProcessQuery<bool>::known(true)},
        {"a pipe, a socket, an anonymous file, an empty slot left out",
         head + "UserFiles:\t4\n    0: pipe:[83639]\n    1: socket:[83640]\n    2: anon_inode:[eventfd]\n" + tail,
         kernel.lastNames ? unknown : no},
        {"control: a ring with no files", head + "UserFiles:\t0\n" + tail, no},
    };
    for (const auto& row : rows) {
        FakeProc proc;
        proc.add({10, me, "/bin/x", "/bin/x", "/", {"anon_inode:[io_uring]"}, {}});
        std::ofstream(proc.root() / "10/fdinfo/0") << row.fdinfo;
        EXPECT_EQ(proc.inspector().pidsUsing(tree), row.expect) << row.what;
    }
}

// Following a link reaches its file, and a file on a hung mount can keep that waiting forever: a
// descriptor whose file lies on another file system than the asked folder's is ruled out by the mount
// its fdinfo names, without being followed.
TEST(ProcInspector, DescriptorsOnOtherFileSystemsAreNotFollowed)
{
    test::TempDir data;
    const auto tree = data.makeDir("tree");
    const auto table = MountTable::read();
    ASSERT_TRUE(table);
    const auto* procMount = table->holding("/proc");
    const auto* treeMount = table->holding(std::filesystem::canonical(tree));
    ASSERT_TRUE(procMount && treeMount);
    ASSERT_FALSE(MountTable::sameFileSystem(*procMount, *treeMount));

    FakeProc proc;
    // Its descriptors are on /proc; the second one cannot be named.
    proc.add({10, me, "/proc/self/exe", "x", "/proc/self", {"/proc/version", "/proc/self/status"}, {}});
    for (const char* fd : {"0", "1"})
        proc.dir.writeFile(std::string("proc/10/fdinfo/") + fd,
                           "pos:\t0\nflags:\t02\nmnt_id:\t" + std::to_string(procMount->mountID) + "\n");
    auto options = proc.options();
    options.linkReadFault = [](const std::filesystem::path& link) {
        return link.filename() == "1" ? ENAMETOOLONG : 0;
    };
    std::vector<std::filesystem::path> followed;
    options.followed = [&](const std::filesystem::path& link) { followed.push_back(link); };
    const ProcInspector inspector(options);

    EXPECT_EQ(inspector.pidsUsing(tree), ProcessQuery<bool>::known(false));
    for (const auto& link : followed)
        EXPECT_NE(link.parent_path().filename(), "fd") << link;
    EXPECT_FALSE(followed.empty()); // its working folder is placed by following: nothing else names its mount
}

namespace {

// A place to make mounts as any user: a forked child in a mount namespace of its own, inside a user
// namespace of its own unless it runs as root. Its processes and mounts vanish with it.
test::ChildVerdict inOwnMounts(const std::function<std::string()>& body)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    return test::runInChildWithin(
        [&]() -> std::string {
            if (uid != 0) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    return "skip: no user namespace";
                const auto write = [](const char* file, const std::string& text) {
                    std::ofstream out(file);
                    out << text;
                    return static_cast<bool>(out.flush());
                };
                if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
                    || !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                    return "skip: no id map";
            } else if (::unshare(CLONE_NEWNS) != 0) {
                return "skip: no mount namespace";
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "skip: mounts not private";
            return body();
        },
        std::chrono::minutes(2));
}

// For a process that made a process namespace of its own: forks the namespace's first process, which
// shows the namespace in a /proc of its own at `procRoot`, runs `body` and ends. It dies with its parent.
pid_t startFirstProcess(const std::filesystem::path& procRoot, const std::function<void()>& body)
{
    const pid_t first = ::fork();
    if (first == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::mount("proc", procRoot.c_str(), "proc", 0, nullptr) != 0)
            ::_exit(3);
        body();
        ::_exit(0);
    }
    return first;
}

bool bindMount(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Leaves every capability, so that folder permissions bind this process as they bind a user.
bool dropCapabilities()
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Enters a Landlock domain that keeps the process only from making sockets; false where there is none.
bool enterLandlockDomain()
{
    landlock_ruleset_attr attributes {};
    attributes.handled_access_fs = LANDLOCK_ACCESS_FS_MAKE_SOCK;
    const FileDescriptor ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    return ruleset && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

// A process that prepares itself (changes folder, opens files, makes mounts of its own), says so and
// then waits; killed when its test is done.
class Holder {
public:
    explicit Holder(const std::function<std::string()>& prepare)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            const std::string failure = prepare();
            (void)!::write(ready[1], failure.empty() ? "r" : failure.c_str(), failure.empty() ? 1 : failure.size());
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char text[256];
        const ssize_t got = pid_ > 0 ? ::read(ready[0], text, sizeof text) : -1;
        ready_ = got == 1 && text[0] == 'r';
        if (!ready_ && got > 0)
            failure_.assign(text, std::size_t(got));
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string failure_;
};

// Asked through a /proc that shows the holders alone, so that the machine's other processes sway no
// answer.
ProcessQuery<bool> askWithOnly(const std::vector<pid_t>& holders, const std::filesystem::path& path)
{
    test::TempDir procDir;
    const auto procRoot = procDir.makeDir("proc");
    for (const pid_t holder : holders)
        std::filesystem::create_symlink("/proc/" + std::to_string(holder), procRoot / std::to_string(holder));
    ProcInspector::Options options;
    options.procRoot = procRoot;
    return ProcInspector(options).pidsUsing(path);
}

ProcessQuery<bool> askWithOnly(pid_t holder, const std::filesystem::path& path)
{
    return askWithOnly(std::vector<pid_t>{holder}, path);
}

using test::describe;

// What a row of the in-use tables expects: a known "no", or anything but that.
enum class Expect { notNo, no };

// Empty when the answer is what the row expects.
std::string judged(Expect expect, const ProcessQuery<bool>& answer)
{
    const bool no = answer == ProcessQuery<bool>::known(false);
    return no == (expect == Expect::no) ? std::string() : "answered " + describe(answer);
}

// A row run in a child of its own: it passes, or says why it could not run here.
void expectRow(test::TableRows& here, const test::ChildVerdict& verdict, const std::string& what)
{
    if (here.notRunHere(what, verdict.failure))
        return;
    EXPECT_FALSE(verdict.skipped) << what;
    EXPECT_EQ(verdict.failure, "") << what;
}

} // namespace

// Whether the user may inspect a process is learnt by reading it. Real holders work in the tree, each
// started as the user's own container or shell would start it (ids set, then a program run), and the
// user asks: one that runs as a subordinate id of the user's own user namespace is read; one of the
// user's in another group refuses its links and may hold anything; another user's is passed over.
TEST(ProcInspector, AProcessIsReadWhenItsLinksCanBeReadWhoeverOwnsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the holders run as other ids, and a subordinate id map is written by root "
                        "(newuidmap) for a normal user";
    constexpr uid_t user = 4242;
    constexpr gid_t userGroup = 4242;
    test::TempDir dir;
    const auto open = std::filesystem::perms::owner_all | std::filesystem::perms::group_read
        | std::filesystem::perms::group_exec | std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
    std::filesystem::permissions(dir.path(), open);
    const auto tree = dir.makeDir("tree");
    const auto beside = dir.makeDir("beside");
    std::filesystem::permissions(tree, open);
    std::filesystem::permissions(beside, open);
    const auto sleep = std::filesystem::canonical("/bin/sleep");

    enum class Kind { subordinate, otherGroup, otherUser, ambient };
    struct Row {
        const char* what;
        Kind kind;
        std::filesystem::path worksIn;
        ProcessQuery<bool> expect;
    };
    const Row rows[] = {
        {"a subordinate id of the user's own container works in the tree", Kind::subordinate, tree,
         ProcessQuery<bool>::known(true)},
        {"a process of the user in another group works in the tree", Kind::otherGroup, tree,
         ProcessQuery<bool>::unknown()},
        // A dev server allowed port 80: it keeps a capability the user lacks, and so refuses the user.
        {"a process of the user keeping a capability works in the tree", Kind::ambient, tree,
         ProcessQuery<bool>::unknown()},
        {"control: a subordinate id of the user's own container works beside the tree", Kind::subordinate, beside,
         ProcessQuery<bool>::known(false)},
        {"control: another user's process works in the tree", Kind::otherUser, tree, ProcessQuery<bool>::known(false)},
    };
    for (const auto& row : rows) {
        int step[2];
        int mapped[2];
        ASSERT_EQ(::pipe2(step, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(mapped, O_CLOEXEC), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const uid_t uid = row.kind == Kind::otherUser ? user + 1 : user;
            const gid_t gid = row.kind == Kind::subordinate || row.kind == Kind::ambient ? userGroup : userGroup + 1;
            // Only the one that keeps a capability keeps them past its change of ids.
            if (::prctl(PR_SET_KEEPCAPS, row.kind == Kind::ambient) != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
                || ::setresuid(uid, uid, uid) != 0)
                ::_exit(3);
            if (row.kind == Kind::ambient) {
                __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
                __user_cap_data_struct data[2] {};
                const std::uint32_t bind = 1u << CAP_NET_BIND_SERVICE;
                data[0] = {bind, bind, bind};
                if (::syscall(SYS_capset, &header, data) != 0
                    || ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_BIND_SERVICE, 0, 0) != 0)
                    ::_exit(6);
            }
            if (row.kind == Kind::subordinate) {
                // Root writes the map, as newuidmap does for the user; then the container's own user.
                char byte = 0;
                if (::unshare(CLONE_NEWUSER) != 0 || ::write(step[1], "u", 1) != 1 || ::read(mapped[0], &byte, 1) != 1
                    || ::setresgid(1000, 1000, 1000) != 0 || ::setresuid(1000, 1000, 1000) != 0)
                    ::_exit(4);
            }
            if (::chdir(row.worksIn.c_str()) != 0)
                ::_exit(5);
            const char* argv[] = {"sleep", "600", nullptr};
            ::execv(sleep.c_str(), const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(step[1]);
        ::close(mapped[0]);
        const Reaper reaper{holder};
        const auto procDir = "/proc/" + std::to_string(holder);
        if (row.kind == Kind::subordinate) {
            char byte = 0;
            ASSERT_EQ(::read(step[0], &byte, 1), 1) << row.what;
            for (const char* map : {"/uid_map", "/gid_map"}) {
                std::ofstream out(procDir + map);
                out << "0 100000 65536\n";
                ASSERT_TRUE(out.flush()) << row.what;
            }
            ASSERT_EQ(::write(mapped[1], "m", 1), 1);
        }
        ::close(mapped[1]);
        // Its end of the pipe closes in the middle of the exec (or as it gives up); its name and
        // credentials come later. Ready once the program sleeps, which it does until it is killed.
        char byte = 0;
        ssize_t got = 0;
        do
            got = ::read(step[0], &byte, 1);
        while (got > 0 || (got < 0 && errno == EINTR));
        ::close(step[0]);
        const auto sleeping = [&] {
            const std::string stat = test::fileContents(procDir + "/stat");
            return stat.find(" (sleep) S ") != std::string::npos;
        };
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             !sleeping() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(sleeping()) << row.what;
        std::error_code error;
        ASSERT_EQ(std::filesystem::read_symlink(procDir + "/exe", error), sleep) << row.what;

        const auto verdict = test::runInChild([&]() -> std::string {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(userGroup, userGroup, userGroup) != 0
                || ::setresuid(user, user, user) != 0)
                return "could not become the user";
            const auto answer = askWithOnly(holder, tree);
            if (answer != row.expect)
                return "answered " + describe(answer);
            // Unknown because the holder could not be read: it is named, so that the user may close it.
            const auto named = UnknownReason::of(UnknownReason::Kind::process, holder, "sleep");
            if (answer.isUnknown() && answer.reason() != named)
                return "unknown, but not for process " + std::to_string(holder) + " \"sleep\"";
            return std::string();
        });
        EXPECT_EQ(verdict.failure, "") << row.what;
    }
}

namespace {

// Binds and listens on a unix socket by `name` (as bind is given it, relative or not): its descriptor.
int listenOn(const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0 ? fd : -1;
}

// Registers `file` with a new io_uring in `slot` of a table of `slots`.
std::string registerInSlot(const std::filesystem::path& file, unsigned slot, unsigned slots, int* ringOut = nullptr)
{
    io_uring_params parameters {};
    const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &parameters));
    if (ring < 0)
        return "skip: no io_uring here";
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < slots)
        return "skip: a table of " + std::to_string(slots) + " files is over this machine's descriptor limit";
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, slots);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> table(slots, -1);
    table[slot] = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool registered =
        table[slot] >= 0 && ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES, table.data(), slots) == 0;
    ::close(table[slot]);
    if (ringOut)
        *ringOut = ring;
    return registered ? std::string() : std::string("registering failed: ") + std::strerror(errno);
}

// A ring whose lock another thread holds, and keeps: it registers an update whose description lies in a
// page nobody has filled yet, and the kernel waits for that page with the lock held.
std::string registerInBusyRing(const std::filesystem::path& file)
{
    int ring = -1;
    if (auto failure = registerInSlot(file, 0, 1, &ring); !failure.empty())
        return failure;
    const int faults = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
    if (faults < 0)
        return "skip: userfaultfd is not allowed here (needs root, or vm.unprivileged_userfaultfd)";
    uffdio_api api {UFFD_API, 0, 0};
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uffdio_register region {};
    region.range = {reinterpret_cast<std::uint64_t>(page), 4096};
    region.mode = UFFDIO_REGISTER_MODE_MISSING;
    if (::ioctl(faults, UFFDIO_API, &api) != 0 || page == MAP_FAILED || ::ioctl(faults, UFFDIO_REGISTER, &region) != 0)
        return "skip: userfaultfd cannot watch a page here";
    std::thread([ring, page] { ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES_UPDATE, page, 1); }).detach();
    // The thread waits in the kernel, the lock held, once the page's fault is reported.
    uffd_msg message {};
    return ::read(faults, &message, sizeof message) == ssize_t(sizeof message) && message.event == UFFD_EVENT_PAGEFAULT
        ? std::string()
        : std::string("the update never waited for its page");
}

} // namespace

// What a process holds without a name in the tree: a mapping of the asked file through another hard
// link, a unix socket bound in the tree (by any name bind takes), a file registered with an io_uring
// (in any slot, its ring busy or not, in another mount namespace). Each holder closes the descriptor it
// used and works beside the tree. A removed file of the tree holds nothing; controls beside the tree,
// named the same odd ways, stay a known "no".
TEST(ProcInspector, InUseSeesWhatAProcessHoldsWithoutANameInTheTree)
{
    struct Row {
        const char* what;
        const char* asked; // below the base
        std::function<std::string(const std::filesystem::path& base)> hold;
        Expect expect;
    };
    const auto mapVia = [](const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        void* map = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return map == MAP_FAILED ? std::string("mapping failed") : std::string();
    };
    const auto listenAt = [](const std::filesystem::path& path) {
        if (path.native().size() >= sizeof(sockaddr_un::sun_path))
            return std::string("skip: the socket's path is too long");
        return listenOn(path.native()) >= 0 ? std::string() : std::string("listening failed");
    };
    // Bound by a name relative to the binder's working folder.
    const auto listenIn = [](const std::filesystem::path& folder) {
        return ::chdir(folder.c_str()) == 0 && listenOn("s") >= 0 ? std::string() : std::string("listening failed");
    };
    const auto registerWithRing = [](const std::filesystem::path& file) {
        io_uring_params parameters {};
        const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &parameters));
        if (ring < 0)
            return std::string("skip: no io_uring here");
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const bool registered = fd >= 0 && ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES, &fd, 1) == 0;
        ::close(fd);
        return registered ? std::string() : std::string("registering failed");
    };
    // Files that lie in no folder, and a slot left empty.
    const auto registerUnnamed = []() -> std::string {
        io_uring_params parameters {};
        const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &parameters));
        if (ring < 0)
            return "skip: no io_uring here";
        int pipeEnds[2];
        int pair[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return "no pipe or socket";
        int table[] = {pipeEnds[0], pair[0], static_cast<int>(::syscall(SYS_eventfd2, 0, EFD_CLOEXEC)), -1};
        const bool registered = table[2] >= 0 && ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES, table, 4) == 0;
        for (const int fd : {pipeEnds[0], pipeEnds[1], pair[0], pair[1], table[2]})
            ::close(fd);
        return registered ? std::string() : std::string("registering failed");
    };
    const auto registerEmpty = []() -> std::string {
        io_uring_params parameters {};
        const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &parameters));
        if (ring < 0)
            return "skip: no io_uring here";
        int table[] = {-1, -1, -1, -1};
        return ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES, table, 4) == 0 ? "" : "registering failed";
    };
    // As conmon binds its attach socket: through a descriptor of the folder, closed after.
    const auto viaDescriptor = [](const std::filesystem::path& folder) {
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
        const bool bound = fd >= 0 && listenOn("/proc/self/fd/" + std::to_string(fd) + "/s") >= 0;
        ::close(fd);
        return bound ? std::string() : std::string("listening failed");
    };
    const auto listenFromOwnNetwork = [](const std::filesystem::path& socket) -> std::string {
        if (!test::ownNamespaces(CLONE_NEWNET))
            return "skip: no network namespace here";
        return listenOn(socket.native()) >= 0 ? "" : "listening failed";
    };
    const Row rows[] = {
        {"maps the asked file through another hard link", "tree/f.txt",
         [&](auto& b) {
             return ::link((b / "tree/f.txt").c_str(), (b / "beside/alias").c_str()) == 0 ? mapVia(b / "beside/alias")
                                                                                            : "link failed";
         },
         Expect::notNo},
        {"listens on a unix socket bound in the tree", "tree", [&](auto& b) { return listenAt(b / "tree/s"); },
         Expect::notNo},
        {"registers a file of the tree with an io_uring", "tree", [&](auto& b) { return registerWithRing(b / "tree/f.txt"); },
         Expect::notNo},
        {"control: holds a removed file of the tree", "tree",
         [](auto& b) {
             const int fd = ::open((b / "tree/f.txt").c_str(), O_RDONLY);
             return fd >= 0 && ::unlink((b / "tree/f.txt").c_str()) == 0 ? std::string() : std::string("remove failed");
         },
         Expect::no},
        {"control: maps another file beside the tree", "tree/f.txt", [&](auto& b) { return mapVia(b / "beside/g.txt"); },
         Expect::no},
        {"control: listens on a unix socket bound beside the tree", "tree",
         [&](auto& b) { return listenAt(b / "beside/s"); }, Expect::no},
        {"control: registers a file beside the tree with an io_uring", "tree",
         [&](auto& b) { return registerWithRing(b / "beside/g.txt"); }, Expect::no},
        // Named by their last component alone, as kernels before 6.14 name them, they may be files of the tree.
        {"control: registers a pipe, a socket, an anonymous file and an empty slot with an io_uring", "tree",
         [&](auto&) { return registerUnnamed(); }, inuse::RingVerdict::running().lastNames ? Expect::notNo : Expect::no},
        // Listed as a size with no slot, which only 6.14 and 6.15 also print for a busy ring.
        {"control: registers a table of empty slots with an io_uring", "tree", [&](auto&) { return registerEmpty(); },
         inuse::RingVerdict::running().wholeOrNothing || inuse::RingVerdict::running().lastNames ? Expect::no
                                                                                               : Expect::notNo},
        {"binds a socket in the tree through /proc/self/fd/N/, N closed after", "tree",
         [&](auto& b) { return viaDescriptor(b / "tree"); }, Expect::notNo},
        // The kernel opens a socket's file for one who may administer its network namespace; a user's whose
        // name leads nowhere lies in the tree only if the tree lists it.
        {"control: binds a socket beside the tree through /proc/self/fd/N/, N closed after", "tree",
         [&](auto& b) { return viaDescriptor(b / "beside"); }, Expect::no},
        {"binds a socket in the tree by a relative name", "tree", [&](auto& b) { return listenIn(b / "tree"); },
         Expect::notNo},
        {"control: binds a socket beside the tree by a relative name", "tree", [&](auto& b) { return listenIn(b / "beside"); },
         Expect::no},
        {"listens chrooted above the tree, its socket in the tree", "tree",
         [&](auto& b) -> std::string {
             // Root stays in the machine's mount namespace, whose first process is not chrooted.
             if ((::geteuid() != 0 && !test::ownNamespaces(CLONE_NEWNS)) || ::chroot(b.c_str()) != 0 || ::chdir("/") != 0)
                 return "skip: cannot chroot here";
             return listenOn("/tree/s") >= 0 ? "" : "listening failed";
         },
         Expect::notNo},
        {"listens in the tree, then moves to a network namespace of its own", "tree",
         [&](auto& b) -> std::string {
             if (listenOn((b / "tree/s").native()) < 0)
                 return "listening failed";
             return test::ownNamespaces(CLONE_NEWNET) ? "" : "skip: no network namespace here";
         },
         Expect::notNo},
        {"listens in the tree from a network namespace of its own, as a container does", "tree",
         [&](auto& b) { return listenFromOwnNetwork(b / "tree/s"); }, Expect::notNo},
        {"control: listens beside the tree from a network namespace of its own", "tree",
         [&](auto& b) { return listenFromOwnNetwork(b / "beside/s"); }, Expect::no},
        {"listens in an asked folder whose name holds a line feed", "tr\nee",
         [&](auto& b) {
             std::filesystem::create_directory(b / "tr\nee");
             return listenOn((b / "tr\nee/s").native()) >= 0 ? "" : "listening failed";
         },
         Expect::notNo},
        {"listens in the tree while another process's sockets forge its line of the text table", "tree",
         [&](auto& b) -> std::string {
             const int victim = listenOn((b / "tree/s").native());
             struct stat facts {};
             int forged[2];
             if (victim < 0 || ::fstat(victim, &facts) != 0 || ::pipe(forged) != 0)
                 return "listening failed";
             if (::fork() == 0) {
                 ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                 bool bound = ::chdir((b / "beside").c_str()) == 0;
                 // The forged line's path is a folder below the forger's folder of the first line.
                 for (int i = 0; i < 64 && bound; ++i) {
                     const std::string line = std::to_string(i) + "\n0000000000000000: 00000002 00000000 00010000 0001 01 "
                         + std::to_string(facts.st_ino) + " ";
                     bound = ::mkdir(line.c_str(), 0755) == 0 && listenOn(line + "/nowhere") >= 0;
                 }
                 (void)!::write(forged[1], bound ? "r" : "f", 1);
                 for (;;)
                     ::pause();
             }
             char said = 0;
             return ::read(forged[0], &said, 1) == 1 && said == 'r' ? "" : "forging failed";
         },
         Expect::notNo},
        {"registers a file of the tree with an io_uring in slot 10000", "tree",
         [&](auto& b) { return registerInSlot(b / "tree/f.txt", 10000, 10001); }, Expect::notNo},
        {"registers, in its last slot, a file of the tree whose name ends in a line feed, asked about that file",
         "tree/f\n",
         [&](auto& b) {
             std::ofstream(b / "tree/f\n") << "x";
             return registerInSlot(b / "tree/f\n", 1, 2);
         },
         Expect::notNo},
        {"control: registers a file beside the tree whose name holds a space", "tree",
         [&](auto& b) {
             std::ofstream(b / "beside/g h.txt") << "x";
             return registerInSlot(b / "beside/g h.txt", 3, 4);
         },
         Expect::no},
        {"registers a file of the tree with an io_uring whose lock is held", "tree",
         [&](auto& b) { return registerInBusyRing(b / "tree/f.txt"); }, Expect::notNo},
        {"registers a file of the tree with an io_uring in a mount namespace where the tree is bound beside",
         "tree",
         [&](auto& b) -> std::string {
             std::filesystem::create_directory(b / "view");
             std::ofstream(b / "view/f.txt") << "x";
             if (!test::ownNamespaces(CLONE_NEWNS) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                 || !bindMount(b / "tree", b / "view"))
                 return "skip: no mount namespace here";
             return registerWithRing(b / "view/f.txt");
         },
         Expect::notNo},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        dir.writeFile("tree/f.txt", "x");
        dir.writeFile("beside/g.txt", "x");
        const Holder holder([&] {
            auto failure = row.hold(base);
            // A chrooted holder names the folder beside from its root.
            return failure.empty() && ::chdir((base / "beside").c_str()) != 0 && ::chdir("/beside") != 0 ? "chdir failed"
                                                                                                            : failure;
        });
        if (here.notRunHere(row.what, holder.failure()))
            continue;
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        const auto answer = askWithOnly(holder.pid(), base / row.asked);
        if (row.expect == Expect::no)
            EXPECT_EQ(answer, ProcessQuery<bool>::known(false)) << row.what << ": answered " << describe(answer);
        else
            EXPECT_NE(answer, ProcessQuery<bool>::known(false)) << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// A ring whose lock its holder keeps taking (it updates another slot without pause): the kernel leaves
// the table out of every fdinfo read that meets the lock taken. The file of the tree it holds in slot 0 is
// never taken for none, over 100 questions.
TEST(ProcInspector, ARingWhoseLockIsOftenTakenIsNeverFree)
{
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    dir.writeFile("tree/f.txt", "x");
    dir.writeFile("beside/g.txt", "x");
    const Holder holder([&]() -> std::string {
        int ring = -1;
        constexpr unsigned slots = 1024;
        if (auto failure = registerInSlot(base / "tree/f.txt", 0, slots, &ring); !failure.empty())
            return failure;
        // Many slots at a time, so that the lock is taken most of the time.
        std::thread([ring, fds = std::vector<int>(slots - 1, ::open((base / "beside/g.txt").c_str(), O_RDONLY | O_CLOEXEC))] {
            for (;;) {
                io_uring_files_update update {};
                update.offset = 1;
                update.fds = reinterpret_cast<std::uint64_t>(fds.data());
                ::syscall(SYS_io_uring_register, ring, IORING_REGISTER_FILES_UPDATE, &update, fds.size());
            }
        }).detach();
        return ::chdir((base / "beside").c_str()) == 0 ? "" : "chdir failed";
    });
    if (holder.failure().starts_with("skip: "))
        GTEST_SKIP() << holder.failure().substr(6);
    ASSERT_TRUE(holder.ready()) << holder.failure();
    int no = 0;
    int unknown = 0;
    for (int question = 0; question < 100; ++question) {
        const auto answer = askWithOnly(holder.pid(), base / "tree");
        no += answer == ProcessQuery<bool>::known(false);
        unknown += answer.isUnknown();
    }
    std::cout << 100 - no - unknown << " yes, " << unknown << " unknown, " << no << " no of 100" << std::endl;
    EXPECT_EQ(no, 0);
}

// Every route by which a process can reach a folder without naming it: through a bind mount of part of
// it, from another mount namespace, through an overlay, a mount inside it, a mount taken away, a thread
// that outlives its process's first one, a folder too deep to name whose parents refuse the walk up,
// a mount hidden under a later one. Each must answer "yes" or "unknown", never "no"; the controls, where
// nothing holds the folder, stay a known "no".
TEST(ProcInspector, InUseFollowsEveryMountNamespaceAndThread)
{
    struct Row {
        const char* what;
        // Run in the lab before the holder starts, and after it is ready; a text is a failure.
        std::function<std::string(const std::filesystem::path& base)> before;
        std::function<std::string(const std::filesystem::path& base)> holder;
        std::function<std::string(const std::filesystem::path& base, pid_t holder)> after;
        Expect expect;
        // Why a normal user gets another answer, for a row that holds for root alone.
        const char* rootOnly = nullptr;
    };
    const auto chdirTo = [](const std::filesystem::path& folder) {
        return ::chdir(folder.c_str()) == 0 ? std::string() : "chdir " + folder.native() + " failed";
    };
    const auto openAndLeave = [](const std::filesystem::path& file, int flags, const std::filesystem::path& away) {
        if (::open(file.c_str(), flags | O_CLOEXEC, 0600) < 0)
            return "open " + file.native() + " failed";
        return ::chdir(away.c_str()) == 0 ? std::string() : std::string("chdir failed");
    };
    // Binds `from` at `to` in a mount namespace of the holder's own, then does `then` there.
    const auto ownNamespace = [](const std::filesystem::path& from, const std::filesystem::path& to,
                                 const std::function<std::string()>& then) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("own namespace failed");
        return bindMount(from, to) ? then() : std::string("bind in own namespace failed");
    };
    // `lower` may list several folders, split by colons.
    const auto overlay = [](const std::filesystem::path& base, const std::string& lower,
                            const std::filesystem::path& upper, const char* source = "overlay") {
        const std::string options = "lowerdir=" + lower + ",upperdir=" + upper.native() + ",workdir="
            + (base / "work").native();
        return ::mount(source, (base / "merged").c_str(), "overlay", 0, options.c_str()) == 0
            ? std::string()
            : std::string("skip: no overlay here");
    };
    // mount(2) takes an empty source, which the table then writes as an empty field.
    const auto emptySource = [&](const std::filesystem::path& base, const char* type, bool shared) {
        const auto point = std::string(type) == "overlay" ? base / "merged" : base / "tree/tm";
        auto failure = std::string(type) == "overlay" ? overlay(base, (base / "tree").native(), base / "upper", "")
            : ::mount("", point.c_str(), "tmpfs", 0, nullptr) == 0 ? std::string() : "tmpfs failed";
        if (failure.empty() && std::string(type) == "tmpfs")
            std::filesystem::create_directory(point / "d");
        if (failure.empty() && shared && ::mount(nullptr, point.c_str(), nullptr, MS_SHARED, nullptr) != 0)
            failure = "making it shared failed";
        return failure;
    };
    // Lower folders whose names the kernel keeps as given: one added by lowerdir+ whose backslash is its
    // own (a link to the tree, where a look-alike without it lies beside), and one given to lowerdir with
    // a lone backslash at the end, which the kernel drops (a look-alike with it lies beside).
    const auto backslashOverlay = [](const std::filesystem::path& base, bool added) {
        const auto merged = base / "merged";
        if (added) {
            std::filesystem::create_directory_symlink(base / "tree", base / "l\\t");
            std::filesystem::create_directory(base / "lt");
            const int fs = ::fsopen("overlay", FSOPEN_CLOEXEC);
            const auto set = [&](const char* key, const std::filesystem::path& value) {
                return ::fsconfig(fs, FSCONFIG_SET_STRING, key, value.c_str(), 0) == 0;
            };
            const bool made = fs >= 0 && set("lowerdir+", base / "l\\t") && set("upperdir", base / "upper")
                && set("workdir", base / "work") && ::fsconfig(fs, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) == 0;
            const int mount = made ? ::fsmount(fs, FSMOUNT_CLOEXEC, 0) : -1;
            const bool moved = mount >= 0 && ::move_mount(mount, "", AT_FDCWD, merged.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
            ::close(mount);
            ::close(fs);
            return moved ? std::string() : std::string("skip: no lowerdir+ for overlays here");
        }
        std::filesystem::create_directory(base / "tree\\");
        const std::string options = "upperdir=" + (base / "upper").native() + ",workdir=" + (base / "work").native()
            + ",lowerdir=" + (base / "tree").native() + "\\";
        return ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0 ? std::string()
                                                                                       : std::string("skip: no overlay here");
    };
    const auto detach = [](const std::filesystem::path& point) {
        return ::umount2(point.c_str(), MNT_DETACH) == 0 ? std::string() : "detach failed";
    };
    // The overlay's folders named relative to the folder it was mounted from, `base` or `base/x`, not the
    // one two levels above its mount point, where folders of the same names lie as decoys.
    const auto relativeOverlay = [](const std::filesystem::path& base, const char* tool, const char* lower) {
        const auto point = base / "s/c/merged";
        for (const char* folder : {"s/c/merged", "s/c/up", "s/c/wk", "s/lo"})
            std::filesystem::create_directories(base / folder);
        for (const char* folder : {"c/up", "c/wk"})
            std::filesystem::create_directories(base / tool / folder);
        std::filesystem::create_directory_symlink(base / lower, base / tool / "lo");
        const FileDescriptor from(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const bool mounted = ::chdir((base / tool).c_str()) == 0
            && ::mount("overlay", point.c_str(), "overlay", 0, "lowerdir=lo,upperdir=c/up,workdir=c/wk") == 0;
        return ::fchdir(from.get()) == 0 && mounted ? std::string() : std::string("skip: no overlay here");
    };
    // After the mount, the overlay's lower folder gets the tree's name and a new folder its old one.
    const auto renameLower = [](const std::filesystem::path& base, pid_t) {
        struct statx work {};
        if (::statx(AT_FDCWD, (base / "work/work").c_str(), 0, STATX_BTIME, &work) != 0 || !(work.stx_mask & STATX_BTIME))
            return std::string("skip: no birth times here");
        // The change must come after the overlay's work folder was made, on the clock file times use.
        for (struct statx probe {};;) {
            std::ofstream(base / "beside/probe") << "x";
            if (::statx(AT_FDCWD, (base / "beside/probe").c_str(), 0, STATX_CTIME, &probe) != 0)
                return std::string("stat failed");
            if (std::pair(probe.stx_ctime.tv_sec, probe.stx_ctime.tv_nsec) > std::pair(work.stx_btime.tv_sec, work.stx_btime.tv_nsec))
                break;
            std::this_thread::yield();
        }
        std::error_code error;
        std::filesystem::rename(base / "tree", base / "gone", error);
        if (!error)
            std::filesystem::rename(base / "lower", base / "tree", error);
        if (!error)
            std::filesystem::create_directory(base / "lower", error);
        return error ? "renaming failed: " + error.message() : std::string();
    };
    const auto none = [](const std::filesystem::path&) { return std::string(); };
    const auto noAfter = [](const std::filesystem::path&, pid_t) { return std::string(); };

    const Row rows[] = {
        {"works in a bind mount of a subfolder", [](auto& b) { return bindMount(b / "tree/sub", b / "view") ? "" : "bind failed"; },
         [&](auto& b) { return chdirTo(b / "view/deep"); }, noAfter, Expect::notNo},
        {"works at the top of a bind mount of a subfolder",
         [](auto& b) { return bindMount(b / "tree/sub", b / "view") ? "" : "bind failed"; },
         [&](auto& b) { return chdirTo(b / "view"); }, noAfter, Expect::notNo},
        {"holds a file through a bind mount of a subfolder",
         [](auto& b) { return bindMount(b / "tree/sub", b / "view") ? "" : "bind failed"; },
         [&](auto& b) { return openAndLeave(b / "view/f.txt", O_RDONLY, b / "beside"); }, noAfter, Expect::notNo},
        {"works where another namespace bound the tree", none,
         [&](auto& b) { return ownNamespace(b / "tree", b / "own", [&] { return chdirTo(b / "own/sub"); }); }, noAfter, Expect::notNo},
        {"holds a file where another namespace bound the tree", none,
         [&](auto& b) {
             return ownNamespace(b / "tree", b / "own",
                                 [&] { return openAndLeave(b / "own/file.txt", O_RDONLY, b / "beside"); });
         },
         noAfter, Expect::notNo},
        {"works where another namespace bound a subfolder", none,
         [&](auto& b) { return ownNamespace(b / "tree/sub", b / "own", [&] { return chdirTo(b / "own/deep"); }); }, noAfter,
         Expect::notNo},
        {"holds a file where another namespace bound a subfolder", none,
         [&](auto& b) {
             return ownNamespace(b / "tree/sub", b / "own",
                                 [&] { return openAndLeave(b / "own/f.txt", O_RDONLY, b / "beside"); });
         },
         noAfter, Expect::notNo},
        {"works in an overlay over the tree", [&](auto& b) { return overlay(b, (b / "tree").native(), b / "upper"); },
         [&](auto& b) { return chdirTo(b / "merged/sub"); }, noAfter, Expect::notNo},
        {"reads a file of an overlay over the tree", [&](auto& b) { return overlay(b, (b / "tree").native(), b / "upper"); },
         [&](auto& b) { return openAndLeave(b / "merged/file.txt", O_RDONLY, b / "beside"); }, noAfter, Expect::notNo},
        {"works in an overlay whose second lower folder is the tree",
         [&](auto& b) { return overlay(b, (b / "lower").native() + ":" + (b / "tree").native(), b / "upper"); },
         [&](auto& b) { return chdirTo(b / "merged"); }, noAfter, Expect::notNo},
        {"writes through an overlay whose upper folder is the tree",
         [&](auto& b) { return overlay(b, (b / "lower").native(), b / "tree"); },
         [&](auto& b) { return openAndLeave(b / "merged/new.txt", O_WRONLY | O_CREAT, b / "beside"); }, noAfter,
         Expect::notNo},
        {"works in a tmpfs mounted in the tree, through another mount of it",
         [](auto& b) {
             if (::mount("tmpfs", (b / "tree/tm").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             std::filesystem::create_directory(b / "tree/tm/d");
             return bindMount(b / "tree/tm", b / "view") ? std::string() : std::string("bind failed");
         },
         [&](auto& b) { return chdirTo(b / "view/d"); }, noAfter, Expect::notNo},
        {"works in a copy of the tree that was taken away",
         [](auto& b) { return bindMount(b / "tree", b / "view") ? "" : "bind failed"; },
         [&](auto& b) { return chdirTo(b / "view/sub"); },
         [](auto& b, pid_t) { return ::umount2((b / "view").c_str(), MNT_DETACH) == 0 ? "" : "detach failed"; },
         Expect::notNo},
        {"keeps the tree in a thread that outlives the first one", none,
         [&](auto& b) {
             if (::open((b / "tree/file.txt").c_str(), O_RDONLY) < 0 || ::chdir((b / "tree/sub").c_str()) != 0)
                 return std::string("holding failed");
             pthread_t thread;
             if (::pthread_create(&thread, nullptr, [](void*) -> void* { for (;;) ::pause(); }, nullptr) != 0)
                 return std::string("thread failed");
             // The first thread says it is ready, then ends; the process lives on in the other one.
             static const auto end = [](int) { ::syscall(SYS_exit, 0); };
             ::signal(SIGUSR1, +end);
             return std::string();
         },
         [](auto&, pid_t holder) {
             // To the first thread itself: a signal to the process may reach the other one.
             ::syscall(SYS_tgkill, holder, holder, SIGUSR1);
             // Nothing tells of its end; once ended it stays so while the other thread lives.
             const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             do {
                 if (test::fileContents("/proc/" + std::to_string(holder) + "/status").find("State:\tZ")
                     != std::string::npos)
                     return std::string();
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             } while (std::chrono::steady_clock::now() < until);
             return std::string("the first thread did not end");
         },
         Expect::notNo},
        {"works in a tree mounted over a hidden mount",
         [](auto& b) {
             if (::mount("tmpfs", (b / "x/a").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             return bindMount(b / "tree", b / "x") ? std::string() : std::string("bind failed");
         },
         [&](auto& b) { return chdirTo(b / "x/a/w"); }, noAfter, Expect::notNo},
        {"works in an overlay over the tree whose source is empty", [&](auto& b) { return emptySource(b, "overlay", false); },
         [&](auto& b) { return chdirTo(b / "merged/sub"); }, noAfter, Expect::notNo},
        {"works in a shared overlay over the tree whose source is empty", [&](auto& b) { return emptySource(b, "overlay", true); },
         [&](auto& b) { return chdirTo(b / "merged/sub"); }, noAfter, Expect::notNo},
        {"works in a tmpfs whose source is empty, mounted in the tree", [&](auto& b) { return emptySource(b, "tmpfs", false); },
         [&](auto& b) { return chdirTo(b / "tree/tm/d"); }, noAfter, Expect::notNo},
        {"works in an overlay whose lower folder, added by lowerdir+, has a backslash of its own",
         [&](auto& b) { return backslashOverlay(b, true); }, [&](auto& b) { return chdirTo(b / "merged/sub"); }, noAfter,
         Expect::notNo},
        {"works in an overlay whose lower folder was named with a lone backslash at the end",
         [&](auto& b) { return backslashOverlay(b, false); }, [&](auto& b) { return chdirTo(b / "merged/sub"); }, noAfter,
         Expect::notNo},
        {"holds a file of an overlay over the tree that was taken away",
         [&](auto& b) { return overlay(b, (b / "tree").native(), b / "upper"); },
         [&](auto& b) { return openAndLeave(b / "merged/file.txt", O_RDONLY, b / "beside"); },
         [&](auto& b, pid_t) { return detach(b / "merged"); }, Expect::notNo},
        {"works in an overlay whose relative folders were named from elsewhere, beside decoys",
         [&](auto& b) { return relativeOverlay(b, ".", "tree/sub"); },
         [&](auto& b) { return chdirTo(b / "s/c/merged/deep"); }, noAfter, Expect::notNo},
        {"works in an overlay whose lower folder was renamed to the tree, a new one made under its name",
         [&](auto& b) { return overlay(b, (b / "lower").native(), b / "upper"); },
         [&](auto& b) { return chdirTo(b / "merged"); }, renameLower, Expect::notNo},
        {"maps a file named as if removed, in a mount of the tree only its own namespace has", none,
         [&](auto& b) {
             if (::unshare(CLONE_NEWNS) != 0 || ::mount("tmpfs", (b / "tree/tm").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("own tmpfs failed");
             const auto file = b / "tree/tm/m (deleted)";
             const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             const bool mapped = fd >= 0 && ::ftruncate(fd, 4096) == 0
                 && ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
             ::close(fd);
             return mapped ? std::string() : std::string("mapping failed");
         },
         noAfter, Expect::notNo},
        {"control: works beside the tree", none, [&](auto& b) { return chdirTo(b / "beside"); }, noAfter, Expect::no},
        {"control: an overlay whose folders cannot be confirmed, none named in the tree or above it",
         [&](auto& b) { return relativeOverlay(b, "x", "lower"); },
         [&](auto& b) { return chdirTo(b / "beside"); }, noAfter, Expect::no},
        {"control: works in a bind of a folder beside the tree, taken away",
         [](auto& b) { return bindMount(b / "beside", b / "view") ? "" : "bind failed"; },
         [&](auto& b) { return chdirTo(b / "view"); }, [&](auto& b, pid_t) { return detach(b / "view"); }, Expect::no,
         "only root may open a file by its handle, which places a mount no table lists"},
        {"control: works beside the tree that another namespace bound", none,
         [&](auto& b) { return ownNamespace(b / "tree", b / "own", [&] { return chdirTo(b / "beside"); }); }, noAfter, Expect::no},
        {"control: works in a mount that a bind of the tree hides",
         [](auto& b) {
             if (::mount("tmpfs", (b / "x/a").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             std::filesystem::create_directory(b / "x/a/w");
             return std::string();
         },
         [&](auto& b) { return chdirTo(b / "x/a/w"); },
         [](auto& b, pid_t) { return bindMount(b / "tree", b / "x") ? "" : "bind failed"; }, Expect::no},
        {"control: works in an overlay over another folder", [&](auto& b) { return overlay(b, (b / "lower").native(), b / "upper"); },
         [&](auto& b) { return chdirTo(b / "merged"); }, noAfter, Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        if (row.rootOnly && ::geteuid() != 0 && here.notRunHere(row.what, std::string("skip: ") + row.rootOnly))
            continue;
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        for (const char* folder : {"tree/sub/deep", "tree/a/w", "tree/tm", "beside", "view", "own", "x/a", "lower",
                                   "upper", "work", "merged"})
            std::filesystem::create_directories(base / folder);
        for (const char* file : {"tree/file.txt", "tree/sub/f.txt", "lower/l.txt"})
            dir.writeFile(file, "x");
        const auto verdict = inOwnMounts([&]() -> std::string {
            if (auto failure = row.before(base); !failure.empty())
                return failure;
            const Holder holder([&] { return row.holder(base); });
            if (!holder.ready())
                return "the holder could not prepare: " + holder.failure();
            if (auto failure = row.after(base, holder.pid()); !failure.empty())
                return failure;
            const auto answer = askWithOnly(holder.pid(), base / "tree");
            return judged(row.expect, answer);
        });
        expectRow(here, verdict, row.what);
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// The one who works in the folder is not yet started when the check lists the processes: what it
// finds only on a second listing must still count. The relay runs in a process namespace of its own,
// whose /proc shows it alone, so the machine's other processes neither slow nor sway the answers. Its
// members hand over on their own every 2 or 20 ms, or exactly while the check reads the member it
// listed: that member then ends before its links are read, and only a new listing finds the next.
TEST(ProcInspector, AFolderHandedFromProcessToProcessIsNeverFree)
{
    test::TempDir dir;
    const auto tree = std::filesystem::canonical(dir.makeDir("tree"));
    const auto procRoot = dir.makeDir("proc");
    constexpr int onRead = 0;
    test::TableRows here;
    for (const int hopMs : {2, 20, onRead}) {
        const auto verdict = inOwnMounts([&]() -> std::string {
            if (::unshare(CLONE_NEWPID) != 0)
                return "skip: no process namespace";
            // ready: the first member works in the tree. order and handed: a member's id in the
            // namespace, to hand over now; its successor works in the tree and it is gone.
            int ready[2];
            int order[2];
            int handed[2];
            if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(order, O_CLOEXEC) != 0 || ::pipe2(handed, O_CLOEXEC) != 0)
                return "pipe failed";
            // The namespace's first process shows it in a /proc of its own and reaps the relay's ended
            // members; each member works in the tree, starts the next one there and ends.
            const pid_t first = startFirstProcess(procRoot, [&] {
                sigset_t handOver;
                sigemptyset(&handOver);
                sigaddset(&handOver, SIGUSR1);
                ::sigprocmask(SIG_BLOCK, &handOver, nullptr);
                if (::fork() == 0) {
                    if (::chdir(tree.c_str()) != 0)
                        ::_exit(3);
                    (void)!::write(ready[1], "r", 1);
                    for (;;) {
                        if (hopMs == onRead) {
                            int signal = 0;
                            ::sigwait(&handOver, &signal);
                        } else {
                            const timespec hop {0, hopMs * 1000000L};
                            ::nanosleep(&hop, nullptr);
                        }
                        if (::fork() != 0)
                            ::_exit(0);
                    }
                }
                if (hopMs != onRead)
                    for (;;)
                        ::waitpid(-1, nullptr, 0);
                // Each order: the member is told to hand over and reaped; its successor, started
                // before it ended, already works in the tree.
                for (pid_t member = 0; ::read(order[0], &member, sizeof member) == sizeof member;) {
                    if (::kill(member, SIGUSR1) != 0 || ::waitpid(member, nullptr, 0) != member)
                        ::_exit(4);
                    (void)!::write(handed[1], "h", 1);
                }
            });
            ::close(ready[1]);
            char byte = 0;
            const bool started = first > 0 && ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            if (!started) {
                ::kill(first, SIGKILL);
                ::waitpid(first, nullptr, 0);
                return "skip: no /proc of its own";
            }
            ProcInspector::Options options;
            options.procRoot = procRoot;
            bool handedThisQuestion = false;
            std::string relayFailure;
            if (hopMs == onRead)
                options.linkReadFault = [&](const std::filesystem::path& link) {
                    // The first link read of a member: <proc>/<member>/task/...
                    const auto member = link.lexically_relative(procRoot).begin()->native();
                    if (handedThisQuestion || member == "1")
                        return 0;
                    handedThisQuestion = true;
                    const pid_t id = std::stoi(member);
                    char done = 0;
                    if (::write(order[1], &id, sizeof id) != sizeof id || ::read(handed[0], &done, 1) != 1)
                        relayFailure = "the relay did not hand over";
                    return 0;
                };
            const ProcInspector inspector(options);
            int no = 0;
            int unknown = 0;
            for (int question = 0; question < 100 && relayFailure.empty(); ++question) {
                handedThisQuestion = false;
                const auto answer = inspector.pidsUsing(tree);
                no += answer == ProcessQuery<bool>::known(false);
                unknown += answer.isUnknown();
            }
            ::kill(first, SIGKILL);
            ::waitpid(first, nullptr, 0);
            if (!relayFailure.empty())
                return relayFailure;
            std::cout << "hand-over " << (hopMs == onRead ? "while read" : "every " + std::to_string(hopMs) + " ms")
                      << ": " << 100 - no - unknown << " yes, " << unknown << " unknown, " << no << " no of 100"
                      << std::endl;
            return no == 0 ? std::string() : std::to_string(no) + " of 100 answered no";
        });
        if (here.notRunHere("hand-over mode " + std::to_string(hopMs), verdict.failure))
            continue;
        EXPECT_FALSE(verdict.skipped);
        EXPECT_EQ(verdict.failure, "") << "hand-over mode " << hopMs;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// The kernel hands a process id out again once the process is gone (at once in a small process
// namespace, whose ids are few): a process the check read beside the tree ends, and a new one that got
// its id works in the tree, exactly while the check reads another process. The new one is read as new.
TEST(ProcInspector, AnIdHandedOutAgainDuringTheCheckNamesANewProcess)
{
    test::TempDir dir;
    const auto tree = std::filesystem::canonical(dir.makeDir("tree"));
    const auto beside = std::filesystem::canonical(dir.makeDir("beside"));
    const auto procRoot = dir.makeDir("proc");
    const auto verdict = inOwnMounts([&]() -> std::string {
        if (::unshare(CLONE_NEWPID) != 0)
            return "skip: no process namespace";
        int order[2];
        int answer[2];
        if (::pipe2(order, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0)
            return "pipe failed";
        // The namespace's first process shows it in a /proc of its own and starts its members: `reused`
        // beside the tree and `other` after it; on an order it ends `reused` and starts a process in the
        // tree or beside it, to which the kernel, told so, gives the same id.
        const pid_t first = startFirstProcess(procRoot, [&] {
            const auto start = [](const std::filesystem::path& in) {
                if (::chdir(in.c_str()) != 0)
                    ::_exit(4);
                const pid_t member = ::fork();
                if (member == 0)
                    for (;;)
                        ::pause();
                (void)!::chdir("/");
                return member;
            };
            pid_t reused = start(beside);
            const pid_t other = start(beside);
            const pid_t members[] = {reused, other};
            (void)!::write(answer[1], members, sizeof members);
            for (char where = 0; ::read(order[0], &where, 1) == 1;) {
                ::kill(reused, SIGKILL);
                ::waitpid(reused, nullptr, 0);
                std::ofstream last("/proc/sys/kernel/ns_last_pid");
                last << reused - 1;
                const pid_t next = last.flush() ? start(where == 't' ? tree : beside) : -1;
                (void)!::write(answer[1], &next, sizeof next);
            }
        });
        pid_t members[2] = {-1, -1};
        const bool started = first > 0 && ::read(answer[0], members, sizeof members) == sizeof members;
        const Reaper ender{first};
        if (!started)
            return "skip: no /proc of its own";
        const auto handTo = [&](char where) {
            pid_t next = -1;
            return ::write(order[1], &where, 1) == 1 && ::read(answer[0], &next, sizeof next) == sizeof next
                && next == members[0];
        };
        ProcInspector::Options options;
        options.procRoot = procRoot;
        bool handed = false;
        char handedInto = 't'; // the tree, or beside it for the control
        std::string failure;
        options.linkReadFault = [&](const std::filesystem::path& link) {
            if (!handed && *link.lexically_relative(procRoot).begin() == std::to_string(members[1])) {
                handed = true;
                if (!handTo(handedInto))
                    failure = "the kernel did not hand the id out again";
            }
            return 0;
        };
        const ProcInspector inspector(options);
        int no = 0;
        for (int question = 0; question < 100 && failure.empty(); ++question) {
            handed = false;
            no += inspector.pidsUsing(tree) == ProcessQuery<bool>::known(false);
            if (failure.empty() && !handTo('b'))
                failure = "the kernel did not hand the id out again";
        }
        if (!failure.empty())
            return failure.starts_with("the kernel") ? "skip: " + failure : failure;
        // The control: the id goes to a process beside the tree.
        handedInto = 'b';
        handed = false;
        const auto control = inspector.pidsUsing(tree);
        if (!failure.empty())
            return failure;
        if (control != ProcessQuery<bool>::known(false))
            return "the control answered " + describe(control);
        return no == 0 ? std::string() : std::to_string(no) + " of 100 answered no";
    });
    if (verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure.substr(6);
    EXPECT_FALSE(verdict.skipped);
    EXPECT_EQ(verdict.failure, "");
}

// The kernel compares two threads' folders and descriptors by ids of the asker's process namespace, and
// another namespace's /proc numbers its threads its own way. A process of a namespace of its own works
// beside the tree, and a thread of it that took folders of its own works in the tree; there they have
// the ids that two threads of one process have here, which share everything. Read from outside, the
// thread is read on its own.
TEST(ProcInspector, AThreadWithAFolderOfItsOwnIsReadWhateverIdsAnotherProcessNamespaceGivesIt)
{
    test::TempDir dir;
    const auto tree = std::filesystem::canonical(dir.makeDir("tree"));
    const auto beside = std::filesystem::canonical(dir.makeDir("beside"));
    const auto elsewhere = std::filesystem::canonical(dir.makeDir("elsewhere"));
    const auto procRoot = dir.makeDir("proc");
    const auto verdict = inOwnMounts([&]() -> std::string {
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0)
            return "pipe failed";
        const auto hear = [&](pid_t (&ids)[2]) {
            pollfd ready{told[0], POLLIN, 0};
            return ::poll(&ready, 1, 60000) == 1 && ::read(told[0], ids, sizeof ids) == sizeof ids;
        };
        const auto threadOf = [&](const std::function<bool()>& prepare) {
            std::thread([&] {
                const pid_t ids[] = {::getpid(), static_cast<pid_t>(::gettid())};
                if (!prepare())
                    ::_exit(7);
                (void)!::write(told[1], ids, sizeof ids);
                for (;;)
                    ::pause();
            }).join();
        };
        const pid_t pair = ::fork();
        if (pair == 0) {
            threadOf([] { return true; });
            ::_exit(0);
        }
        const Reaper pairEnder{pair};
        pid_t ids[2] = {};
        if (pair < 0 || !hear(ids))
            return "the pair of threads did not start";
        if (::unshare(CLONE_NEWPID) != 0)
            return "skip: no process namespace";
        const pid_t first = startFirstProcess(procRoot, [&] {
            const auto nextIs = [](pid_t id) {
                std::ofstream last("/proc/sys/kernel/ns_last_pid");
                last << id - 1;
                return static_cast<bool>(last.flush());
            };
            const pid_t member = nextIs(ids[0]) ? ::fork() : -1;
            if (member == 0) {
                if (::chdir(beside.c_str()) != 0 || !nextIs(ids[1]))
                    ::_exit(6);
                threadOf([&] { return ::unshare(CLONE_FS) == 0 && ::chdir(tree.c_str()) == 0; });
                ::_exit(0);
            }
            for (;;)
                ::pause();
        });
        const Reaper ender{first};
        pid_t there[2] = {};
        if (first < 0 || !hear(there))
            return "skip: no process namespace with a /proc of its own";
        if (there[0] != ids[0] || there[1] != ids[1])
            return "skip: the namespace gave other ids";
        ProcInspector::Options options;
        options.procRoot = procRoot;
        const ProcInspector inspector(options);
        const struct {
            const char* what;
            std::filesystem::path asked;
            ProcessQuery<bool> expect;
        } rows[] = {
            {"the folder the thread works in", tree, ProcessQuery<bool>::known(true)},
            {"the folder its first thread works in", beside, ProcessQuery<bool>::known(true)},
            {"a folder nobody uses", elsewhere, ProcessQuery<bool>::known(false)},
        };
        std::string failures;
        for (const auto& row : rows)
            if (const auto answer = inspector.pidsUsing(row.asked); answer != row.expect)
                failures += std::string(row.what) + " answered " + describe(answer) + "; ";
        return failures;
    });
    if (verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure.substr(6);
    EXPECT_FALSE(verdict.skipped);
    EXPECT_EQ(verdict.failure, "");
}

// What the check read may change before it answers: a mount made in the tree, a mount id handed to
// another mount, the asked folder or a folder above it renamed, or renamed away and back. Each is made
// exactly while the check reads the holder (its first link read), and the holder then moves into the
// changed place; a move back is made at its second link read, once its working folder was read under the
// name of then. A "no" read from the tables or names of before would be wrong. The control changes a
// table too, and stays a known "no".
TEST(ProcInspector, InUseLooksAgainWhenATableOrTheFolderChangesDuringTheCheck)
{
    using Change = std::function<std::string(const std::filesystem::path& base)>;
    struct Row {
        const char* what;
        Change before;
        // Done by the asker during the check; then the holder works in `moveTo`.
        Change during;
        const char* moveTo;
        Expect expect;
        Change then = {}; // at the next link read
        const char* asked = "tree";
    };
    const auto renamed = [](const char* from, const char* to) -> Change {
        return [=](const std::filesystem::path& b) {
            return ::rename((b / from).c_str(), (b / to).c_str()) == 0 ? std::string() : "rename failed";
        };
    };
    const auto mountId = [](const std::filesystem::path& path) {
        struct statx facts {};
        return ::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &facts) == 0 ? facts.stx_mnt_id : 0;
    };
    std::uint64_t heldId = 0;
    const Row rows[] = {
        {"a mount made in the tree", [](auto&) { return std::string(); },
         [](auto& b) {
             if (::mount("tmpfs", (b / "tree/tm").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             std::filesystem::create_directory(b / "tree/tm/d");
             return std::string();
         },
         "tree/tm/d", Expect::notNo},
        {"a mount id handed from another mount to a bind of the tree",
         [&](auto& b) {
             if (::mount("tmpfs", (b / "view").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             heldId = mountId(b / "view");
             return std::string();
         },
         [&](auto& b) {
             if (::umount2((b / "view").c_str(), 0) != 0 || !bindMount(b / "tree/sub", b / "view"))
                 return std::string("rebinding failed");
             // Only a reused id shows the route; another id is the first row's route again.
             if (mountId(b / "view") != heldId)
                 std::cout << "[   NOTE   ] the kernel gave the bind another mount id" << std::endl;
             return std::string();
         },
         "view/deep", Expect::notNo},
        {"the asked folder renamed", [](auto&) { return std::string(); },
         [](auto& b) {
             return ::rename((b / "tree").c_str(), (b / "moved").c_str()) == 0 ? std::string() : "rename failed";
         },
         "moved/sub", Expect::notNo},
        {"the asked folder renamed away and back", [](auto&) { return std::string(); }, renamed("tree", "moved"),
         "moved/sub", Expect::notNo, renamed("moved", "tree")},
        {"a folder above the asked one renamed away and back", [](auto&) { return std::string(); },
         renamed("tree", "moved"), "moved/sub/deep", Expect::notNo, renamed("moved", "tree"), "tree/sub"},
        {"control: a mount made beside the tree", [](auto&) { return std::string(); },
         [](auto& b) {
             if (::mount("tmpfs", (b / "beside").c_str(), "tmpfs", 0, nullptr) != 0)
                 return std::string("tmpfs failed");
             std::filesystem::create_directory(b / "beside/d");
             return std::string();
         },
         "beside/d", Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        for (const char* folder : {"tree/sub/deep", "tree/tm", "beside", "view", "elsewhere"})
            std::filesystem::create_directories(base / folder);
        const auto verdict = inOwnMounts([&]() -> std::string {
            if (auto failure = row.before(base); !failure.empty())
                return failure;
            int order[2];
            int done[2];
            if (::pipe2(order, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0)
                return "pipe failed";
            // The holder works elsewhere until told where to go.
            const Holder holder([&] {
                char go = 0;
                if (::chdir((base / "elsewhere").c_str()) != 0)
                    return std::string("chdir failed");
                std::thread([&, go]() mutable {
                    if (::read(order[0], &go, 1) == 1 && ::chdir((base / row.moveTo).c_str()) == 0)
                        (void)!::write(done[1], "d", 1);
                }).detach();
                return std::string();
            });
            if (!holder.ready())
                return "the holder could not prepare: " + holder.failure();
            test::TempDir procDir;
            const auto procRoot = procDir.makeDir("proc");
            std::filesystem::create_symlink("/proc/" + std::to_string(holder.pid()), procRoot / std::to_string(holder.pid()));
            ProcInspector::Options options;
            options.procRoot = procRoot;
            std::string failure;
            int reads = 0;
            bool changed = false;
            options.linkReadFault = [&](const std::filesystem::path&) {
                ++reads;
                if (reads == 2 && row.then && failure.empty())
                    failure = row.then(base);
                if (changed)
                    return 0;
                changed = true;
                char moved = 0;
                failure = row.during(base);
                if (failure.empty() && (::write(order[1], "g", 1) != 1 || ::read(done[0], &moved, 1) != 1))
                    failure = "the holder did not move";
                return 0;
            };
            const auto answer = ProcInspector(options).pidsUsing(base / row.asked);
            if (!failure.empty())
                return failure;
            if (!changed)
                return "nothing was changed during the check";
            return judged(row.expect, answer);
        });
        expectRow(here, verdict, row.what);
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Sandboxes come and go while the check runs: one ends while the check reads it, and the next one,
// started then, binds part of the tree and works in it. The kernel hands the ended sandbox's namespace
// number and mount ids out again, so the new one may look like the old one to a check that let the old
// one go; its work in the tree must still count.
TEST(ProcInspector, ASandboxStartedWhileTheCheckRunsIsReadFromItsOwnTable)
{
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    for (const char* folder : {"tree/sub/deep", "beside", "view"})
        std::filesystem::create_directories(base / folder);
    const auto sandbox = [&](const std::function<std::string()>& then) {
        return std::make_unique<Holder>([&, then] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("no mount namespace for the sandbox");
            return then();
        });
    };
    const auto verdict = inOwnMounts([&]() -> std::string {
        int no = 0;
        int reused = 0;
        constexpr int rounds = 100;
        for (int round = 0; round < rounds; ++round) {
            test::TempDir procDir;
            const auto procRoot = procDir.makeDir("proc");
            auto first = sandbox([&] {
                if (::mount("tmpfs", (base / "view").c_str(), "tmpfs", 0, nullptr) != 0)
                    return std::string("tmpfs failed");
                return ::chdir((base / "beside").c_str()) == 0 ? std::string() : std::string("chdir failed");
            });
            if (!first->ready())
                return first->failure();
            const auto firstSpace = std::filesystem::read_symlink("/proc/" + std::to_string(first->pid()) + "/ns/mnt");
            std::filesystem::create_symlink("/proc/" + std::to_string(first->pid()), procRoot / std::to_string(first->pid()));
            std::unique_ptr<Holder> next;
            std::string failure;
            ProcInspector::Options options;
            options.procRoot = procRoot;
            options.linkReadFault = [&](const std::filesystem::path&) {
                if (next || !failure.empty())
                    return 0;
                first.reset();
                next = sandbox([&] {
                    if (!bindMount(base / "tree/sub", base / "view"))
                        return std::string("bind failed");
                    return ::chdir((base / "view/deep").c_str()) == 0 ? std::string() : std::string("chdir failed");
                });
                if (!next->ready()) {
                    failure = next->failure();
                    return 0;
                }
                std::error_code error;
                reused += std::filesystem::read_symlink("/proc/" + std::to_string(next->pid()) + "/ns/mnt", error) == firstSpace;
                std::filesystem::create_symlink("/proc/" + std::to_string(next->pid()), procRoot / std::to_string(next->pid()));
                return 0;
            };
            const auto answer = ProcInspector(options).pidsUsing(base / "tree");
            if (!failure.empty())
                return failure;
            if (!next)
                return "the check read no link of the first sandbox";
            no += answer == ProcessQuery<bool>::known(false);
        }
        std::cout << "namespace number handed out again in " << reused << " of " << rounds << " rounds; " << no
                  << " answered no" << std::endl;
        // While the check holds the ended sandbox's namespace, its number cannot be handed out again.
        if (reused != 0)
            return "the ended sandbox's namespace number went to the next one in " + std::to_string(reused) + " rounds";
        return no == 0 ? std::string() : std::to_string(no) + " of " + std::to_string(rounds) + " answered no";
    });
    if (verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure.substr(6);
    EXPECT_FALSE(verdict.skipped);
    EXPECT_EQ(verdict.failure, "");
}

namespace {

// A loop device attached to `image`, let go when nothing holds it any more (it is held while `held` is
// kept, or while mounted). Its node is made in `nodes`, never used from /dev. A failure is "skip: ..."
// when the machine cannot; the device's node on success.
std::expected<std::filesystem::path, std::string> attachLoop(const std::filesystem::path& image,
                                                             const std::filesystem::path& nodes, FileDescriptor& held)
{
    constexpr unsigned miscMajor = 10;
    constexpr unsigned loopControlMinor = 237;
    constexpr unsigned loopMajor = 7;
    const auto controlNode = nodes / "loop-control";
    ::unlink(controlNode.c_str());
    if (::mknod(controlNode.c_str(), S_IFCHR | 0600, makedev(miscMajor, loopControlMinor)) != 0)
        return std::unexpected("skip: no device node can be made here");
    const FileDescriptor control(::open(controlNode.c_str(), O_RDWR | O_CLOEXEC));
    // Another program may take the free device first.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int number = control ? ::ioctl(control.get(), LOOP_CTL_GET_FREE) : -1;
        if (number < 0)
            return std::unexpected("skip: no loop device");
        const auto device = nodes / ("loop" + std::to_string(number));
        ::unlink(device.c_str());
        if (::mknod(device.c_str(), S_IFBLK | 0600, makedev(loopMajor, static_cast<unsigned>(number))) != 0)
            return std::unexpected("skip: no device node can be made here");
        FileDescriptor loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        const FileDescriptor backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
        loop_config config {};
        config.fd = static_cast<std::uint32_t>(backing.get());
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (loop && backing && ::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) {
            held = std::move(loop);
            return device;
        }
        if (errno != EBUSY)
            break;
    }
    return std::unexpected("skip: the loop device could not be set up");
}

// A btrfs file system on a loop device over `image`, mounted at `at`; the device is let go with the
// mount. The device nodes are made in `nodes`. A text is a failure, "skip: ..." when the machine cannot.
std::string mountBtrfs(const std::filesystem::path& image, const std::filesystem::path& at,
                       const std::filesystem::path& nodes)
{
    FileDescriptor held;
    const auto device = attachLoop(image, nodes, held);
    if (!device)
        return device.error();
    return ::mount(device->c_str(), at.c_str(), "btrfs", 0, nullptr) == 0 ? std::string()
                                                                         : std::string("skip: btrfs could not be mounted");
}

} // namespace

// A process works through a bind of the tree that was taken away, so no mount table lists its mount,
// and only stat's device is left; on btrfs a nested subvolume has a device of its own, which matches
// neither the tree's nor any mount table's.
TEST(ProcInspector, OnAFileSystemWhoseSubvolumesHaveDevicesOfTheirOwnStatsDeviceRulesNothingOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a btrfs file system needs a loop device";
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    const auto image = base / "btrfs.img";
    {
        std::ofstream(image).flush();
    }
    std::filesystem::resize_file(image, 128 << 20);
    const auto made = ProcessShellRunner().run(QStringLiteral("/usr/sbin/mkfs.btrfs"),
                                               {QStringLiteral("-q"), QString::fromStdString(image.native())});
    if (!made || made->status != 0)
        GTEST_SKIP() << "no mkfs.btrfs here (btrfs-progs)";
    for (const char* folder : {"fs", "view", "elsewhere", "tm"})
        std::filesystem::create_directories(base / folder);

    struct Row {
        const char* what;
        const char* detach; // the mount taken away once the holder works through it
        std::function<std::string(const std::filesystem::path& base)> hold;
        Expect expect;
    };
    const Row rows[] = {
        {"works in a nested subvolume of the tree", "view",
         [](auto& b) { return ::chdir((b / "view/sub/deep").c_str()) == 0 ? "" : "chdir failed"; }, Expect::notNo},
        {"holds a file of a nested subvolume of the tree", "view",
         [](auto& b) {
             return ::open((b / "view/sub/f.txt").c_str(), O_RDONLY) >= 0 && ::chdir((b / "elsewhere").c_str()) == 0
                 ? ""
                 : "holding failed";
         },
         Expect::notNo},
        {"control: works in a tmpfs", "tm",
         [](auto& b) { return ::chdir((b / "tm").c_str()) == 0 ? "" : "chdir failed"; }, Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        const auto verdict = inOwnMounts([&]() -> std::string {
            if (auto failure = mountBtrfs(image, base / "fs", base); !failure.empty())
                return failure;
            const auto tree = base / "fs/tree";
            std::filesystem::create_directories(tree);
            if (!std::filesystem::exists(tree / "sub")) {
                btrfs_ioctl_vol_args subvolume {};
                std::strcpy(subvolume.name, "sub");
                const FileDescriptor at(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (!at || ::ioctl(at.get(), BTRFS_IOC_SUBVOL_CREATE, &subvolume) != 0)
                    return "skip: no subvolume could be made";
                std::filesystem::create_directories(tree / "sub/deep");
                std::ofstream(tree / "sub/f.txt") << "x";
            }
            if (!bindMount(tree, base / "view") || ::mount("tmpfs", (base / "tm").c_str(), "tmpfs", 0, nullptr) != 0)
                return "mounting failed";
            const Holder holder([&] { return row.hold(base); });
            if (!holder.ready())
                return "the holder could not prepare: " + holder.failure();
            if (::umount2((base / row.detach).c_str(), MNT_DETACH) != 0)
                return "detach failed";
            const auto answer = askWithOnly(holder.pid(), tree);
            return judged(row.expect, answer);
        });
        expectRow(here, verdict, row.what);
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Walking up from a folder too deep to name, through a parent that refuses it, places nothing: the
// answer is unknown, not that the process could not be inspected.
TEST(ProcInspector, AWalkUpThatIsRefusedLeavesTheAnswerUnknown)
{
    test::TempDir dir;
    const auto top = dir.makeDir("top");
    const auto idle = dir.makeDir("idle");
    const DeepChain chain(top);
    const FileDescriptor& deep = chain.deepest();
    ASSERT_TRUE(deep);
    const auto verdict = inOwnMounts([&]() -> std::string {
        const Holder holder([&] {
            if (::fchdir(deep.get()) != 0 || !dropCapabilities())
                return "holder failed";
            // Its working folder alone may hold the tree: the descriptors it inherited (the chain's
            // among them) are closed, all but the pipe it reports on.
            std::vector<int> inherited;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
                inherited.push_back(std::stoi(entry.path().filename().native()));
            for (const int fd : inherited) {
                struct stat st {};
                if (fd > 2 && ::fstat(fd, &st) == 0 && !S_ISFIFO(st.st_mode))
                    ::close(fd);
            }
            return "";
        });
        if (!holder.ready())
            return "the holder could not prepare";
        // The folder loses its search right after the holder entered it; neither side may pass over it.
        if (::fchmod(deep.get(), 0) != 0 || !dropCapabilities())
            return "could not take the right away";
        std::string failures;
        if (const auto answer = askWithOnly(holder.pid(), top); answer != ProcessQuery<bool>::unknown())
            failures += "the tree answered " + describe(answer) + "; ";
        if (askWithOnly(holder.pid(), idle) == ProcessQuery<bool>::known(true))
            failures += "an idle folder answered yes; ";
        ::fchmod(deep.get(), 0700);
        return failures;
    });
    if (verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure.substr(6);
    EXPECT_EQ(verdict.failure, "");
}

// On a machine of many processes, and for a process of many descriptors, a few readers share the reading
// out; where no thread can start (the user at its process limit), the caller reads alone. Either way
// every answer stands, and nothing ends the program.
TEST(ProcInspector, ManyProcessesAndDescriptorsAreSharedOutOrReadByTheCallerAlone)
{
    FakeProc proc;
    const auto tree = std::filesystem::canonical(proc.home.makeDir("tree"));
    const auto beside = std::filesystem::canonical(proc.home.makeDir("beside"));
    const auto held = proc.home.writeFile("tree/held", "x");
    const auto other = proc.home.writeFile("beside/other", "x");
    // Readable by the user a child of root becomes.
    std::filesystem::permissions(proc.home.path(), std::filesystem::perms::all);
    const auto many = [&](std::vector<std::string> last) {
        std::vector<std::string> fds(520, other.native());
        fds.insert(fds.end(), last.begin(), last.end());
        return fds;
    };
    enum class Setup { processesLastInTree, processesBeside, processesOneUnreadable, descriptorsLastInTree, descriptorsBeside };
    struct Row {
        const char* what;
        Setup setup;
        ProcessQuery<bool> expect;
    };
    const Row rows[] = {
        {"many processes, the last works in the tree", Setup::processesLastInTree, ProcessQuery<bool>::known(true)},
        {"control: many processes beside the tree", Setup::processesBeside, ProcessQuery<bool>::known(false)},
        {"many processes, one of them unreadable", Setup::processesOneUnreadable, ProcessQuery<bool>::unknown()},
        {"a process of many descriptors, the last in the tree", Setup::descriptorsLastInTree,
         ProcessQuery<bool>::known(true)},
        {"control: a process of many descriptors beside the tree", Setup::descriptorsBeside,
         ProcessQuery<bool>::known(false)},
    };
    for (const auto& row : rows) {
        FakeProc table;
        const bool descriptors = row.setup == Setup::descriptorsLastInTree || row.setup == Setup::descriptorsBeside;
        const int processes = descriptors ? 1 : 80;
        for (int i = 0; i < processes; ++i) {
            const bool last = i + 1 == processes;
            FakeProc::Process process{1000 + i, me, "/bin/x", "x", beside.native(), {}, {}};
            if (last && row.setup == Setup::processesLastInTree)
                process.cwd = tree.native();
            if (descriptors)
                process.fds = many(row.setup == Setup::descriptorsLastInTree ? std::vector{held.native()}
                                                                            : std::vector<std::string>{});
            table.add(process);
        }
        if (row.setup == Setup::processesOneUnreadable)
            table.makeUnreadable(1000 + processes / 2);
        std::filesystem::permissions(table.dir.path(), std::filesystem::perms::all);
        for (const bool threads : {true, false}) {
            const auto verdict = test::runInChild([&]() -> std::string {
                if (!threads)
                    if (auto failure = test::withoutThreads(); !failure.empty())
                        return failure;
                auto options = table.options();
                options.uid = ::getuid();
                const auto answer = ProcInspector(options).pidsUsing(tree);
                return answer == row.expect ? std::string() : "answered " + describe(answer);
            });
            EXPECT_EQ(verdict.failure, "") << row.what << (threads ? "" : ", no thread can start");
        }
    }
}

// An asker that cannot see every process (a sandboxed application in a process namespace of its own with
// its own /proc, or in a Landlock domain, which the kernel does not let read the user's processes
// outside it) may miss the one that works in the tree.
TEST(ProcInspector, AnAskerThatCannotSeeEveryProcessAnswersUnknown)
{
    test::TempDir dir;
    const auto tree = std::filesystem::canonical(dir.makeDir("tree"));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(tree, std::filesystem::perms::all);
    // The user's process; as root, both it and the asker are nobody, whose processes root's are not.
    const Holder holder([&] {
        // Dumpable again, as a process the user started is.
        return test::dropToNobody() && ::prctl(PR_SET_DUMPABLE, 1) == 0 && ::chdir(tree.c_str()) == 0
            ? std::string()
            : std::string("could not become the user's process in the tree");
    });
    ASSERT_TRUE(holder.ready()) << holder.failure();

    const auto ownProcessNamespace = [&]() -> std::string {
        return inOwnMounts([&]() -> std::string {
                   if (::unshare(CLONE_NEWPID) != 0)
                       return "skip: no process namespace";
                   int result[2];
                   if (::pipe2(result, O_CLOEXEC) != 0)
                       return "pipe failed";
                   const pid_t sandboxed = ::fork();
                   if (sandboxed == 0) {
                       const bool own = ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
                       const std::string answer = own ? describe(ProcInspector().pidsUsing(tree)) : "skip: no /proc of its own";
                       (void)!::write(result[1], answer.data(), answer.size());
                       ::_exit(0);
                   }
                   ::close(result[1]);
                   char text[64];
                   const ssize_t got = sandboxed > 0 ? ::read(result[0], text, sizeof text) : -1;
                   ::waitpid(sandboxed, nullptr, 0);
                   const std::string answer = got > 0 ? std::string(text, std::size_t(got)) : "no answer";
                   if (answer.starts_with("skip: ") || answer.starts_with("unknown"))
                       return answer.starts_with("unknown") ? std::string() : answer;
                   return "answered " + answer;
               })
            .failure;
    };
    const auto landlocked = [&]() -> std::string {
        return test::runInChild([&]() -> std::string {
                   if (!test::dropToNobody())
                       return "could not become nobody";
                   if (!enterLandlockDomain())
                       return "skip: no Landlock here";
                   const auto answer = askWithOnly(holder.pid(), tree);
                   return answer.isUnknown() ? std::string() : "answered " + describe(answer);
               })
            .failure;
    };
    const std::pair<const char*, std::function<std::string()>> rows[] = {
        {"asks from a process namespace of its own", ownProcessNamespace},
        {"asks from a Landlock domain", landlocked},
    };
    test::TableRows here;
    for (const auto& [what, asked] : rows) {
        const std::string failure = asked();
        if (!here.notRunHere(what, failure)) {
            EXPECT_EQ(failure, "") << what;
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Root asking from a Landlock domain may not read a process outside it: root of the machine's own user
// namespace is refused only by such a rule, so the root process working in the tree is not passed over. A
// process of the asker's own domain, which it may read, working beside the tree leaves a known "no".
TEST(ProcInspector, RootInALandlockDomainPassesOverNoProcessItMayNotRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "asks as root";
    test::TempDir dir;
    const auto tree = std::filesystem::canonical(dir.makeDir("tree"));
    const auto beside = std::filesystem::canonical(dir.makeDir("beside"));
    const Holder outside([&] { return ::chdir(tree.c_str()) == 0 ? std::string() : std::string("chdir failed"); });
    ASSERT_TRUE(outside.ready()) << outside.failure();
    struct Row {
        const char* what;
        bool ownDomain; // the worker is the asker's child, started in its domain
        Expect expect;
    };
    const Row rows[] = {
        {"a root process outside the domain works in the tree", false, Expect::notNo},
        {"control: a process of the asker's own domain works beside the tree", true, Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        const auto verdict = test::runInChild([&]() -> std::string {
            if (!enterLandlockDomain())
                return "skip: no Landlock here";
            std::error_code error;
            const auto seen = std::filesystem::read_symlink("/proc/" + std::to_string(outside.pid()) + "/cwd", error);
            if (!error || seen == tree)
                return "skip: Landlock lets this asker read processes outside its domain";
            if (!row.ownDomain)
                return judged(row.expect, askWithOnly(outside.pid(), tree));
            const Holder inside([&] { return ::chdir(beside.c_str()) == 0 ? std::string() : std::string("chdir failed"); });
            if (!inside.ready())
                return "the worker could not prepare: " + inside.failure();
            return judged(row.expect, askWithOnly(inside.pid(), tree));
        });
        expectRow(here, verdict, row.what);
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// With the user's inotify instances used up, each folder of the asked path is confirmed by its identity and
// change time instead of a watch: nothing using the tree leaves a known "no", and the folder above it renamed
// away and back during every look leaves the answer unknown.
TEST(ProcInspector, WithoutInotifyTheFoldersOfTheAskedPathAreConfirmedByIdentity)
{
    struct Row {
        const char* what;
        bool moveEachLook;
        Expect expect;
    };
    const Row rows[] = {
        {"the folder above the tree renamed away and back during every look", true, Expect::notNo},
        {"control: nothing uses the tree and nothing moves", false, Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        const auto verdict = test::runInChild([&]() -> std::string {
            if (auto failure = test::withoutWatchesInAQuietTmp(); !failure.empty())
                return failure;
            const std::filesystem::path base = "/tmp";
            std::filesystem::create_directories(base / "up/tree");
            std::filesystem::create_directories(base / "beside");
            const Holder holder([&] { return ::chdir((base / "beside").c_str()) == 0 ? std::string() : "chdir failed"; });
            if (!holder.ready())
                return "the holder could not prepare: " + holder.failure();
            test::TempDir procDir;
            const auto procRoot = procDir.makeDir("proc");
            std::filesystem::create_symlink("/proc/" + std::to_string(holder.pid()), procRoot / std::to_string(holder.pid()));
            ProcInspector::Options options;
            options.procRoot = procRoot;
            std::string failure;
            options.linkReadFault = [&](const std::filesystem::path&) {
                if (row.moveEachLook
                    && (::rename((base / "up").c_str(), (base / "away").c_str()) != 0
                        || ::rename((base / "away").c_str(), (base / "up").c_str()) != 0))
                    failure = "rename failed";
                return 0;
            };
            const auto answer = ProcInspector(options).pidsUsing(base / "up/tree");
            return failure.empty() ? judged(row.expect, answer) : failure;
        });
        expectRow(here, verdict, row.what);
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Overlay options in the kernel's own shapes (from its mountinfo): every value octal-escaped; the names
// given to lowerdir, upperdir and workdir keep the mount option's backslash escapes, and one left alone
// at the end was dropped by the kernel; those given to lowerdir+ and datadir+ are kept as they were.
TEST(ProcInspector, OverlayOptionsAreReadPerKeyAsTheKernelKeepsThem)
{
    using Layer = inuse::OverlayLayer;
    struct Row {
        const char* options;
        std::vector<Layer> layers;
    };
    const Row rows[] = {
        {"rw,lowerdir=/o/l\\134\\040a:/o/l\\134:b:/o/l\\134\\134c,upperdir=/o/u,workdir=/o/w,uuid=on",
         {{Layer::lower, "/o/l a"}, {Layer::lower, "/o/l:b"}, {Layer::lower, "/o/l\\c"}, {Layer::upper, "/o/u"},
          {Layer::work, "/o/w"}}},
        {"ro,lowerdir=/o/lx:/o/l\\134\\134c\\134", {{Layer::lower, "/o/lx"}, {Layer::lower, "/o/l\\c"}}},
        {"ro,lowerdir=/o/lx::/o/l\\134\\054d", {{Layer::lower, "/o/lx"}, {Layer::lower, "/o/l,d"}}},
        {"ro,lowerdir=l\\134:b:lx", {{Layer::lower, "l:b"}, {Layer::lower, "lx"}}},
        {"ro,lowerdir+=/o/l\\134c,lowerdir+=/o/l\\054d,lowerdir+=/o/l:b,datadir+=/o/l\\040a",
         {{Layer::lower, "/o/l\\c"}, {Layer::lower, "/o/l,d"}, {Layer::lower, "/o/l:b"}, {Layer::lower, "/o/l a"}}},
        {"rw,lowerdir=/o/lx,upperdir=/o/u\\134\\134x,workdir=/o/w\\134", {{Layer::lower, "/o/lx"}, {Layer::upper, "/o/u\\x"}, {Layer::work, "/o/w"}}},
        {"rw,redirect_dir=on,index=off", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(inuse::overlayLayers(row.options), row.layers) << row.options;
}

// A mount namespace whose first process is chrooted to a folder without mounts lists nothing through
// it; a second process of that namespace works in a mount inside the tree, which only the whole table
// shows. Asked about another folder, the answer stays a known "no".
TEST(ProcInspector, ANamespaceIsReadThroughAProcessThatSeesItWhole)
{
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    for (const char* folder : {"tree/tm", "beside", "other"})
        std::filesystem::create_directories(base / folder);
    const auto verdict = inOwnMounts([&]() -> std::string {
        const Holder first([&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("tmpfs", (base / "tree/tm").c_str(), "tmpfs", 0, nullptr) != 0)
                return "own tmpfs failed";
            std::filesystem::create_directory(base / "tree/tm/d");
            int ready[2];
            if (::pipe(ready) != 0)
                return "pipe failed";
            const pid_t second = ::fork();
            if (second == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                (void)!::write(ready[1], ::chdir((base / "tree/tm/d").c_str()) == 0 ? "r" : "f", 1);
                for (;;)
                    ::pause();
            }
            char answer = 0;
            if (second < 0 || ::read(ready[0], &answer, 1) != 1 || answer != 'r')
                return "the second process failed";
            std::ofstream(base / "second") << second;
            return ::chroot((base / "beside").c_str()) == 0 && ::chdir("/") == 0 ? std::string() : "chroot failed";
        });
        if (!first.ready())
            return "the holders could not prepare: " + first.failure();
        pid_t second = 0;
        std::ifstream(base / "second") >> second;
        if (second < first.pid())
            return "skip: process ids wrapped around between the two";
        for (const auto& [asked, expect] : {std::pair{"tree", Expect::notNo}, std::pair{"other", Expect::no}})
            if (auto failure = judged(expect, askWithOnly({first.pid(), second}, base / asked)); !failure.empty())
                return std::string(asked) + ": " + failure;
        return std::string();
    });
    test::TableRows here;
    expectRow(here, verdict, "a namespace whose first process is chrooted");
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// A process of the user in a network namespace root made (as a rootful container run with the user's
// uid is, or `unshare -n` then a change to the user's ids), which the user may not enter: its own text
// table of sockets places what it holds. A socket bound to no file, or to an abstract name, holds no
// folder, nor one bound beside the asked folder; one bound in it keeps the answer from "no".
namespace {

// Who the socket tests ask as: where they run as root, another id, which may administer no network
// namespace of the machine, and so may not have the kernel open a socket's file; else the user running them.
constexpr uid_t socketUser = 4242;

bool becomeSocketUser()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(socketUser, socketUser, socketUser) == 0
        && ::setresuid(socketUser, socketUser, socketUser) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// Empty when the socket user, asking about what `holder` holds, gets the answer a row expects.
std::string askedBySocketUser(pid_t holder, const std::filesystem::path& asked, Expect expect)
{
    return test::runInChild([&]() -> std::string {
        if (!becomeSocketUser())
            return "could not become the user";
        return judged(expect, askWithOnly(holder, asked));
    }).failure;
}

// Listens as Qt's local server does when given access options: bound in a folder of its own made beside
// the server's name, its file renamed to that name, the folder removed.
std::string listenRenamed(const std::filesystem::path& boundIn, const std::filesystem::path& name)
{
    if (::mkdir(boundIn.c_str(), 0700) != 0)
        return "mkdir failed";
    const auto bound = boundIn / "s";
    return listenOn(bound.native()) >= 0 && ::rename(bound.c_str(), name.c_str()) == 0 && ::rmdir(boundIn.c_str()) == 0
        ? std::string()
        : std::string("listening failed");
}

// Listens with Qt's own local server given access options, by `name`.
std::string listenWithQt(const std::filesystem::path& name)
{
#ifdef SORVALINE_TEST_QT_NETWORK
    auto* server = new QLocalServer; // for as long as the holder lives
    server->setSocketOptions(QLocalServer::UserAccessOption);
    return server->listen(QString::fromStdString(name.native())) ? std::string()
                                                                  : "listening failed: " + server->errorString().toStdString();
#else
    (void)name;
    return "skip: Qt's network module is not installed";
#endif
}

// Listens as tmux does once its file was removed.
std::string listenRemoved(const std::filesystem::path& name)
{
    return listenOn(name.native()) >= 0 && ::unlink(name.c_str()) == 0 ? std::string() : std::string("listening failed");
}

} // namespace

// A listener whose file no name leads to (renamed after bind, or removed), asked about by one who may not
// have the kernel open it: the file lies in the asked folder only if the folder, read whole, lists its
// inode; a folder of it that cannot be read leaves it unplaced.
TEST(ProcInspector, AListenerWhoseFileNoNameLeadsToConcernsOnlyAFolderThatListsIt)
{
    struct Row {
        const char* what;
        const char* asked;
        std::function<std::string(const std::filesystem::path& base)> hold;
        Expect expect;
    };
    const Row rows[] = {
        {"listens as Qt's server with access options, renamed into place beside the asked folder", "tree",
         [](auto& b) { return listenRenamed(b / "beside/serverAbC123", b / "beside/server"); }, Expect::no},
        {"listens as Qt's server with access options, renamed into place in the asked folder", "tree",
         [](auto& b) { return listenRenamed(b / "beside/serverAbC123", b / "tree/server"); }, Expect::notNo},
        {"listens as Qt's server with access options, renamed deep into the asked folder", "tree",
         [](auto& b) { return listenRenamed(b / "beside/serverAbC123", b / "tree/deep/er/server"); }, Expect::notNo},
        {"listens bound in the asked folder, renamed beside it", "tree",
         [](auto& b) { return listenRenamed(b / "tree/serverAbC123", b / "beside/server"); }, Expect::no},
        {"listens with Qt's own local server given access options, beside the asked folder", "tree",
         [](auto& b) { return listenWithQt(b / "beside/server"); }, Expect::no},
        {"listens with Qt's own local server given access options, in the asked folder", "tree",
         [](auto& b) { return listenWithQt(b / "tree/server"); }, Expect::notNo},
        {"listens as tmux does, its file removed beside the asked folder", "tree",
         [](auto& b) { return listenRemoved(b / "beside/default"); }, Expect::no},
        {"listens as tmux does, its file removed from the asked folder", "tree",
         [](auto& b) { return listenRemoved(b / "tree/default"); }, Expect::no},
        {"control: renamed into place beside a folder holding one the user may not read", "guarded",
         [](auto& b) { return listenRenamed(b / "beside/serverAbC123", b / "beside/server"); }, Expect::notNo},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        for (const char* folder : {"tree/deep/er", "beside", "guarded/locked"})
            std::filesystem::create_directories(base / folder);
        for (const char* folder : {"", "tree", "tree/deep", "tree/deep/er", "beside", "guarded"})
            std::filesystem::permissions(base / folder, std::filesystem::perms::all);
        const Holder holder([&] {
            if (!becomeSocketUser())
                return std::string("could not become the user");
            auto failure = row.hold(base);
            return failure.empty() && ::chdir((base / "beside").c_str()) != 0 ? "chdir failed" : failure;
        });
        if (here.notRunHere(row.what, holder.failure()))
            continue;
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        std::filesystem::permissions(base / "guarded/locked", std::filesystem::perms::none);
        EXPECT_EQ(askedBySocketUser(holder.pid(), base / row.asked, row.expect), "") << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// A socket of a network namespace the user may not enter: its address is its own, whatever its holder's
// text table prints, where a bound name's line feeds write lines that cut a name short or place another
// socket (one brought from elsewhere, which the table does not list).
TEST(ProcInspector, ASocketsAddressIsItsOwnWhateverItsNameWritesInTheTextTable)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "needs root: the network namespaces must be root's, their holder the user's";
    // A line of the table, printed as the kernel prints it to a user, up to where a name would follow.
    const auto tableLine = [](const std::string& inode) { return "0: 00000002 00000000 00010000 0001 01 " + inode; };
    const std::string cut = "t\n" + tableLine("77") + " ";
    struct Row {
        const char* what;
        std::string asked;
        std::function<std::string(const std::filesystem::path& base)> hold;
        Expect expect;
    };
    const Row rows[] = {
        // Cut short at its line feed, the name is that of a socket beside the asked folder.
        {"listens in a folder whose name writes a line of the table, a socket at the name cut short", cut,
         [&](auto& b) {
             return ::mkdir((b / cut).c_str(), 0777) == 0 && listenOn((b / cut / "s").native()) >= 0
                     && listenOn((b / "t").native()) >= 0
                 ? std::string()
                 : std::string("listening failed");
         },
         Expect::notNo},
        {"listens in the asked folder from another namespace, its line forged as unbound by a name", "tree",
         [&](auto& b) -> std::string {
             const int listener = listenOn((b / "tree/s").native());
             struct stat facts {};
             if (listener < 0 || ::fstat(listener, &facts) != 0 || ::unshare(CLONE_NEWNET) != 0)
                 return "listening failed";
             // The forging name, cut short, is a socket's beside.
             return listenOn((b / ("beside/f\n" + tableLine(std::to_string(facts.st_ino)))).native()) >= 0
                     && listenOn((b / "beside/f").native()) >= 0
                 ? std::string()
                 : std::string("forging failed");
         },
         Expect::notNo},
        {"control: listens beside the asked folder by a name that writes a line of the table", "tree",
         [&](auto& b) { return listenOn((b / ("beside/f\n" + tableLine("77"))).native()) >= 0 ? "" : "listening failed"; },
         Expect::no},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        for (const char* folder : {"tree", "beside"})
            std::filesystem::create_directories(base / folder);
        for (const auto& folder : {base, base / "tree", base / "beside"})
            std::filesystem::permissions(folder, std::filesystem::perms::all);
        const Holder holder([&]() -> std::string {
            if (::unshare(CLONE_NEWNET) != 0)
                return "no network namespace";
            auto failure = row.hold(base);
            if (failure.empty() && (!becomeSocketUser() || ::chdir((base / "beside").c_str()) != 0))
                return "could not become the user";
            return failure;
        });
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        EXPECT_EQ(askedBySocketUser(holder.pid(), base / row.asked, row.expect), "") << row.what;
    }
}

// The kernel names a file registered with an io_uring from the reader's root: a file registered before its
// holder moved into a mount namespace of its own, where a decoy covers a folder above it, is still the folder's.
TEST(ProcInspector, ARegisteredFileIsPlacedOnlyWhereOurRootAndItsHoldersAgree)
{
    struct Row {
        const char* what;
        const char* registered;
        Expect expect;
    };
    const Row rows[] = {
        {"registers a file of the tree, then covers the folder above with a decoy in a mount namespace of its own",
         "tree/f.txt", Expect::notNo},
        {"control: registers a file beside the tree, then covers the folder above with a decoy in a mount namespace of "
         "its own",
         "beside/g.txt", Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        test::TempDir dir;
        const auto base = std::filesystem::canonical(dir.path());
        dir.writeFile("tree/f.txt", "x");
        dir.writeFile("beside/g.txt", "x");
        // Shown over the folder above the tree, named as it is.
        dir.writeFile("decoy/tree/f.txt", "x");
        dir.writeFile("decoy/beside/g.txt", "x");
        const Holder holder([&]() -> std::string {
            if (auto failure = registerInSlot(base / row.registered, 0, 1); !failure.empty())
                return failure;
            if (!test::ownNamespaces(CLONE_NEWNS) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || !bindMount(base / "decoy", base))
                return "skip: no mount namespace here";
            return ::chdir((base / "beside").c_str()) == 0 ? "" : "chdir failed";
        });
        if (here.notRunHere(row.what, holder.failure()))
            continue;
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        const auto answer = askWithOnly(holder.pid(), base / "tree");
        EXPECT_EQ(judged(row.expect, answer), "") << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// A file registered through a bind mount that is lazily detached afterwards is named from that mount's own
// root, with no mark: a name that leads, from ours and from its holder's root, to a file beside the asked
// folder may still be a file of the folder, and only what the folder holds tells.
TEST(ProcInspector, ARegisteredFileOnADetachedMountIsTheFoldersWhereverItsNameLeads)
{
    struct Row {
        const char* what;
        const char* bound; // the folder bound, then lazily detached once the file is registered through it
        Expect expect;
    };
    const Row rows[] = {
        {"registers a file of a folder inside the tree through a bind of that folder", "tree/inner", Expect::notNo},
        {"registers a file of the tree through a bind of the tree itself", "tree", Expect::notNo},
        {"control: registers a file of a folder beside the tree through a bind of that folder", "other", Expect::no},
    };
    test::TableRows here;
    for (const auto& row : rows)
        // Root asks as itself and as a user whose holder it is; a user asks as itself.
        for (const bool asUser : {false, true}) {
            if (asUser && ::geteuid() != 0)
                continue;
            const std::string what = row.what + std::string(asUser ? ", asked by the user" : "");
            test::TempDir dir;
            const auto base = std::filesystem::canonical(dir.path());
            // Named from the bound folder, the registered file is written as this path, which leads beside.
            const auto beside = std::filesystem::path("beside/g.txt");
            const auto named = base.relative_path() / beside;
            dir.writeFile(beside, "x");
            dir.writeFile(std::filesystem::path(row.bound) / named, "x");
            dir.makeDir("tree/inner");
            dir.makeDir("mnt");
            std::filesystem::permissions(base, std::filesystem::perms::all);
            const Holder holder([&]() -> std::string {
                if (!test::ownNamespaces(CLONE_NEWNS) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || !bindMount(base / row.bound, base / "mnt"))
                    return "skip: no mount namespace here";
                if (auto failure = registerInSlot(base / "mnt" / named, 0, 1); !failure.empty())
                    return failure;
                if (::umount2((base / "mnt").c_str(), MNT_DETACH) != 0)
                    return "detaching failed";
                if (asUser && !becomeSocketUser())
                    return "could not become the user";
                return ::chdir((base / "beside").c_str()) == 0 ? "" : "chdir failed";
            });
            if (here.notRunHere(what, holder.failure()))
                continue;
            ASSERT_TRUE(holder.ready()) << what << ": " << holder.failure();
            EXPECT_EQ(asUser ? askedBySocketUser(holder.pid(), base / "tree", row.expect)
                             : judged(row.expect, askWithOnly(holder.pid(), base / "tree")),
                      "")
                << what;
        }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

namespace {

// A question about a file the kernel holds while no process does: asked with no process to read, by root
// or by the user, in a child of its own.
struct KernelHeldRow {
    const char* what;
    std::filesystem::path asked;
    bool asUser;
    ProcessQuery<bool> expect;
};

// Empty when the row's answer is the expected one.
std::string askedWithNoProcess(const KernelHeldRow& row)
{
    return test::runInChild([&]() -> std::string {
               if (row.asUser && !becomeSocketUser())
                   return "could not become the user";
               const auto answer = askWithOnly(std::vector<pid_t>{}, row.asked);
               return answer == row.expect ? std::string() : "answered " + describe(answer);
           })
        .failure;
}

} // namespace

// A disk image attached to a loop device is held by the kernel, mounted or not, while no process holds
// it: its folder and the image itself are in use, for root, who may ask the device which file it is, and
// for the user, who reads its name, whole whatever it holds (a line feed, the kernel's removal mark). One
// in a folder the user may not search concerns no other folder.
TEST(ProcInspector, ADiskImageAttachedToALoopDeviceIsInUse)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "needs root: a loop device is attached by root";
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    const auto image = base / "tree/disk.img";
    dir.writeFile("tree/disk.img", "");
    dir.makeDir("beside");
    dir.makeDir("nodes");
    dir.makeDir("mounted");
    std::filesystem::resize_file(image, 8 << 20);
    const auto made = ProcessShellRunner().run(QStringLiteral("/usr/sbin/mkfs.ext4"),
                                               {QStringLiteral("-q"), QStringLiteral("-F"), QString::fromStdString(image.native())});
    for (const char* folder : {"", "tree", "beside"})
        std::filesystem::permissions(base / folder, std::filesystem::perms::all);
    FileDescriptor held;
    const auto device = attachLoop(image, base / "nodes", held);
    if (!device)
        GTEST_SKIP() << device.error().substr(6);
    // Another image, in a folder the user may not search.
    dir.writeFile("private/other.img", "");
    std::filesystem::resize_file(base / "private/other.img", 1 << 20);
    std::filesystem::permissions(base / "private", std::filesystem::perms::owner_all);
    FileDescriptor otherHeld;
    ASSERT_TRUE(attachLoop(base / "private/other.img", base / "nodes", otherHeld));
    // A live image whose name, cut at its line feed, reads as a removed file's.
    const auto oddImage = base / "odd/img (deleted)\nx";
    dir.writeFile("odd/img (deleted)\nx", "");
    std::filesystem::resize_file(oddImage, 1 << 20);
    std::filesystem::permissions(base / "odd", std::filesystem::perms::all);
    FileDescriptor oddHeld;
    ASSERT_TRUE(attachLoop(oddImage, base / "nodes", oddHeld));
    // Mounted too, where the image holds a file system: a mount names the device, never the image.
    std::optional<Holder> mounter;
    if (made && made->status == 0)
        mounter.emplace([&]() -> std::string {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                    && ::mount(device->c_str(), (base / "mounted").c_str(), "ext4", 0, nullptr) == 0
                ? ""
                : "mounting failed";
        });
    // Attached with the image's descriptor, the device stays attached while its node is open here.
    const KernelHeldRow rows[] = {
        {"the folder holding the image, asked by root", base / "tree", false, ProcessQuery<bool>::known(true)},
        {"the image itself, asked by root", image, false, ProcessQuery<bool>::known(true)},
        {"control: a folder beside, asked by root", base / "beside", false, ProcessQuery<bool>::known(false)},
        {"the folder holding the image, asked by the user", base / "tree", true, ProcessQuery<bool>::known(true)},
        {"control: a folder beside, asked by the user", base / "beside", true, ProcessQuery<bool>::known(false)},
        {"the folder holding the image named with a line feed, asked by root", base / "odd", false,
         ProcessQuery<bool>::known(true)},
        {"the image named with a line feed itself, asked by root", oddImage, false, ProcessQuery<bool>::known(true)},
        {"the folder holding the image named with a line feed, asked by the user", base / "odd", true,
         ProcessQuery<bool>::known(true)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(askedWithNoProcess(row), "") << row.what << (mounter && mounter->ready() ? ", mounted" : ", attached only");
    mounter.reset();
    EXPECT_EQ(::ioctl(otherHeld.get(), LOOP_CLR_FD), 0);
    EXPECT_EQ(::ioctl(oddHeld.get(), LOOP_CLR_FD), 0);
    ASSERT_EQ(::ioctl(held.get(), LOOP_CLR_FD), 0);
}

namespace {

// A swap file turned on at `file`, of zeros written out (swap takes no file with holes), off again when
// this goes. A failure is "skip: ..." when the machine cannot.
class SwapFile {
public:
    explicit SwapFile(std::filesystem::path file) : file_(std::move(file))
    {
        std::ofstream(file_) << std::string(512 << 10, '\0');
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const auto made = ProcessShellRunner().run(QStringLiteral("/usr/sbin/mkswap"),
                                                   {QStringLiteral("-q"), QString::fromStdString(file_.native())});
        if (!made || made->status != 0)
            failure_ = "skip: mkswap failed";
        else if (::swapon(file_.c_str(), 0) != 0)
            failure_ = "skip: swap could not be turned on here (" + std::string(std::strerror(errno)) + ")";
    }
    ~SwapFile()
    {
        if (failure_.empty())
            ::swapoff(file_.c_str());
    }
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path file_;
    std::string failure_;
};

} // namespace

// A swap file in use is held by the kernel while no process holds it, and the kernel refuses to remove it:
// its folder and the file itself are in use, for root and for the user, whatever its name holds (the
// kernel writes a blank, tab, line feed and backslash in octal). One in a folder the user may not search
// concerns no other folder.
TEST(ProcInspector, ASwapFileInUseIsInUse)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "needs root: swap is turned on by root";
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    for (const char* folder : {"tree", "odd", "beside", "private"})
        dir.makeDir(folder);
    for (const char* folder : {"", "tree", "odd", "beside"})
        std::filesystem::permissions(base / folder, std::filesystem::perms::all);
    const auto plain = base / "tree/plain.swap";
    const auto odd = base / "odd/s w\tap\n\\x (deleted)";
    std::vector<std::unique_ptr<SwapFile>> swaps;
    for (const auto& file : {plain, odd, base / "private/other.swap"}) {
        swaps.push_back(std::make_unique<SwapFile>(file));
        if (!swaps.back()->failure().empty())
            GTEST_SKIP() << swaps.back()->failure().substr(6);
    }
    const KernelHeldRow rows[] = {
        {"the folder holding the swap file, asked by root", base / "tree", false, ProcessQuery<bool>::known(true)},
        {"the swap file itself, asked by root", plain, false, ProcessQuery<bool>::known(true)},
        {"the folder holding the oddly named swap file, asked by root", base / "odd", false, ProcessQuery<bool>::known(true)},
        {"the oddly named swap file itself, asked by root", odd, false, ProcessQuery<bool>::known(true)},
        {"control: a folder beside, asked by root", base / "beside", false, ProcessQuery<bool>::known(false)},
        {"the folder holding the swap file, asked by the user", base / "tree", true, ProcessQuery<bool>::known(true)},
        {"the folder holding the oddly named swap file, asked by the user", base / "odd", true,
         ProcessQuery<bool>::known(true)},
        {"control: a folder beside, asked by the user", base / "beside", true, ProcessQuery<bool>::known(false)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(askedWithNoProcess(row), "") << row.what;
}

TEST(ProcInspector, SocketsOfANetworkNamespaceTheUserMayNotEnterArePlacedByTheirHoldersOwnTable)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "needs root: the network namespace must be root's, its process the user's";
    constexpr uid_t user = 4242;
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    const auto tree = dir.makeDir("tree");
    const auto beside = dir.makeDir("beside");
    for (const auto& folder : {base, tree, beside})
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    const auto socketPair = [] {
        int pair[2];
        return ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 ? std::string() : std::string("socketpair failed");
    };
    const auto listenAt = [](const std::string& name) {
        return listenOn(name) >= 0 ? std::string() : std::string("listening failed");
    };
    struct Row {
        const char* what;
        std::function<std::string()> hold;
        Expect expect;
    };
    const Row rows[] = {
        {"holds an unbound socket pair", socketPair, Expect::no},
        {"listens on an abstract name", [&] { return listenAt(std::string("\0dev-container", 14)); }, Expect::no},
        {"listens beside the asked folder", [&] { return listenAt((beside / "s").native()); }, Expect::no},
        {"listens in the asked folder", [&] { return listenAt((tree / "s").native()); }, Expect::notNo},
        {"listens in the asked folder by a relative name",
         [&] { return ::chdir(tree.c_str()) == 0 ? listenAt("r") : std::string("chdir failed"); }, Expect::notNo},
        {"listens on a name starting with '@' in the asked folder, as an abstract one prints",
         [&] { return ::chdir(tree.c_str()) == 0 ? listenAt("@s") : std::string("chdir failed"); }, Expect::notNo},
    };
    for (const auto& row : rows) {
        const Holder holder([&]() -> std::string {
            if (::unshare(CLONE_NEWNET) != 0)
                return "no network namespace";
            // Dumpable again, as a program the user starts is.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0
                || ::prctl(PR_SET_DUMPABLE, 1) != 0)
                return "could not become the user";
            auto failure = row.hold();
            return failure.empty() && ::chdir(beside.c_str()) != 0 ? "chdir failed" : failure;
        });
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        const auto verdict = test::runInChild([&]() -> std::string {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
                return "could not become the user";
            return judged(row.expect, askWithOnly(holder.pid(), tree));
        });
        EXPECT_EQ(verdict.failure, "") << row.what;
    }
}

// What the check itself opens for a question (the folders of a walk, a socket's file) is never taken for
// what the program holds, when many processes are read side by side with the asker's own among them; what
// the program really holds still counts. A listener whose file was removed after bind holds nothing, and
// costs no walk of the asked folder of 20,000 entries.
TEST(ProcInspector, WhatTheCheckOpensIsNeverTheProgramsOnAnyPath)
{
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    const auto tree = dir.makeDir("tree");
    const auto beside = dir.makeDir("beside");
    for (int i = 0; i < 20000; ++i)
        std::ofstream(tree / std::to_string(i));
    const bool root = test::machineRoot();
    enum class Asker { holdsNothing, holdsTheTree };
    struct Row {
        const char* what;
        std::function<std::string()> hold;
        Asker asker;
        ProcessQuery<bool> expect;
        std::optional<ProcessQuery<bool>> expectOfUser = std::nullopt; // where a user may learn less than root
    };
    const Row rows[] = {
        // The kernel opens a socket's file only for one who may administer its network namespace.
        {"listens beside the tree, its file removed after bind",
         [&] {
             const int fd = listenOn((beside / "s").native());
             return fd >= 0 && ::unlink((beside / "s").c_str()) == 0 ? std::string() : std::string("listening failed");
         },
         Asker::holdsNothing, ProcessQuery<bool>::known(false)},
        // As a container's: the user administers the network namespace of a user namespace of its own.
        {"listens beside the tree from a network namespace of its own, its file removed after bind",
         [&]() -> std::string {
             if (!test::ownNamespaces(CLONE_NEWNET))
                 return "no network namespace here";
             const int fd = listenOn((beside / "n").native());
             return fd >= 0 && ::unlink((beside / "n").c_str()) == 0 ? std::string() : std::string("listening failed");
         },
         Asker::holdsNothing, ProcessQuery<bool>::known(false)},
        {"binds beside the tree through /proc/self/fd/0",
         [&] {
             const int folder = ::open(beside.c_str(), O_PATH | O_DIRECTORY);
             return folder >= 0 && ::dup2(folder, 0) == 0 && listenOn("/proc/self/fd/0/s") >= 0 ? std::string()
                                                                                                 : std::string("listening failed");
         },
         Asker::holdsNothing, ProcessQuery<bool>::known(false)},
        {"the asker itself holds the tree open", [] { return std::string(); }, Asker::holdsTheTree,
         ProcessQuery<bool>::known(true)},
    };
    for (const auto& row : rows) {
        const Holder holder([&] {
            auto failure = row.hold();
            return failure.empty() && ::chdir(beside.c_str()) != 0 ? "chdir failed" : failure;
        });
        ASSERT_TRUE(holder.ready()) << row.what << ": " << holder.failure();
        // Enough processes to be read side by side, the asker last of all.
        std::vector<std::unique_ptr<Holder>> idle;
        for (int i = 0; i < 70; ++i) {
            idle.push_back(std::make_unique<Holder>([] { return std::string(); }));
            ASSERT_TRUE(idle.back()->ready());
        }
        const auto expect = root ? row.expect : row.expectOfUser.value_or(row.expect);
        const auto verdict = test::runInChild([&]() -> std::string {
            const FileDescriptor held(row.asker == Asker::holdsTheTree ? ::open(tree.c_str(), O_RDONLY | O_DIRECTORY) : -1);
            std::vector<pid_t> pids{holder.pid()};
            for (const auto& process : idle)
                pids.push_back(process->pid());
            pids.push_back(::getpid());
            // Other tests' mounts and moves beside this one may keep the machine changing for a whole check,
            // which rightly leaves it unknown: only that is asked again.
            auto answer = askWithOnly(pids, tree);
            for (int again = 0; again < 5 && answer.isUnknown() && answer.reason()
                 && answer.reason()->kind == UnknownReason::Kind::changing;
                 ++again)
                answer = askWithOnly(pids, tree);
            if (answer != expect)
                return "answered " + describe(answer)
                    + (answer.reason() ? " (reason " + std::to_string(int(answer.reason()->kind)) + ")" : std::string());
            // The window names the holder, and says it is what the holder holds that could not be placed.
            const auto named = UnknownReason::of(UnknownReason::Kind::processHolding, holder.pid(), "");
            if (answer.isUnknown()
                && (!answer.reason() || answer.reason()->kind != named.kind || answer.reason()->pid != named.pid))
                return "unknown, but not for what process " + std::to_string(holder.pid()) + " holds";
            return std::string();
        });
        EXPECT_EQ(verdict.failure, "") << row.what << (root ? "" : ", asked by the user");
    }
}
