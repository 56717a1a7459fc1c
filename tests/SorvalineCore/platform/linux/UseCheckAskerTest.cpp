// The in-use check as the asker's own situation shapes it, with real processes: what the question itself
// holds open, an asker that is root of a user namespace of its own, a build's children coming and going,
// and a home whose entries keep changing where no watch can be had.
#include "platform/linux/ProcInspector.h"

#include "files/FileDescriptor.h"

#include "AskingUser.h"
#include "Containers.h"
#include "ForkedChild.h"
#include "TableRows.h"
#include "InUseAnswer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

extern char** environ;

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

using test::theUser;
using test::Asker;
using test::askers;
using test::reachable;

using test::describe;

// For the asking child: a /proc beside `folder` listing `pids` and the child itself, each as the real /proc
// shows it.
ProcInspector::Options seeing(const std::vector<pid_t>& pids, const fs::path& folder)
{
    const fs::path procRoot = folder.native() + "-" + std::to_string(::getpid());
    fs::create_directories(procRoot);
    for (const pid_t pid : pids)
        fs::create_symlink("/proc/" + std::to_string(pid), procRoot / std::to_string(pid));
    fs::create_symlink("/proc/" + std::to_string(::getpid()), procRoot / std::to_string(::getpid()));
    ProcInspector::Options options;
    options.procRoot = procRoot;
    return options;
}

