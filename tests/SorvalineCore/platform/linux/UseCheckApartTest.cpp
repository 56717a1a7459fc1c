// What a process that refuses the asker may reach, and what an overlay whose folders are named inside a
// folder the asker may not search may show: passed over only where that truly excludes the asked folder.
// Real processes in real namespaces, on real overlays; asked by the user (by a child of root that becomes
// the user, or by a normal user itself).
#include "platform/linux/ProcInspector.h"

#include "Containers.h"
#include "ForkedChild.h"
#include "InUseAnswer.h"
#include "TableRows.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// The user, as root plays it; a normal user plays itself.
uid_t theUser() { return test::machineRoot() ? 4242 : ::getuid(); }
constexpr gid_t otherGroup = 4244;

bool writeText(const char* file, const std::string& text)
{
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
}

// For a forked child of root: the user for good, in `group` (after `sg` or `newgrp`), dumpable.
bool becomeUserIn(uid_t user, gid_t group)
{
    const gid_t groups[] = {group, gid_t(user)};
    const bool ok = ::setgroups(2, groups) == 0 && ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
    ::prctl(PR_SET_DUMPABLE, 1);
    return ok;
}

// `unshare -m --propagation private`.
bool copiedMountNamespace()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// `unshare -U -r -m` (`inside` 0), or `unshare -U --map-user=UID -m` (`inside` the user's id).
bool ownUserAndMountNamespace(uid_t inside)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/setgroups", "deny")
        && writeText("/proc/self/uid_map", std::to_string(inside) + " " + std::to_string(uid) + " 1")
        && writeText("/proc/self/gid_map", std::to_string(inside == 0 ? 0 : gid) + " " + std::to_string(gid) + " 1")
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A folder the user may reach and own.
fs::path reachable(const fs::path& base, const std::string& name)
{
    const fs::path folder = base / name;
    fs::create_directories(folder);
    for (fs::path step = folder; step != base; step = step.parent_path()) {
        ::chmod(step.c_str(), 0755);
        (void)!::chown(step.c_str(), theUser(), theUser());
    }
    return folder;
}

// A process that runs `prepare` (as root where the test is root), then stays; "skip: " where the machine
// refuses.
test::Started holder(const std::function<std::string()>& prepare)
{
    return test::Started::fork([=](int fd) {
        if (const std::string failure = prepare(); !failure.empty()) {
            test::report(fd, failure);
            return;
        }
        test::report(fd, "pid " + std::to_string(::getpid()));
        test::report(fd, "done");
        for (;;)
            ::pause();
    });
}

// The answer for `path`, asked by the user in a child that first runs `enter` (as root where the test is
// root, before becoming the user, or after where `after`), through a /proc that lists `pids` and itself.
std::string ask(const std::vector<pid_t>& pids, const fs::path& path, const fs::path& scratch,
                const std::function<bool()>& enter = {}, bool after = false, bool asRoot = false)
{
    const fs::path procRoot = scratch / ("proc" + std::to_string(::getpid()));
    fs::remove_all(procRoot);
    fs::create_directories(procRoot);
    ::chmod(procRoot.c_str(), 0755);
    for (const pid_t pid : pids)
        fs::create_symlink("/proc/" + std::to_string(pid), procRoot / std::to_string(pid));
    const auto verdict = test::runInChild([&]() -> std::string {
        fs::create_symlink("/proc/" + std::to_string(::getpid()), procRoot / std::to_string(::getpid()));
        if (enter && !after && !enter())
            return "skip: no such namespace here";
        if (test::machineRoot() && !asRoot && !test::becomeUser(theUser()))
            return "could not become the user";
        if (enter && after && !enter())
            return "skip: no such namespace here";
        ProcInspector::Options options;
        options.procRoot = procRoot;
        options.uid = ::getuid();
        return "answer " + test::describe(ProcInspector(options).pidsUsing(path));
    });
    fs::remove_all(procRoot);
    return verdict.failure.starts_with("answer ") ? verdict.failure.substr(7) : verdict.failure;
}

bool notNo(const std::string& answer) { return answer == "yes" || answer.starts_with("unknown"); }

// Who asks: root on the user's behalf (as root only), and the user.
std::vector<std::pair<const char*, bool>> askers()
{
    if (test::machineRoot())
        return {{"root", true}, {"the user", false}};
    return {{"the user", false}};
}

} // namespace

