#include "files/AppendOnlyFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include "ForkedChild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

} // namespace

// Whatever stands at the log's name that is not a regular file is refused at once and left as it was;
// a missing log and its folders are made, private.
TEST(AppendOnlyFile, OpensOnlyARegularFileAndChangesNothingElse)
{
    test::TempDir tmp;
    const auto elsewhere = tmp.writeFile("elsewhere.log", "kept");
    const struct {
        const char* name;
        std::function<void(const fs::path&)> place;
        int error; // 0: opened
        mode_t typeAfter;
    } cases[] = {
        {"missing/folders/log", [](const fs::path&) {}, 0, S_IFREG},
        {"private-again.log", [&](const fs::path& p) { tmp.writeFile(p.filename(), "a\n"); fs::permissions(p, fs::perms(0644)); },
         0, S_IFREG},
        {"link.log", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }, ELOOP, S_IFLNK},
        {"dangling.log", [&](const fs::path& p) { fs::create_symlink(tmp / "nothing", p); }, ELOOP, S_IFLNK},
        {"pipe.log", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, EINVAL, S_IFIFO},
        {"device.log",
         [](const fs::path& p) {
             // Making a device node needs CAP_MKNOD: for another user the row is left out.
             if (::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0 && errno == EPERM)
                 return;
             ASSERT_TRUE(fs::exists(fs::symlink_status(p)));
         },
         EINVAL, S_IFCHR},
        {"folder.log", [&](const fs::path& p) { tmp.makeDir(p.filename()); }, EISDIR, S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = tmp / c.name;
        c.place(path);
        if (c.typeAfter == S_IFCHR && !fs::exists(fs::symlink_status(path))) {
            std::cout << c.name << " left out: this user may not make a device node\n";
            continue;
        }
        const auto before = fs::exists(fs::symlink_status(path)) ? modeOf(path) & 07777 : 0;
        const auto log = AppendOnlyFile::open(path);
        if (c.error == 0) {
            ASSERT_TRUE(log) << log.error().describe();
            EXPECT_EQ(log->created(), before == 0);
            EXPECT_EQ(modeOf(path) & 07777, 0600u);
            ASSERT_TRUE(log->append("line\n"));
        } else {
            ASSERT_FALSE(log);
            EXPECT_EQ(log.error().error, c.error) << log.error().describe();
            EXPECT_EQ(modeOf(path) & 07777, before);
        }
        EXPECT_EQ(modeOf(path) & S_IFMT, c.typeAfter);
    }
    EXPECT_EQ(test::fileContents(tmp / "private-again.log"), "a\nline\n");
    EXPECT_EQ(test::fileContents(elsewhere), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "nothing")));
}

// A terminal put at the log's name is refused without becoming the controlling terminal of a process that
// has none, as a service started without a terminal is.
TEST(AppendOnlyFile, ATerminalAtTheNameNeverBecomesTheControllingTerminal)
{
    const auto verdict = test::runInChild([]() -> std::string {
        if (::setsid() < 0)
            return "setsid failed";
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return "no pseudo-terminal";
        const char* terminal = ::ptsname(master);
        if (!terminal)
            return "no pseudo-terminal name";
        const auto log = AppendOnlyFile::open(terminal);
        if (log)
            return "a terminal was taken as a log";
        if (log.error().error != EINVAL)
            return "refused with " + log.error().describe();
        // /dev/tty opens only for a process that has a controlling terminal.
        const int controlling = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controlling >= 0)
            return "the terminal became the controlling terminal";
        return "";
    });
    EXPECT_EQ(verdict.failure, "");
}

// A crash in the middle of an append leaves a last line without its line feed: it is told apart, and
// cut back to the last whole line, however long the unfinished one is.
TEST(AppendOnlyFile, TellsAndCutsAnUnfinishedLastLine)
{
    test::TempDir tmp;
    const std::string longTail(200000, 'y');
    const struct {
        const char* name;
        std::string before;
        bool midLine;
        std::string afterCut;
    } cases[] = {
        {"empty", "", false, ""},
        {"whole lines", "a\nb\n", false, "a\nb\n"},
        {"torn last line", "a\nb", true, "a\n"},
        {"no line feed at all", "abc", true, ""},
        {"torn line longer than a block", "x\n" + longTail, true, "x\n"},
        {"whole line longer than a block", longTail + "\n", false, longTail + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = tmp.writeFile(std::string(c.name) + ".log", c.before);
        const auto log = AppendOnlyFile::open(path);
        ASSERT_TRUE(log) << log.error().describe();
        EXPECT_EQ(log->endsMidLine(), c.midLine);
        ASSERT_TRUE(log->lock());
        ASSERT_TRUE(log->cutPartialLine());
        EXPECT_EQ(test::fileContents(path), c.afterCut);
        ASSERT_TRUE(log->append("z\n"));
        ASSERT_TRUE(log->sync());
        EXPECT_EQ(test::fileContents(path), c.afterCut + "z\n");
    }
}