// Waits, within a bound, until a killed process holds nothing any more.
bool awaitEnd(pid_t pid)
{
    const std::string cwd = "/proc/" + std::to_string(pid) + "/cwd";
    char target[64];
    for (int i = 0; i < 10000; ++i) {
        if (::readlink(cwd.c_str(), target, sizeof target) < 0 && (errno == ENOENT || errno == ESRCH))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

// The question opens the root of every mount namespace it reads, and keeps it open to the end. A process
// chrooted into a folder of the tree, in a namespace of its own, ends while the check runs: nothing uses
// the tree any more but the question itself, which is not the program's use.
TEST(UseCheckAsker, WhatTheQuestionHoldsOpenIsNeverJudgedAsTheProgramsOwn)
{
    test::TableRows here;
    for (const auto& asker : askers()) {
        test::TempDir dir;
        const fs::path tree = reachable(dir, "tree");
        const fs::path sub = reachable(dir, "tree/sub");
        const fs::path procRoot = fs::canonical(dir.path()) / "proc";
        const uid_t user = theUser();
        auto boxed = test::Started::fork([&](int fd) {
            if (test::machineRoot() && !test::becomeUser(user)) {
                test::report(fd, "becoming the user failed");
                return;
            }
            if (!test::ownNamespaces(CLONE_NEWNS) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::chroot(sub.c_str()) != 0 || ::chdir("/") != 0) {
                test::report(fd, "skip: no mount namespace to chroot in");
                return;
            }
            test::report(fd, "pid " + std::to_string(::getpid()));
            test::report(fd, "done");
            for (;;)
                ::pause();
        });
        if (here.notRunHere(asker.name, boxed.failure()))
            continue;
        ASSERT_TRUE(boxed.ready()) << boxed.failure();
        const pid_t box = boxed.worker();
        const auto verdict = test::runInChild([&]() -> std::string {
            auto options = seeing({box}, procRoot);
            if (asker.drops && !test::becomeUser(user))
                return "could not become the user";
            bool ended = false;
            options.linkReadFault = [&](const fs::path&) {
                if (!ended) {
                    ended = true;
                    if (::kill(box, SIGKILL) != 0 || !awaitEnd(box))
                        return EIO;
                }
                return 0;
            };
            const auto answer = ProcInspector(options).pidsUsing(tree);
            return answer == ProcessQuery<bool>::known(false) ? std::string() : "answered " + describe(answer);
        });
        EXPECT_EQ(verdict.failure, "") << "asked by " << asker.name;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// `unshare -U -r`: root of a user namespace of its own, in the same mount and process namespaces, is the
// same kernel user, whose processes outside refuse it. One that works in the tree is not passed over.
TEST(UseCheckAsker, RootOfAUserNamespaceOfItsOwnDoesNotPassOverTheUsersOwnProcess)
{
    test::TempDir dir;
    const fs::path tree = reachable(dir, "tree");
    const fs::path procRoot = fs::canonical(dir.path()) / "proc";
    const uid_t user = theUser();
    auto worker = test::Started::fork([&](int fd) {
        if ((test::machineRoot() && !test::becomeUser(user)) || ::chdir(tree.c_str()) != 0) {
            test::report(fd, "preparing the worker failed");
            return;
        }
        test::report(fd, "pid " + std::to_string(::getpid()));
        test::report(fd, "done");
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(worker.ready()) << worker.failure();
    test::TableRows here;
    for (const bool ownNamespace : {false, true}) {
        const auto verdict = test::runInChild([&]() -> std::string {
            auto options = seeing({worker.worker()}, procRoot);
            if (test::machineRoot() && !test::becomeUser(user))
                return "could not become the user";
            if (ownNamespace) {
                const std::string id = std::to_string(user);
                const auto write = [](const char* file, const std::string& text) {
                    std::ofstream out(file);
                    out << text;
                    return static_cast<bool>(out.flush());
                };
                if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny")
                    || !write("/proc/self/uid_map", "0 " + id + " 1") || !write("/proc/self/gid_map", "0 " + id + " 1"))
                    return "skip: no user namespace of its own";
                if (::getuid() != 0)
                    return "not root of the user namespace";
            }
            options.uid = ::getuid();
            const auto answer = ProcInspector(options).pidsUsing(tree);
            if (!ownNamespace)
                return answer == ProcessQuery<bool>::known(true) ? std::string() : "the user answered " + describe(answer);
            return answer != ProcessQuery<bool>::known(false) ? std::string() : "root of its own user namespace answered no";
        });
        const char* what = ownNamespace ? "in a user namespace of its own" : "as the user";
        if (!here.notRunHere(what, verdict.failure)) {
            EXPECT_EQ(verdict.failure, "") << what;
        }
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

// A build: processes of the user start short-lived children as fast as they can, four at a time, in a
// process namespace whose /proc shows them alone. A folder nobody uses stays a known "no" for the user,
// every time, though children keep ending while they are read.
TEST(UseCheckAsker, ABuildsChildrenComingAndGoingLeaveAFolderNobodyUsesKnownFree)
{
    if (!test::machineRoot())
        GTEST_SKIP() << "only root may mount the build's /proc where the user asks from";
    test::TempDir dir;
    const fs::path unused = reachable(dir, "home/unused");
    const fs::path work = reachable(dir, "home/work");
    const uid_t user = theUser();
    auto build = test::Started::fork([&](int fd) {
        if (!test::ownNamespaces(CLONE_NEWNS | CLONE_NEWPID) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            test::report(fd, "skip: no process namespace");
            return;
        }
        const pid_t first = test::forkReported(fd);
        if (first != 0) {
            if (first < 0)
                test::report(fd, "fork failed");
            for (;;)
                ::pause();
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::mount("proc", "/proc", "proc", 0, nullptr) != 0 || (test::machineRoot() && !test::becomeUser(user))
            || ::chdir(work.c_str()) != 0) {
            test::report(fd, "skip: no /proc of its own");
            ::_exit(1);
        }
        test::report(fd, "done");
        // Four at a time, as `make -j4` runs them.
        for (int job = 1; job < 4; ++job)
            if (::fork() == 0)
                break;
        char truePath[] = "/bin/true";
        char* arguments[] = {truePath, nullptr};
        for (;;) {
            pid_t child = 0;
            if (::posix_spawn(&child, truePath, nullptr, nullptr, arguments, environ) == 0)
                ::waitpid(child, nullptr, 0);
        }
    });
    if (build.skipped())
        GTEST_SKIP() << build.failure();
    ASSERT_TRUE(build.ready()) << build.failure();
    const fs::path procRoot = reachable(dir, "proc");
    const auto verdict = test::runInChild([&]() -> std::string {
        // The build's /proc, mounted where the asker's own mount table shows it: a child of the asker made
        // in the build's process namespace mounts it.
        const FileDescriptor own(::open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC));
        const FileDescriptor theirs(::open(("/proc/" + std::to_string(build.worker()) + "/ns/pid").c_str(), O_RDONLY | O_CLOEXEC));
        if (!own || !theirs || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::setns(theirs.get(), CLONE_NEWPID) != 0)
            return std::string("could not enter the build's process namespace: ") + std::strerror(errno);
        const pid_t mounter = ::fork();
        if (mounter == 0)
            ::_exit(::mount("proc", procRoot.c_str(), "proc", 0, nullptr) == 0 ? 0 : 1);
        int status = 1;
        if (mounter < 0 || ::waitpid(mounter, &status, 0) != mounter || status != 0 || ::setns(own.get(), CLONE_NEWPID) != 0)
            return "could not mount the build's /proc";
        if (!test::becomeUser(user))
            return "could not become the user";
        ProcInspector::Options options;
        options.procRoot = procRoot;
        const ProcInspector inspector(options);
        int no = 0;
        std::string others;
        for (int i = 0; i < 300; ++i) {
            const auto answer = inspector.pidsUsing(unused);
            if (answer == ProcessQuery<bool>::known(false))
                ++no;
            else if (others.size() < 400)
                others += " " + describe(answer) + ";";
        }
        return no == 300 ? std::string() : std::to_string(no) + " of 300 known free;" + others;
    });
    EXPECT_EQ(verdict.failure, "");
}

// Where the user's watch instances are used up, the asked path's folders are confirmed by their times.
// An entry made and removed in the folder above the asked one, every look, ends no answer; that folder
// moved away and back, every look, is seen.
TEST(UseCheckAsker, WithoutWatchesAFolderWhoseEntriesChangeIsToldFromOneThatMoves)
{
    struct Row {
        const char* what;
        std::function<bool(const fs::path& home)> change;
        bool free;
    };
    const Row rows[] = {
        {"an entry made and removed in the home",
         [](const fs::path& home) {
             const int fd = ::open((home / "scratch").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             return fd >= 0 && ::close(fd) == 0 && ::unlink((home / "scratch").c_str()) == 0;
         },
         true},
        {"the home moved away and back",
         [](const fs::path& home) {
             const fs::path away = home.parent_path() / "away";
             return ::rename(home.c_str(), away.c_str()) == 0 && ::rename(away.c_str(), home.c_str()) == 0;
         },
         false},
        {"the home moved away and back with an entry made in it",
         [](const fs::path& home) {
             const fs::path away = home.parent_path() / "away";
             static int made = 0;
             return ::rename(home.c_str(), away.c_str()) == 0 && fs::create_directory(away / ("m" + std::to_string(made++)))
                 && ::rename(away.c_str(), home.c_str()) == 0;
         },
         false},
    };
    test::TableRows here;
    for (const auto& row : rows) {
        const auto verdict = test::runInChild([&]() -> std::string {
            if (auto failure = test::withoutWatchesInAQuietTmp(); !failure.empty())
                return failure;
            const fs::path home = "/tmp/home";
            fs::create_directories(home / "asked");
            fs::create_directories(home / "other");
            auto holder = test::processIn(home / "other");
            if (!holder.ready())
                return "the holder did not start: " + holder.failure();
            test::TempDir procDir;
            const fs::path procRoot = procDir.path() / "proc";
            fs::create_directories(procRoot);
            fs::create_symlink("/proc/" + std::to_string(holder.worker()), procRoot / std::to_string(holder.worker()));
            ProcInspector::Options options;
            options.procRoot = procRoot;
            bool changed = true;
            options.linkReadFault = [&](const fs::path&) {
                changed = row.change(home) && changed;
                return 0;
            };
            for (int i = 0; i < 5; ++i) {
                const auto answer = ProcInspector(options).pidsUsing(home / "asked");
                if (!changed)
                    return std::string("the change could not be made");
                if (row.free ? answer != ProcessQuery<bool>::known(false) : answer == ProcessQuery<bool>::known(false))
                    return "answered " + describe(answer);
            }
            return std::string();
        });
        if (here.notRunHere(row.what, verdict.failure))
            continue;
        EXPECT_EQ(verdict.failure, "") << row.what;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}