// A copied mount namespace (`unshare -m`, a service's PrivateTmp=, pam_namespace) mounts every file
// system's root where ours does: a process of the user that refuses the user, working in the project, is
// never passed over for being in another namespace than the asker's, whichever side is the copy. Nor is
// the user's own process when the asker is root of a user namespace with a mount namespace of its own
// (`unshare -U -r -m`, `podman unshare`, `unshare -U --map-user=UID -m`). A container whose root is a file
// system of its own, nothing of ours bound in, is passed over: a folder nobody uses stays a known "no".
TEST(UseCheckApart, AProcessInACopyOfTheAskersMountNamespaceOrOfWhichTheAskerIsACopyIsNeverPassedOver)
{
    struct Row {
        const char* what;
        bool byRootOnly;                                   // only root starts a process in another group
        std::function<std::string(const fs::path& project)> prepare; // the holder's
        std::function<bool()> enter;                       // the asker's namespace
        bool enterAsTheUser;
        bool projectUsed; // else a folder nobody uses, which stays "no"
    };
    const uid_t user = theUser();
    const auto inOtherGroup = [=](const fs::path& workIn, bool copy) {
        return [=](const fs::path&) -> std::string {
            if (copy && !copiedMountNamespace())
                return "skip: no mount namespace here";
            if (::chdir(workIn.c_str()) != 0 || !becomeUserIn(user, otherGroup))
                return "could not start the holder";
            return {};
        };
    };
    const auto ownProcess = [=](const fs::path& project) -> std::string {
        if ((test::machineRoot() && !test::becomeUser(user)) || ::chdir(project.c_str()) != 0)
            return "could not start the holder";
        return {};
    };
    // A container: a tmpfs of its own as its root, the old root gone, working there in another group.
    const auto containerOfItsOwn = [=](const fs::path&) -> std::string {
        const fs::path root = "/tmp";
        if (!copiedMountNamespace() || ::mount("tmpfs", root.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return "skip: no mount namespace here";
        if (::chdir(root.c_str()) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 || ::umount2(".", MNT_DETACH) != 0
            || ::chdir("/") != 0 || !becomeUserIn(user, otherGroup))
            return "could not start the container";
        return {};
    };
    const Row rows[] = {
        {"the user's process in another group works in the project; the user asks from a copy of its namespace", true,
         [&](const fs::path& project) { return inOtherGroup(project, false)(project); }, copiedMountNamespace, false, true},
        {"the user's process in another group works in the project from a copy of the user's namespace", true,
         [&](const fs::path& project) { return inOtherGroup(project, true)(project); }, {}, false, true},
        {"the user's own process works in the project; the user asks as root of a user and mount namespace of its own",
         false, ownProcess, [] { return ownUserAndMountNamespace(0); }, true, true},
        {"the user's own process works in the project; the user asks from a user and mount namespace keeping its id",
         false, ownProcess, [=] { return ownUserAndMountNamespace(user); }, true, true},
        {"control: a container of the user in another group, its root a file system of its own, beside an unused folder",
         true, containerOfItsOwn, {}, false, false},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        if (row.byRootOnly && !test::machineRoot()) {
            here.notRunHere(row.what, "skip: only root starts a process in a group its user is not in");
            continue;
        }
        test::TempDir dir;
        const fs::path base = fs::canonical(dir.path());
        ::chmod(base.c_str(), 0755);
        const fs::path project = reachable(base, "home/proj");
        const fs::path unused = reachable(base, "home/unused");
        const test::Started started = holder([&] { return row.prepare(project); });
        if (here.notRunHere(row.what, started.failure()))
            continue;
        ASSERT_TRUE(started.ready()) << row.what << ": " << started.failure();
        const std::string answer = ask(started.pids(), row.projectUsed ? project : unused, base, row.enter, row.enterAsTheUser);
        if (here.notRunHere(row.what, answer))
            continue;
        if (row.projectUsed)
            EXPECT_TRUE(notNo(answer)) << row.what << ": answered " << answer;
        else
            EXPECT_EQ(answer, "no") << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// An overlay whose folders are named inside a folder the user may not search, while the name leads to the
// project: through a link there, or through a bind of the project mounted there. A process of the user works
// in the overlay, where the user reaches it or only as an engine keeps it (mounted inside that folder, or
// as a container's root). The project is never "no"; beside an engine's overlay with nothing of the
// project mounted in its folder, a folder nobody uses stays a known "no".
TEST(UseCheckApart, AnOverlayNamedInAShutFolderIsNotPlacedThereWhereItsNameMayLeadToTheProject)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "only root shuts a folder to the user and mounts an overlay from it";
    enum class Route { link, bind, none };
    enum class Kept { reachable, inShutFolder, asContainerRoot };
    struct Row {
        const char* what;
        Route route;
        Kept kept;
        bool askProject; // else a folder nobody uses
        bool refused;    // the process in the overlay is the user's in another group
        bool nobodyIn = false; // no process in the overlay: the mount alone holds its folders
    };
    const Row rows[] = {
        {"a link to the project, the overlay where the user reaches it", Route::link, Kept::reachable, true, false},
        {"a bind of the project, the overlay where the user reaches it", Route::bind, Kept::reachable, true, false},
        {"a bind of the project, the overlay mounted inside the shut folder", Route::bind, Kept::inShutFolder, true, false},
        {"a link to the project, the overlay where the user reaches it, nobody in it", Route::link, Kept::reachable, true,
         false, true},
        {"a bind of the project, the overlay where the user reaches it, nobody in it", Route::bind, Kept::reachable, true,
         false, true},
        {"a bind of the project, the overlay a container's root, its process in another group", Route::bind,
         Kept::asContainerRoot, true, true},
        {"control: an unused folder beside an overlay mounted inside the shut folder", Route::none, Kept::inShutFolder, false,
         false},
        {"control: an unused folder beside a container's overlay root, its process in another group", Route::none,
         Kept::asContainerRoot, false, true},
        {"control: an unused folder beside a bind of the project in the shut folder, the overlay a container's root",
         Route::bind, Kept::asContainerRoot, false, true},
    };
    const uid_t user = theUser();
    test::TableRows here;
    for (const auto& row : rows) {
        test::TempDir dir;
        const fs::path base = fs::canonical(dir.path());
        const auto verdict = test::runInChild(
            [&]() -> std::string {
                ::chmod(base.c_str(), 0755);
                const fs::path project = reachable(base, "home/proj");
                reachable(base, "home/proj/sub");
                const fs::path unused = reachable(base, "home/unused");
                const fs::path shut = base / "shut";
                for (const char* folder : {"shut/upper/sub", "shut/work", "shut/merged", "merged"})
                    fs::create_directories(base / folder);
                ::chmod(shut.c_str(), 0700);
                const fs::path lower = shut / "lower";
                if (row.route == Route::link) {
                    fs::create_directory_symlink(project, lower);
                } else {
                    fs::create_directories(lower / "sub");
                    if (row.route == Route::bind && ::mount(project.c_str(), lower.c_str(), nullptr, MS_BIND, nullptr) != 0)
                        return "skip: no bind mount here";
                }
                const fs::path merged = row.kept == Kept::reachable ? base / "merged" : shut / "merged";
                ::chmod(merged.c_str(), 0755);
                const std::string options = "lowerdir=" + lower.native() + ",upperdir=" + (shut / "upper").native()
                    + ",workdir=" + (shut / "work").native();
                if (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
                    return "skip: no overlay here";
                if (row.nobodyIn) {
                    const std::string answer = ask({}, row.askProject ? project : unused, base);
                    return notNo(answer) ? std::string() : "answered " + answer;
                }
                const test::Started started = holder([&]() -> std::string {
                    if (row.kept == Kept::asContainerRoot) {
                        if (!copiedMountNamespace() || ::chdir(merged.c_str()) != 0
                            || ::syscall(SYS_pivot_root, ".", ".") != 0 || ::umount2(".", MNT_DETACH) != 0
                            || ::chdir("/sub") != 0)
                            return "skip: no container root here";
                    } else if (::chdir((merged / "sub").c_str()) != 0) {
                        return "could not enter the overlay";
                    }
                    return (row.refused ? becomeUserIn(user, otherGroup) : test::becomeUser(user)) ? std::string()
                                                                                                   : "could not become the user";
                });
                if (!started.ready())
                    return started.failure();
                const std::string answer = ask(started.pids(), row.askProject ? project : unused, base);
                if (row.askProject)
                    return notNo(answer) ? std::string() : "answered " + answer;
                return answer == "no" ? std::string() : "answered " + answer;
            },
            true);
        if (here.notRunHere(row.what, verdict.failure))
            continue;
        EXPECT_FALSE(verdict.skipped) << row.what << ": " << verdict.failure;
        EXPECT_EQ(verdict.failure, "") << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// The names an overlay's options give are those written at its mount. Where a name now leads to another
// folder (a link pointed elsewhere, the parents of two checkouts swapped by renaming, a relative name given
// from a folder other than the ones beside the overlay, where folders of the same name lie), the user's
// process working in the overlay and reading the project is never passed over, by root or by the user.
// Where the names still lead to the overlay's folders, the project is in use and a folder nobody uses is
// a known "no". The user mounts the overlay in a user and mount namespace of its own.
TEST(UseCheckApart, AnOverlayWhoseFolderNamesLeadElsewhereNowIsNotPlacedByThem)
{
    enum class Moved { nothing, linkRepointed, parentsSwapped, relativeFromElsewhere };
    struct Row {
        const char* what;
        Moved moved;
    };
    const Row rows[] = {
        {"the lower folder named by a link, later pointed at another checkout", Moved::linkRepointed},
        {"the lower folder's parent renamed away, another checkout's parent renamed to its name", Moved::parentsSwapped},
        {"a relative lower folder named from another folder, folders of its name beside the overlay",
         Moved::relativeFromElsewhere},
        {"control: the names still lead to the overlay's folders", Moved::nothing},
    };
    const uid_t user = theUser();
    test::TableRows here;
    for (const auto& row : rows) {
        for (const auto& [asker, asRoot] : askers()) {
            const std::string what = std::string(row.what) + ", asked by " + asker;
            test::TempDir dir;
            const fs::path base = fs::canonical(dir.path());
            const auto verdict = test::runInChild([&]() -> std::string {
                ::chmod(base.c_str(), 0755);
                // Two checkouts of one project; the first is the one the overlay is built on.
                for (const char* folder : {"home/ws/proj/sub", "home/ws2/proj/sub", "from/proj/sub", "ov/m/c/merged",
                                           "ov/m/c/proj/sub", "ov/m/proj/sub", "ov/up", "ov/wk", "links"})
                    reachable(base, folder);
                for (const char* file : {"home/ws/proj/file.txt", "home/ws2/proj/file.txt", "from/proj/file.txt",
                                         "ov/m/proj/file.txt", "ov/m/c/proj/file.txt"}) {
                    std::ofstream(base / file) << "x";
                    (void)!::chown((base / file).c_str(), user, user);
                }
                const fs::path unused = reachable(base, "home/unused");
                fs::path project = base / "home/ws/proj";
                std::string lower = project.native();
                if (row.moved == Moved::linkRepointed) {
                    lower = (base / "links/lo").native();
                    fs::create_directory_symlink(project, lower);
                } else if (row.moved == Moved::relativeFromElsewhere) {
                    project = base / "from/proj";
                    lower = "proj";
                }
                const fs::path merged = base / "ov/m/c/merged";
                const test::Started started = holder([&]() -> std::string {
                    if (test::machineRoot() && !test::becomeUser(user))
                        return "could not become the user";
                    if (!ownUserAndMountNamespace(0))
                        return "skip: no user namespace here";
                    const std::string options = "lowerdir=" + lower + ",upperdir=" + (base / "ov/up").native()
                        + ",workdir=" + (base / "ov/wk").native();
                    if (::chdir((base / "from").c_str()) != 0
                        || ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
                        return "skip: no overlay in a user namespace here";
                    // Works in the overlay and reads the project through it.
                    if (::chdir((merged / "sub").c_str()) != 0 || ::open((merged / "file.txt").c_str(), O_RDONLY) < 0)
                        return "could not enter the overlay";
                    return std::string();
                });
                if (!started.ready())
                    return started.failure();
                std::error_code error;
                if (row.moved == Moved::linkRepointed) {
                    fs::remove(base / "links/lo", error);
                    fs::create_directory_symlink(base / "home/ws2/proj", base / "links/lo", error);
                } else if (row.moved == Moved::parentsSwapped) {
                    fs::rename(base / "home/ws", base / "home/ws-old", error);
                    if (!error)
                        fs::rename(base / "home/ws2", base / "home/ws", error);
                    project = base / "home/ws-old/proj";
                }
                if (error)
                    return "could not move the names: " + error.message();
                const std::string answer = ask(started.pids(), project, base, {}, false, asRoot);
                if (row.moved != Moved::nothing)
                    return notNo(answer) ? std::string() : "the project answered " + answer;
                if (answer != "yes")
                    return "the project answered " + answer;
                const std::string free = ask(started.pids(), unused, base, {}, false, asRoot);
                return free == "no" ? std::string() : "a folder nobody uses answered " + free;
            });
            if (here.notRunHere(what, verdict.failure))
                continue;
            EXPECT_EQ(verdict.failure, "") << what;
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}
