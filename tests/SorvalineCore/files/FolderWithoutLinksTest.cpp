/*
 * Checks that a folder opens only when no component of its absolute path is a link, and that each
 * kind of refusal has its own errno.
 */
#include "files/FolderWithoutLinks.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

TEST(FolderWithoutLinks, OpensOnlyAFolderWithNoLinkOnTheWay)
{
    test::TempDir tmp;
    const auto real = tmp.makeDir("a/b/c");
    fs::create_directory_symlink(tmp / "a", tmp / "link");
    tmp.writeFile("file");

    const auto opened = openFolderWithoutLinks(real);
    ASSERT_TRUE(opened);
    struct stat byPath {}, byDescriptor {};
    ASSERT_EQ(::stat(real.c_str(), &byPath), 0);
    ASSERT_EQ(::fstat(opened->get(), &byDescriptor), 0);
    // The descriptor must refer to the very folder the path names, so the inode numbers are
    // compared.
    EXPECT_EQ(byPath.st_ino, byDescriptor.st_ino);
    EXPECT_TRUE(openFolderWithoutLinks(fs::path(real.native() + "/")));

    // The last two rows are refused for their spelling: tmp/a/../a would lead to an existing
    // folder, but ".." gives EINVAL, as does a relative path.
    const struct {
        fs::path path;
        int error;
    } refused[] = {
        {tmp / "link" / "b" / "c", ELOOP}, // a link in the middle
        {tmp / "link", ELOOP},             // a link at the end
        {tmp / "file", ENOTDIR},
        {tmp / "missing", ENOENT},
        {tmp / "a" / ".." / "a", EINVAL},
        {"a/b", EINVAL},
    };
    for (const auto& c : refused) {
        const auto result = openFolderWithoutLinks(c.path);
        ASSERT_FALSE(result) << c.path;
        EXPECT_EQ(result.error().error, c.error) << c.path;
    }
}
