/*
 * Checks that the status of a name in an open folder is answered only while the name still leads
 * to the object whose identity was taken earlier, by asking for the same names with matching and
 * with foreign identities.
 */
#include "files/SameEntry.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

TEST(SameEntry, AnswersOnlyForTheObjectThatWasChecked)
{
    test::TempDir tmp;
    tmp.writeFile("file", "x");
    tmp.makeDir("folder");
    fs::create_directory_symlink(tmp / "folder", tmp / "link");
    const auto folder = openFolderAt(AT_FDCWD, tmp.path().c_str());
    ASSERT_TRUE(folder);
    // The status is read without following links, so the identity of "link" is that of the link
    // and differs from the folder's.
    const auto identity = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(::fstatat(folder->get(), name, &st, AT_SYMLINK_NOFOLLOW), 0);
        return st;
    };
    const struct stat file = identity("file");
    const struct stat dir = identity("folder");
    const struct stat link = identity("link");

    const struct {
        const char* name;
        struct stat expected;
        int error; // 0: the entry is answered
    } cases[] = {
        {"file", file, 0},
        {"folder", dir, 0},
        {"link", link, 0},      // the link itself, never what it leads to
        {"link", dir, ESTALE},  // a link put where the folder was
        {"file", dir, ESTALE},  // another object under the name
        {"missing", file, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = statusOfSameEntry(folder->get(), c.name, FileIdentity::of(c.expected));
        if (c.error == 0) {
            ASSERT_TRUE(status);
            EXPECT_EQ(status->stat.st_ino, c.expected.st_ino);
            EXPECT_EQ(status->stat.st_mode, c.expected.st_mode);
        } else {
            // A name that now holds something else gives ESTALE and a name that holds nothing
            // gives ENOENT, so a caller can tell replaced from gone.
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().error, c.error);
        }
    }
}
