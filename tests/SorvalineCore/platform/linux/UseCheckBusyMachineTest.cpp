// The in-use check on a busy machine, with real processes and mounts: thousands of the asking user's
// zombies, and mount namespaces and mounts coming and going. A folder nobody uses gets a known "no".
#include "platform/linux/ProcInspector.h"

#include "files/FileDescriptor.h"

#include "AskingUser.h"
#include "Containers.h"
#include "ForkedChild.h"
#include "InUseAnswer.h"
#include "TableRows.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

using test::theUser;
using test::Asker;
using test::askers;
using test::reachable;

// For a child: the user, with the descriptors a desktop session gives a user (1,024), or itself as root.
bool becomeAsker(const Asker& asker)
{
    if (!asker.drops)
        return true;
    rlimit session {1024, 1024};
    return test::becomeUser(theUser()) && ::setrlimit(RLIMIT_NOFILE, &session) == 0;
}

using test::intoProcessNamespace;
using test::ownProcessNamespace;
using test::procToRead;

} // namespace

// A program of the user's that never reaps its children leaves thousands of zombies, on a machine where
// short-lived processes keep starting. A zombie holds nothing: asked again and again, by the user (with
// the descriptors a desktop session gives) and by root, a folder nobody uses is a known "no" every time.
TEST(UseCheckBusyMachine, TheAskingUsersZombiesLeaveAFolderNobodyUsesKnownFree)
{
    constexpr int wanted = 5000;
    constexpr int questions = 6;
    test::TempDir dir;
    const fs::path unused = reachable(dir, "unused");
    const uid_t user = theUser();
    const bool isolated = ownProcessNamespace();
    auto parent = test::Started::fork([&](int fd) {
        if (test::machineRoot() && !test::becomeUser(user)) {
            test::report(fd, "becoming the user failed");
            return;
        }
        if (const auto failure = intoProcessNamespace(fd, isolated); !failure.empty()) {
            test::report(fd, failure);
            return;
        }
        int made = 0;
        std::vector<pid_t> children;
        for (; made < wanted; ++made) {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            if (child < 0)
                break;
            children.push_back(child);
        }
        // Each has ended, and is left unreaped.
        for (const pid_t child : children) {
            siginfo_t info {};
            if (::waitid(P_PID, child, &info, WEXITED | WNOWAIT) != 0) {
                test::report(fd, "waiting for a child to end failed");
                return;
            }
        }
        // A busy machine besides: a process that lives 50 ms starts every 20 ms, as a parallel build's
        // compilers do. (A "no" needs one listing that shows no new process.)
        if (::fork() == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            char sleepPath[] = "/bin/sleep";
            char lifetime[] = "0.05";
            char* arguments[] = {sleepPath, lifetime, nullptr};
            const timespec pace {0, std::chrono::nanoseconds(std::chrono::milliseconds(20)).count()};
            for (;;) {
                pid_t job = 0;
                ::posix_spawn(&job, sleepPath, nullptr, nullptr, arguments, environ);
                ::nanosleep(&pace, nullptr);
                while (::waitpid(-1, nullptr, WNOHANG) > 0) {
                }
            }
        }
        test::report(fd, made < 1000 ? "only " + std::to_string(made) + " children could start" : "done");
        for (;;)
            ::pause();
    });
    if (parent.skipped())
        GTEST_SKIP() << parent.failure();
    ASSERT_TRUE(parent.ready()) << parent.failure();
    const fs::path procAt = reachable(dir, "proc");
    test::TableRows here;
    for (const auto& asker : askers()) {
        const auto verdict = test::runInChild([&]() -> std::string {
            std::string failure;
            const fs::path procRoot = procToRead(parent.worker(), procAt, failure);
            if (procRoot.empty())
                return failure;
            if (!becomeAsker(asker))
                return "could not become the user";
            ProcInspector::Options options;
            options.procRoot = procRoot;
            options.uid = ::getuid();
            const ProcInspector inspector(options);
            std::string answers;
            int no = 0;
            for (int question = 0; question < questions; ++question) {
                const auto started = std::chrono::steady_clock::now();
                const auto answer = inspector.pidsUsing(unused);
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
                no += answer == ProcessQuery<bool>::known(false);
                answers += " " + test::describe(answer) + " in " + std::to_string(took.count()) + " ms;";
            }
            std::cout << "asked by " << asker.name << ":" << answers << std::endl;
            return no == questions ? std::string() : std::to_string(no) + " of " + std::to_string(questions) + " known free:" + answers;
        });
        if (here.notRunHere(asker.name, verdict.failure))
            continue;
        EXPECT_EQ(verdict.failure, "") << "asked by " << asker.name;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}

namespace {

// For a forked process: a mount namespace of its own, its mounts private.
bool privateMounts()
{
    return test::ownNamespaces(CLONE_NEWNS) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Mounts and namespaces coming and going as containers and sandboxes start and stop, as `user` (in a process
// namespace of their own, as ownProcessNamespace says): three processes mount and unmount a tmpfs at
// `mounts` without pause, each in a mount namespace of its own; sandboxes (mount namespaces of their own,
// each with a tmpfs at `sandboxes`) start and end one after another. Ready once each mounter's first tmpfs
// came and the first sandbox started.
test::Started churn(const fs::path& mounts, const fs::path& sandboxes, uid_t user)
{
    const bool isolated = ownProcessNamespace();
    return test::Started::fork([=](int fd) {
        if (test::machineRoot() && !test::becomeUser(user)) {
            test::report(fd, "becoming the user failed");
            return;
        }
        if (const auto failure = intoProcessNamespace(fd, isolated); !failure.empty()) {
            test::report(fd, failure);
            return;
        }
        int mounted[2];
        if (::pipe2(mounted, O_CLOEXEC) != 0)
            ::_exit(1);
        constexpr int mounters = 3;
        for (int each = 0; each < mounters; ++each)
            if (::fork() == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (!privateMounts())
                    ::_exit(1);
                for (bool told = false;;) {
                    if (::mount("tmpfs", mounts.c_str(), "tmpfs", 0, nullptr) == 0 && !told)
                        told = ::write(mounted[1], "m", 1) == 1;
                    ::umount2(mounts.c_str(), MNT_DETACH);
                }
            }
        ::close(mounted[1]);
        char byte = 0;
        for (int each = 0; each < mounters; ++each)
            if (::read(mounted[0], &byte, 1) != 1) {
                test::report(fd, "the tmpfs could not be mounted");
                ::_exit(1);
            }
        for (long i = 0;; ++i) {
            int ready[2];
            if (::pipe2(ready, O_CLOEXEC) != 0)
                ::_exit(1);
            const pid_t box = ::fork();
            if (box == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                const bool made = privateMounts() && ::mount("tmpfs", sandboxes.c_str(), "tmpfs", 0, nullptr) == 0;
                (void)!::write(ready[1], made ? "r" : "x", 1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            const bool started = box > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'r';
            ::close(ready[0]);
            if (!started) {
                test::report(fd, "a sandbox could not start");
                ::_exit(1);
            }
            if (i == 0)
                test::report(fd, "done");
            ::kill(box, SIGKILL);
            ::waitpid(box, nullptr, 0);
        }
    });
}

} // namespace

// Mounts and mount namespaces keep coming and going on the machine, none of them near the asked folder: it
// gets a known "no" nearly every time, by the user and by root, and an answer overtaken by the changes says
// what kept changing.
TEST(UseCheckBusyMachine, MountsAndNamespacesComingAndGoingLeaveAFolderNobodyUsesKnownFree)
{
    constexpr int questions = 10;
    test::TempDir dir;
    const fs::path unused = reachable(dir, "home/unused");
    const fs::path mounts = reachable(dir, "mounts");
    const fs::path sandboxes = reachable(dir, "sandboxes");
    const auto churning = churn(mounts, sandboxes, theUser());
    if (churning.skipped())
        GTEST_SKIP() << churning.failure();
    ASSERT_TRUE(churning.ready()) << churning.failure();
    const fs::path procAt = reachable(dir, "proc");
    test::TableRows here;
    for (const auto& asker : askers()) {
        const auto verdict = test::runInChild([&]() -> std::string {
            std::string failure;
            const fs::path procRoot = procToRead(churning.worker(), procAt, failure);
            if (procRoot.empty())
                return failure;
            if (!becomeAsker(asker))
                return "could not become the user";
            ProcInspector::Options options;
            options.procRoot = procRoot;
            options.uid = ::getuid();
            const ProcInspector inspector(options);
            int no = 0;
            bool yes = false;
            bool unnamed = false;
            std::string others;
            for (int question = 0; question < questions; ++question) {
                const auto answer = inspector.pidsUsing(unused);
                if (answer == ProcessQuery<bool>::known(false)) {
                    ++no;
                    continue;
                }
                yes = yes || answer.isKnown();
                others += " " + test::describe(answer);
                if (answer.reason() && answer.reason()->kind == UnknownReason::Kind::changing) {
                    unnamed = unnamed || answer.reason()->changed.empty();
                    others += " (" + answer.reason()->changed + ")";
                }
                others += ";";
            }
            const std::string answers = std::to_string(no) + " of " + std::to_string(questions) + " known free;" + others;
            std::cout << "asked by " << asker.name << ": " << answers << std::endl;
            // Now and then a look may be overtaken by a change that needs it taken again (an overlay
            // started on the machine); mounts that come and go elsewhere never are.
            if (yes || no < questions - 2)
                return answers;
            return unnamed ? "an answer overtaken by changes does not say what changed: " + answers : std::string();
        });
        if (here.notRunHere(asker.name, verdict.failure))
            continue;
        EXPECT_EQ(verdict.failure, "") << "asked by " << asker.name;
    }
    if (here.noneRan())
        GTEST_SKIP() << here.why();
}
