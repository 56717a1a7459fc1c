// Dev containers as editors start them on Debian's rootful engine: the container runs as the host's user
// (`-u UID:GID`, or `-u UID` with the group left root's), the project bound at /work and worked in there. The
// engine's layer folders are shut to the user. Asked by root and by the user, with the engine's processes
// and the asker itself in view: a folder of the home nobody uses is a known "no", the project is in use.
#include "DockerEngine.h"

#include "ForkedChild.h"
#include "InUseAnswer.h"
#include "TempDir.h"
#include "platform/linux/ProcInspector.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

constexpr uid_t user = 4242;


pid_t parentOf(pid_t pid)
{
    const std::string text = fileContents("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    char state = 0;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// The answer for `path`, asked by root or by the user in a child that sees `pids` and itself alone.
std::string ask(bool asUser, const std::vector<pid_t>& pids, const fs::path& path, const fs::path& procRoot)
{
    const auto verdict = runInChild([&]() -> std::string {
        fs::create_symlink("/proc/" + std::to_string(::getpid()), procRoot / std::to_string(::getpid()));
        if (asUser && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0))
            return "could not become the user";
        ProcInspector::Options options;
        options.procRoot = procRoot;
        options.uid = ::getuid();
        return "answer " + describe(ProcInspector(options).pidsUsing(path));
    });
    for (const auto& entry : fs::directory_iterator(procRoot))
        if (std::find(pids.begin(), pids.end(), std::stoi(entry.path().filename().native())) == pids.end())
            fs::remove(entry.path());
    return verdict.failure.starts_with("answer ") ? verdict.failure.substr(7) : verdict.failure;
}

} // namespace

TEST(EngineDevContainer, AProjectWorkedInByContainersOfTheUsersIdsIsInUseAndAnUnusedFolderIsKnownFree)
{
    DockerEngine engine;
    ASSERT_TRUE(engine.failure().empty()) << engine.failure();
    if (!engine.running())
        GTEST_SKIP() << engine.skipReason();
    const QString docker = QString::fromLatin1(DockerEngine::debianClient);
    const auto run = [&](const QStringList& arguments) {
        const auto answer = engine.client(docker, arguments);
        EXPECT_TRUE(answer && answer->status == 0)
            << arguments.join(u' ').toStdString() << ": " << (answer ? answer->stderr_ : answer.error().detail).toStdString();
        return answer && answer->status == 0 ? answer->stdout_.trimmed() : QString();
    };

    // An image of busybox alone, from no registry.
    const fs::path rootfs = engine.folder() / "rootfs";
    fs::create_directories(rootfs / "bin");
    ASSERT_TRUE(fs::exists("/bin/busybox")) << "busybox-static is missing; scripts/setup.sh installs it";
    fs::copy_file("/bin/busybox", rootfs / "bin/busybox");
    fs::create_symlink("busybox", rootfs / "bin/sleep");
    const QString tarball = QString::fromStdString((engine.folder() / "rootfs.tar").native());
    const auto packed = engine.client(QStringLiteral("tar"), {QStringLiteral("-C"), QString::fromStdString(rootfs.native()),
                                                             QStringLiteral("-cf"), tarball, QStringLiteral(".")});
    ASSERT_TRUE(packed && packed->status == 0);
    ASSERT_FALSE(run({QStringLiteral("import"), tarball, QStringLiteral("sorvaline-dev:1")}).isEmpty());

    // The user's home, where the user may reach the project and the folder beside it.
    TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    ::chmod(base.c_str(), 0755);
    const fs::path project = base / "home/proj";
    const fs::path unused = base / "home/unused";
    for (const auto& folder : {base / "home", project, unused, base / "proc"}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
    }
    for (const auto& folder : {base / "home", project, unused})
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    const fs::path procRoot = base / "proc";

    struct Row {
        const char* ids;
        int containers;
        bool userReadsThem; // the container's group is the user's own
    };
    const std::string ids = std::to_string(user);
    // Several containers: each a namespace and overlay of its own, and the check reads them together. More
    // prove nothing more (their processes stay below the count at which the check shares out its reading),
    // and each costs the engine tens of seconds on a busy machine.
    const Row rows[] = {
        {"UID:GID", 1, true},
        {"UID", 1, false},
        {"UID:GID", 2, true},
        {"UID", 2, false},
    };
    for (const auto& row : rows) {
        const std::string userIds = std::string(row.ids) == "UID:GID" ? ids + ":" + ids : ids;
        QStringList started;
        std::vector<pid_t> pids;
        for (int i = 0; i < row.containers; ++i) {
            const QString id = run({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("--network"), QStringLiteral("none"),
                                    QStringLiteral("-u"), QString::fromStdString(userIds), QStringLiteral("-v"),
                                    QString::fromStdString(project.native() + ":/work"), QStringLiteral("-w"), QStringLiteral("/work"),
                                    QStringLiteral("sorvaline-dev:1"), QStringLiteral("sleep"), QStringLiteral("900")});
            ASSERT_FALSE(id.isEmpty()) << row.ids << ": container " << i << " did not start";
            started << id;
            const pid_t pid = run({QStringLiteral("inspect"), QStringLiteral("-f"), QStringLiteral("{{.State.Pid}}"), id}).toInt();
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
            // The engine's monitor of the container, root's.
            pids.push_back(parentOf(pid));
        }
        for (const pid_t pid : pids)
            if (!fs::exists(procRoot / std::to_string(pid)))
                fs::create_symlink("/proc/" + std::to_string(pid), procRoot / std::to_string(pid));
        for (const bool asUser : {false, true}) {
            const std::string who = std::string(asUser ? "the user" : "root") + ", " + std::to_string(row.containers) + " container(s) -u "
                + row.ids;
            EXPECT_EQ(ask(asUser, pids, unused, procRoot), "no") << who << ": the unused folder";
            const std::string inProject = ask(asUser, pids, project, procRoot);
            if (!asUser || row.userReadsThem)
                EXPECT_EQ(inProject, "yes") << who << ": the project";
            else
                EXPECT_TRUE(inProject == "yes" || inProject.starts_with("unknown")) << who << ": the project answered " << inProject;
        }
        QStringList removal = {QStringLiteral("rm"), QStringLiteral("-f")};
        run(removal + started);
        for (const auto& entry : fs::directory_iterator(procRoot))
            fs::remove(entry.path());
    }
}
