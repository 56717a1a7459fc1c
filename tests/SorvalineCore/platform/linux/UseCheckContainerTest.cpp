// The in-use check beside containers as a developer's machine runs them, with real processes in real
// namespaces, asked by root and by the user.
#include "platform/linux/ProcInspector.h"

#include "files/FileDescriptor.h"

#include "AskingUser.h"
#include "Containers.h"
#include "Podman.h"
#include "TableRows.h"
#include "ForkedChild.h"
#include "InUseAnswer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Who asks: root, or a user (as root: a child that becomes that user; as a user: the user itself).
struct Asker {
    std::string name;
    uid_t uid;
    bool drops; // a child of root becomes the user to ask
};

std::vector<Asker> askers()
{
    if (test::machineRoot())
        return {{"root", 0, false}, {"the user", 4242, true}};
    return {{"the user", ::getuid(), false}};
}

// One lab: a forked child in a mount namespace of its own (in a user namespace of its own for a user),
// with the folders a developer's machine has: a home holding the project and a folder beside it, and a
// container engine's storage.
struct Lab {
    fs::path base;
    fs::path home() const { return base / "home"; }
    fs::path project() const { return base / "home/dev/proj"; }
    fs::path beside() const { return base / "home/dev/other"; }
    fs::path storage() const { return base / "storage"; }
    fs::path chroot() const { return base / "chroot"; }
    fs::path layer() const { return storage() / "overlay/base1/diff"; }
};

void layOut(const Lab& lab, uid_t user)
{
    for (const char* folder : {"home/dev/proj/sub/deep", "home/dev/other", "chroot", "view"})
        fs::create_directories(lab.base / folder);
    std::ofstream(lab.project() / "file.txt") << "x";
    for (const auto& entry : fs::recursive_directory_iterator(lab.base))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod(lab.base.c_str(), 0755);
    test::prepareStorage(lab.storage(), user);
}

using test::describe;

// In the child that asks: the inspector as `asker` sees the processes through `procRoot`; nothing when
// the child could not become the asker.
std::optional<ProcInspector> inspectorAs(const Asker& asker, const fs::path& procRoot)
{
    if (asker.drops && !test::becomeUser(asker.uid))
        return std::nullopt;
    ProcInspector::Options options;
    options.procRoot = procRoot;
    options.uid = ::getuid();
    return ProcInspector(options);
}

// The answer for `path` as `asker` gets it, reading the processes through `procRoot`.
std::string askThrough(const Asker& asker, const fs::path& procRoot, const fs::path& path)
{
    const auto verdict = test::runInChild([&]() -> std::string {
        const auto inspector = inspectorAs(asker, procRoot);
        return inspector ? "answer " + describe(inspector->pidsUsing(path)) : "could not become the user";
    });
    return verdict.failure.starts_with("answer ") ? verdict.failure.substr(7) : verdict.failure;
}

// The answer for `path` as `asker` gets it, through a /proc that shows `pids` alone (as `from` shows
// them), so that the machine's other processes sway no answer.
std::string ask(const Asker& asker, const std::vector<pid_t>& pids, const fs::path& path, const fs::path& scratch,
                const fs::path& from = "/proc")
{
    const fs::path procRoot = scratch / ("proc" + std::to_string(::getpid()));
    fs::remove_all(procRoot);
    fs::create_directories(procRoot);
    ::chmod(procRoot.c_str(), 0755);
    for (const pid_t pid : pids)
        fs::create_symlink(from / std::to_string(pid), procRoot / std::to_string(pid));
    return askThrough(asker, procRoot, path);
}

test::ChildVerdict inLab(const std::function<std::string()>& body)
{
    return test::runInChildWithin(
        [&]() -> std::string {
            if (const std::string why = test::ownNamespacesWithSubordinateIds(CLONE_NEWNS); !why.empty())
                return why;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "skip: no mount namespace";
            return body();
        },
        // Only a hang ends a lab: a hundred questions amid churn take minutes under the sanitizers at load.
        std::chrono::minutes(8));
}

// notNo: "yes" or "unknown"; unknown: exactly that, where nothing better can be known.
enum class Expect { notNo, no, unknown };

bool meets(const std::string& answer, Expect expect)
{
    switch (expect) {
    case Expect::no:
        return answer == "no";
    case Expect::unknown:
        return answer.starts_with("unknown");
    case Expect::notNo:
        break;
    }
    return answer == "yes" || answer.starts_with("unknown");
}

} // namespace

// Each route by which a container's process works in the project must answer "yes" or "unknown"; beside
// each kind of container, a folder nobody uses stays a known "no".
TEST(UseCheckContainers, ContainersAndProcessesOfOtherIdsAnswerYesOrUnknownAndLeaveOtherFoldersKnown)
{
    struct Row {
        const char* what;
        std::function<test::Started(const Lab&, uid_t user)> start;
        std::function<fs::path(const Lab&)> asked;
        Expect expect;
        bool byUserOnly = false; // root reads every process: only a user meets the refusal
        // What a user gets who may not read the processes, which root started.
        std::optional<Expect> forAUser = {};
    };
    const auto rootless = [](const char* id, const char* workIn, bool subordinate) {
        return [=](const Lab& lab, uid_t user) {
            return test::rootlessContainer({lab.storage(), id, lab.project(), workIn, user, subordinate});
        };
    };
    const auto rootful = [](const char* workIn) {
        return [=](const Lab& lab, uid_t) {
            return test::rootfulContainer({lab.storage(), "c1", lab.project(), workIn, 0, false});
        };
    };
    // A rootful container with `bound` (below the lab) at /app, working in `workIn` there.
    const auto rootfulWith = [](const char* bound, const char* workIn) {
        return [=](const Lab& lab, uid_t) {
            return test::rootfulContainer({lab.storage(), "c1", lab.base / bound, workIn, 0, false});
        };
    };
    const auto chrooted = [](const char* workIn) {
        return [=](const Lab& lab, uid_t user) { return test::chrootContainer(lab.chroot(), lab.home(), workIn, user); };
    };
    // An overlay in the lab's own mounts whose lower folder is `lower` below the lab, named with the
    // kernel's escapes; a process works in it.
    const auto escapedOverlay = [](const char* lower) {
        return [=](const Lab& lab, uid_t) {
            for (const char* folder : {"upper", "work", "merged"})
                fs::create_directories(lab.base / "ov" / folder);
            fs::create_directories(lab.base / lower);
            // A folder of the overlay's shows its lower folder's place; an empty one shows nothing.
            std::ofstream(lab.base / lower / "file.txt") << "x";
            const std::string name = (lab.base / lower).native();
            std::string escaped;
            for (const char c : name) {
                if (c == ':' || c == '\\')
                    escaped.push_back('\\');
                escaped.push_back(c);
            }
            const std::string options = "lowerdir=" + escaped + ",upperdir=" + (lab.base / "ov/upper").native()
                + ",workdir=" + (lab.base / "ov/work").native();
            const auto merged = lab.base / "ov/merged";
            if (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0
                && ::mount("overlay", merged.c_str(), "overlay", 0, (options + ",userxattr").c_str()) != 0)
                return test::Started::fork([](int fd) { test::report(fd, "skip: no overlay here"); });
            return test::processIn(merged);
        };
    };
    // An overlay mounted from a folder of its own with every folder named relative to it, its mount
    // point elsewhere: nothing tells where its folders lie. A process works in it.
    const auto strayOverlay = [](const Lab& lab, uid_t) {
        for (const char* folder : {"odd/lower", "odd/upper", "odd/work", "ov/merged"})
            fs::create_directories(lab.base / folder);
        const auto merged = lab.base / "ov/merged";
        const std::string options = "lowerdir=lower,upperdir=upper,workdir=work";
        if (::chdir((lab.base / "odd").c_str()) != 0
            || (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0
                && ::mount("overlay", merged.c_str(), "overlay", 0, (options + ",userxattr").c_str()) != 0))
            return test::Started::fork([](int fd) { test::report(fd, "skip: no overlay here"); });
        return test::processIn(merged);
    };
    // A rootful container with the root of a file system of its own, which holds a project, bound in
    // (`-v /home:/home` where /home is a file system of its own), working in that project.
    const auto rootfulOnAFileSystemsRoot = [](const Lab& lab, uid_t) {
        const fs::path root = lab.base / "fs";
        fs::create_directories(root);
        if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return test::Started::fork([](int fd) { test::report(fd, "skip: no tmpfs here"); });
        fs::create_directories(root / "proj/sub");
        ::chmod((root / "proj").c_str(), 0755);
        ::chmod((root / "proj/sub").c_str(), 0755);
        return test::rootfulContainer({lab.storage(), "c1", root, "proj/sub", 0, false});
    };
    // `-v /:/host`: the machine's root bound in, the container working in the project there.
    const auto rootfulWithTheMachinesRoot = [](const Lab& lab, uid_t) {
        struct stat root {};
        struct stat labs {};
        if (::stat("/", &root) != 0 || ::stat(lab.base.c_str(), &labs) != 0 || root.st_dev != labs.st_dev)
            return test::Started::fork([](int fd) { test::report(fd, "skip: the lab is not on the root's file system"); });
        return test::rootfulContainer({lab.storage(), "c1", "/", (lab.project() / "sub").relative_path(), 0, false});
    };
    const auto project = [](const Lab& lab) { return lab.project(); };
    const auto projectOnItsFileSystem = [](const Lab& lab) { return lab.base / "fs/proj"; };
    const auto beside = [](const Lab& lab) { return lab.beside(); };
    const auto layer = [](const Lab& lab) { return lab.layer(); };

    const Row rows[] = {
        {"control: beside a rootless container of the user's own id", rootless("c1", "sub", false), beside, Expect::no},
        {"control: beside a rootful container", rootful("sub"), beside, Expect::no},
        {"control: beside a chroot container", chrooted("/home/dev/other"), project, Expect::no, true},
        {"a rootless container of subordinate ids works in the bound project", rootless("c1", "sub", true), project, Expect::notNo},
        {"control: beside a rootless container of subordinate ids", rootless("c1", "sub", true), beside, Expect::no},
        {"a rootless container of the user's own id works in the bound project", rootless("c1", "sub", false), project, Expect::notNo},
        {"a layer of a running rootless container", rootless("c1", "sub", false), layer, Expect::notNo},
        {"a layer of a running rootless container of subordinate ids", rootless("c1", "sub", true), layer, Expect::notNo},
        {"a rootful container works in the bound project", rootful("sub"), project, Expect::notNo, false,
         Expect::unknown},
        {"a layer of a running rootful container", rootful("sub"), layer, Expect::notNo, false, Expect::unknown},
        {"a rootful container works in part of the project bound alone", rootfulWith("home/dev/proj/sub", "deep"),
         project, Expect::notNo, false, Expect::unknown},
        {"a rootful container works in the project through a folder above it", rootfulWith("home/dev", "proj/sub"),
         project, Expect::notNo, false, Expect::unknown},
        {"control: another user's process of our own namespace works in the project",
         [](const Lab& lab, uid_t) { return test::otherGroupProcess(lab.project() / "sub", test::rootfulUser, test::rootfulUser); },
         project, Expect::no, true},
        {"a chroot container works in the project through its home", chrooted("/home/dev/proj/sub"), project, Expect::notNo},
        {"a process of the user in another group works in the project",
         [](const Lab& lab, uid_t user) { return test::otherGroupProcess(lab.project() / "sub", user, 4244); }, project,
         Expect::unknown, true},
        {"an overlay is built on a folder of the project whose name holds a colon, a backslash and a space",
         escapedOverlay("home/dev/proj/sub/we:i\\rd n"), project, Expect::notNo},
        {"control: works in an overlay built on a folder beside whose name holds a colon",
         escapedOverlay("home/dev/other/we:ird"), project, Expect::no},
        {"works in an overlay whose relative folders nothing places", strayOverlay, project, Expect::unknown, false,
         Expect::no},
        {"a rootful container binds the root of the project's own file system", rootfulOnAFileSystemsRoot,
         projectOnItsFileSystem, Expect::notNo, false, Expect::unknown},
        {"control: beside a rootful container binding the root of another file system", rootfulOnAFileSystemsRoot,
         beside, Expect::no},
        {"a rootful container binds the machine's root", rootfulWithTheMachinesRoot, project, Expect::notNo, false,
         Expect::unknown},
    };
    test::TableRows here;
    for (const auto& asker : askers()) {
        for (const auto& row : rows) {
            if (row.byUserOnly && !asker.drops && test::machineRoot())
                continue;
            test::TempDir dir;
            const Lab lab{fs::canonical(dir.path())};
            const auto verdict = inLab([&]() -> std::string {
                layOut(lab, asker.uid);
                const test::Started started = row.start(lab, asker.uid);
                if (!started.ready())
                    return started.failure();
                const std::string answer = ask(asker, started.pids(), row.asked(lab), lab.base);
                const Expect expect = asker.drops && row.forAUser ? *row.forAUser : row.expect;
                return meets(answer, expect) ? std::string() : "answered " + answer;
            });
            if (here.notRunHere(row.what + std::string(" (") + asker.name + ")", verdict.failure))
                continue;
            EXPECT_FALSE(verdict.skipped) << row.what;
            EXPECT_EQ(verdict.failure, "") << row.what << ", asked by " << asker.name;
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Where /proc hides other users' processes (hidepid), the user may not read a container's mount table
// (hidepid=1), or not even see the container (hidepid=2): the user's answer is unknown whatever it
// binds, while root still reads it.
TEST(UseCheckContainers, ContainersThatProcHidesFromTheUserLeaveItsAnswerUnknown)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "needs root: the container is another user's, and /proc is mounted anew";
    const Asker root{"root", 0, false};
    const Asker user{"the user", 4242, true};
    test::TableRows here;
    for (const std::string hidepid : {"1", "2"}) {
        test::TempDir dir;
        const Lab lab{fs::canonical(dir.path())};
        const auto verdict = inLab([&]() -> std::string {
            layOut(lab, user.uid);
            const test::Started started = test::rootfulContainer({lab.storage(), "c1", lab.project(), "sub", 0, false});
            if (!started.ready())
                return started.failure();
            const fs::path hidden = lab.base / "hidden";
            fs::create_directories(hidden);
            if (::mount("proc", hidden.c_str(), "proc", 0, ("hidepid=" + hidepid).c_str()) != 0)
                return "skip: no /proc with hidepid here";
            std::string failures;
            const auto expect = [&](const char* what, const std::string& answer, Expect expected) {
                if (!meets(answer, expected))
                    failures += std::string(what) + " answered " + answer + "; ";
            };
            // Shown the container's entries alone, which the user may list but not read.
            if (hidepid == "1")
                expect("the container, to the user", ask(user, started.pids(), lab.project(), lab.base, hidden),
                       Expect::unknown);
            expect("the whole /proc, to the user", askThrough(user, hidden, lab.project()), Expect::unknown);
            expect("the container, to root", ask(root, started.pids(), lab.project(), lab.base, hidden), Expect::notNo);
            expect("control: beside the container, to root", ask(root, started.pids(), lab.beside(), lab.base, hidden),
                   Expect::no);
            return failures;
        });
        if (here.notRunHere("hidepid=" + hidepid, verdict.failure))
            continue;
        EXPECT_FALSE(verdict.skipped);
        EXPECT_EQ(verdict.failure, "") << "hidepid=" << hidepid;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Sandboxes start and end while the check runs, one in two with a part of the project bound and worked
// in; a bound one ends only once the next one works, so the project is in use throughout, while the
// kernel hands the namespaces and mount ids of those that ended to those that start.
TEST(UseCheckContainers, SandboxesComingAndGoingNeverLeaveTheProjectFree)
{
    test::TableRows here;
    for (const auto& asker : askers()) {
        for (const int periodMs : {5, 20}) {
            test::TempDir dir;
            const Lab lab{fs::canonical(dir.path())};
            const auto verdict = inLab([&]() -> std::string {
                layOut(lab, asker.uid);
                const test::Started started =
                    test::sandboxes(lab.project() / "sub", lab.base / "view", periodMs, asker.uid, true, 100);
                if (!started.ready())
                    return started.failure();
                int no = 0;
                int unknown = 0;
                const fs::path procRoot = "/proc/" + std::to_string(started.worker()) + "/root/proc";
                const auto counted = test::runInChild([&]() -> std::string {
                    const auto inspector = inspectorAs(asker, procRoot);
                    if (!inspector)
                        return "could not become the user";
                    for (int question = 0; question < 100; ++question) {
                        const auto answer = inspector->pidsUsing(lab.project());
                        no += answer == ProcessQuery<bool>::known(false);
                        unknown += answer.isUnknown();
                    }
                    std::cout << "sandboxes every " << periodMs << " ms, asked by " << asker.name << ": "
                              << 100 - no - unknown << " yes, " << unknown << " unknown, " << no << " no of 100"
                              << std::endl;
                    return no == 0 ? std::string() : std::to_string(no) + " of 100 answered no";
                });
                return counted.failure;
            });
            if (here.notRunHere("sandboxes every " + std::to_string(periodMs) + " ms (" + asker.name + ")", verdict.failure))
                continue;
            EXPECT_FALSE(verdict.skipped);
            EXPECT_EQ(verdict.failure, "") << "sandboxes every " << periodMs << " ms, asked by " << asker.name;
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// While mounts change anywhere on the machine, the kernel refuses a confined ".." now and then and asks
// the caller to try again: a container's layers, named through "..", are still placed.
TEST(UseCheckContainers, LayersArePlacedWhileTheMachinesMountsKeepChanging)
{
    test::TableRows here;
    for (const auto& asker : askers()) {
        test::TempDir dir;
        const Lab lab{fs::canonical(dir.path())};
        const auto verdict = inLab([&]() -> std::string {
            layOut(lab, asker.uid);
            const test::Started churn = test::mountChurn(lab.base / "view");
            if (!churn.ready())
                return churn.failure();
            const test::Started container =
                test::rootlessContainer({lab.storage(), "c1", lab.project(), "sub", asker.uid, false});
            if (!container.ready())
                return container.failure();
            std::string failures;
            int besideKnown = 0;
            for (int question = 0; question < 50 && failures.empty(); ++question) {
                if (const auto answer = ask(asker, container.pids(), lab.layer(), lab.base); answer == "no")
                    failures += "the layer answered no; ";
                const auto answer = ask(asker, container.pids(), lab.beside(), lab.base);
                if (answer != "no" && !answer.starts_with("unknown"))
                    failures += "the folder beside answered " + answer + "; ";
                besideKnown += answer == "no";
            }
            // A machine at full load may now and then keep the check from seeing the tables hold still;
            // that answer is "unknown", and it stays rare.
            if (failures.empty() && besideKnown < 40)
                failures = "the folder beside answered no only " + std::to_string(besideKnown) + " times of 50";
            return failures;
        });
        if (here.notRunHere(std::string("asked by ") + asker.name, verdict.failure))
            continue;
        EXPECT_FALSE(verdict.skipped);
        EXPECT_EQ(verdict.failure, "") << "asked by " << asker.name;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// An editor or language server holds thousands of descriptors, which are read by a few readers at once:
// the one in the project, opened last, is still found, and beside it nothing is. Asked from a mount
// namespace of its own, as its neighbours ask from their labs: a question about so many descriptors takes
// long enough on a busy machine for the machine's own table to change under it in every look (a rootful
// podman mounts and unmounts there at each of its commands) and answer "unknown", which tells nothing of
// the reading this test is about; a table that keeps changing has tests of its own.
TEST(UseCheckContainers, AProcessOfManyDescriptorsIsReadWhole)
{
    test::TempDir dir;
    const Lab lab{fs::canonical(dir.path())};
    layOut(lab, ::geteuid());
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            const Asker me{"the user", ::getuid(), false};
            test::TableRows here;
            std::string failures;
            for (const bool inProject : {true, false}) {
                const test::Started holder = test::Started::fork([&](int fd) {
                    rlimit limit {};
                    ::getrlimit(RLIMIT_NOFILE, &limit);
                    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2048);
                    ::setrlimit(RLIMIT_NOFILE, &limit);
                    for (int i = 0; i < 1500; ++i)
                        if (::open((lab.beside() / ("f" + std::to_string(i))).c_str(), O_RDONLY | O_CREAT, 0600) < 0)
                            return test::report(fd, "skip: cannot hold that many descriptors here");
                    if (inProject && ::open((lab.project() / "file.txt").c_str(), O_RDONLY) < 0)
                        return test::report(fd, "opening the project's file failed");
                    test::report(fd, "pid " + std::to_string(::getpid()));
                    test::report(fd, "done");
                    for (;;)
                        ::pause();
                });
                const char* where = inProject ? "in the project" : "beside the project";
                if (here.notRunHere(where, holder.failure()))
                    continue;
                if (!holder.ready())
                    return std::string(where) + ": " + holder.failure();
                const auto answer = ask(me, holder.pids(), lab.project(), lab.base);
                if (answer != (inProject ? "yes" : "no"))
                    failures += std::string("the project, its holder ") + where + ", answered " + answer + "; ";
            }
            return here.noneRan() ? "skip: " + here.why() : failures;
        },
        true);
    if (verdict.skipped || verdict.failure.starts_with("skip: "))
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

// Real podman, rootful and rootless: a container works in the bound project. Its conmon binds the
// container's attach socket through a descriptor of the socket's folder ("/proc/self/fd/N/attach", the
// whole path being too long for a socket address) and closes that descriptor: a folder nobody uses, on
// the same file system, stays a known "no".
TEST(UseCheckPodman, AContainerWorkingInTheProjectIsSeenAndAnUnrelatedFolderStaysKnown)
{
    test::TableRows here;
    for (const auto mode : {test::Podman::Mode::rootful, test::Podman::Mode::rootless}) {
        const char* kind = mode == test::Podman::Mode::rootful ? "rootful" : "rootless";
        test::TempDir dir;
        const fs::path base = fs::canonical(dir.path());
        test::Podman podman(mode, base);
        if (here.notRunHere(kind, podman.failure()))
            continue;
        ASSERT_TRUE(podman.ready()) << kind << ": " << podman.failure();
        std::cout << kind << " podman runs its containers with " << podman.runtime() << std::endl;
        const fs::path project = base / "proj";
        const fs::path beside = base / "other";
        for (const auto& folder : {project, beside}) {
            fs::create_directories(folder);
            ::chmod(folder.c_str(), 0755);
            (void)!::chown(folder.c_str(), podman.user(), podman.user());
        }
        const auto container = podman.run({project.native() + ":/app"}, "/app", {"sleep", "600"});
        ASSERT_TRUE(container) << kind << ": " << podman.failure();
        // The program asking holds descriptors of many numbers, as a running application does: conmon's
        // descriptor number means nothing in it.
        std::vector<FileDescriptor> held;
        for (int i = 0; i < 64; ++i)
            held.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        std::vector<Asker> who;
        if (test::machineRoot())
            who = {{"root", 0, false}, {"the user", podman.user() ? podman.user() : 4242, true}};
        else
            who = {{"the user", ::getuid(), false}};
        for (const auto& asker : who) {
            const std::vector<pid_t> pids = {container->conmon, container->process};
            const std::string inProject = ask(asker, pids, project, base);
            EXPECT_TRUE(meets(inProject, Expect::notNo)) << kind << ", asked by " << asker.name << ": the project answered " << inProject;
            const std::string unrelated = ask(asker, pids, beside, base);
            EXPECT_EQ(unrelated, "no") << kind << ", asked by " << asker.name << ": the unrelated folder";
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// Rootful podman running its containers as the host's user, as dev containers are started (`--user UID:GID`,
// or `--user UID` with the group left root's): its storage is shut to the user, yet a folder beside the
// project stays a known "no" for the user, with one container and with twenty, and the project is in use.
TEST(UseCheckPodman, RootfulContainersOfTheUsersIdsLeaveAFolderNobodyUsesKnownFree)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "only root runs rootful podman";
    test::TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    ::chmod(base.c_str(), 0755);
    test::Podman podman(test::Podman::Mode::rootful, base);
    if (podman.skipped())
        GTEST_SKIP() << podman.failure();
    ASSERT_TRUE(podman.ready()) << podman.failure();
    constexpr uid_t user = 4242;
    const fs::path project = base / "proj";
    const fs::path beside = base / "other";
    for (const auto& folder : {project, beside}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    }
    const std::string id = std::to_string(user);
    for (const auto& [ids, count] : std::vector<std::pair<std::string, int>>{{id + ":" + id, 1}, {id, 1}, {id + ":" + id, 20}}) {
        std::vector<pid_t> pids;
        for (int i = 0; i < count; ++i) {
            const auto container = podman.run({project.native() + ":/app"}, "/app", {"sleep", "600"}, ids);
            ASSERT_TRUE(container) << ids << ": " << podman.failure();
            pids.insert(pids.end(), {container->conmon, container->process});
        }
        for (const Asker& asker : {Asker{"root", 0, false}, Asker{"the user", user, true}}) {
            const std::string what = std::to_string(count) + " container(s) --user " + ids + ", asked by " + asker.name;
            EXPECT_EQ(ask(asker, pids, beside, base), "no") << what << ": the unrelated folder";
            const std::string inProject = ask(asker, pids, project, base);
            EXPECT_TRUE(meets(inProject, Expect::notNo)) << what << ": the project answered " << inProject;
        }
    }
}

// Containers starting and stopping every second or two, as a build's test containers do: a folder nobody
// uses stays a known "no" for root and for the user. The runtime's helpers that live a moment while a
// container starts are judged as any process is, by what they hold and what they can reach. The engine
// runs in a process namespace of its own, whose /proc the askers read, so that the machine's other
// processes sway no answer.
TEST(UseCheckPodman, ContainersStartingAndStoppingLeaveAFolderNobodyUsesKnownFree)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "only root runs rootful podman";
    test::TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    ::chmod(base.c_str(), 0755);
    test::Podman podman(test::Podman::Mode::rootful, base);
    if (podman.skipped())
        GTEST_SKIP() << podman.failure();
    ASSERT_TRUE(podman.ready()) << podman.failure();
    std::cout << "podman runs its containers with " << podman.runtime() << std::endl;
    constexpr uid_t user = 4242;
    const fs::path beside = base / "other";
    const fs::path procAt = base / "proc";
    for (const auto& folder : {beside, procAt}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    }
    // Three turns of containers, each living a second; a line for each that ran.
    const fs::path ran = base / "ran";
    const auto containersRun = [&] {
        std::error_code error;
        const auto size = fs::file_size(ran, error);
        return error ? 0 : int(size / 2);
    };
    const test::Started churn = test::Started::fork([&](int report) {
        if (const auto failure = test::intoProcessNamespace(report, true); !failure.empty()) {
            test::report(report, failure);
            return;
        }
        if (::mount("proc", "/proc", "proc", 0, nullptr) != 0) {
            test::report(report, "skip: no /proc of a process namespace's own here");
            return;
        }
        for (int turn = 0; turn < 3; ++turn)
            if (::fork() == 0)
                for (;;)
                    if (!podman.runRemoved({"sleep", "1"}) || !(std::ofstream(ran, std::ios::app) << "x\n"))
                        ::_exit(1);
        test::report(report, "done");
        // The first process of the namespace takes the engine's ended monitors.
        for (;;)
            if (::wait(nullptr) < 0 && errno == ECHILD)
                ::pause();
    });
    if (churn.skipped())
        GTEST_SKIP() << churn.failure();
    ASSERT_TRUE(churn.ready()) << churn.failure();
    constexpr int questions = 40;
    for (const Asker& asker : {Asker{"root", 0, false}, Asker{"the user", user, true}}) {
        const int before = containersRun();
        const auto verdict = test::runInChild([&]() -> std::string {
            std::string failure;
            const fs::path procRoot = test::procToRead(churn.worker(), procAt, failure);
            if (procRoot.empty())
                return failure;
            const auto inspector = inspectorAs(asker, procRoot);
            if (!inspector)
                return "could not become the user";
            int known = 0;
            int asked = 0;
            std::map<std::string, int> others;
            // Asked until a few containers came and went meanwhile, however quickly the answers come; a churn
            // that stalled ends the questions at the deadline, and the check below says so.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            for (; asked < questions || (containersRun() - before < 3 && std::chrono::steady_clock::now() < until);
                 ++asked) {
                const auto answer = inspector->pidsUsing(beside);
                if (answer == ProcessQuery<bool>::known(false))
                    ++known;
                else
                    ++others[describe(answer) + (answer.reason() ? " " + answer.reason()->changed : std::string())];
            }
            std::string answers = std::to_string(known) + " of " + std::to_string(asked) + " known free";
            for (const auto& [answer, count] : others)
                answers += "; " + std::to_string(count) + " x " + answer;
            std::cout << asker.name << ": " << answers << std::endl;
            // Now and then a question may be overtaken by mounts that change meanwhile; a runtime's helper that
            // lives a moment leaves none unknown.
            return others.contains("yes") || asked - known > std::max(2, asked / 50) ? answers : std::string();
        });
        EXPECT_EQ(verdict.failure, "") << asker.name;
        // The containers came and went while the questions were asked.
        EXPECT_GE(containersRun() - before, 3) << asker.name;
    }
}
