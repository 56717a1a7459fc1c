/*
 * Exercises the removal of whole trees on real scratch folders, by path and by name within an open
 * folder. The first test checks what goes and what stays when links lie inside the tree or are its
 * root. The second takes identities, swaps the objects and expects removal to go by identity, not
 * by name. The last sorts error codes into those that count as a denied permission and those that
 * do not.
 */
#include "files/TreeRemoval.h"

#include "files/FileStatus.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace sorvaline;
namespace fs = std::filesystem;

TEST(TreeRemoval, RemovesFilesLinksAndTreesButNeverWhatALinkPointsAt)
{
    test::TempDir tmp;
    const auto kept = tmp.writeFile("kept/file", "keep");
    const auto tree = tmp.makeDir("tree/a/b/c");
    tmp.writeFile("tree/a/file");
    tmp.writeFile("tree/a/b/c/.hidden");
    fs::create_directory_symlink(kept.parent_path(), tmp / "tree/a/link-to-folder");
    fs::create_symlink(kept, tmp / "tree/link-to-file");
    ::mkfifo((tmp / "tree/a/fifo").c_str(), 0600);

    EXPECT_TRUE(removeTree(tmp / "tree"));
    EXPECT_FALSE(fs::exists(tmp / "tree"));
    EXPECT_TRUE(fs::exists(kept));

    // The root itself may be a link: only the link goes, and the file behind it must outlast the
    // call. A plain file given as the root is removed as well.
    fs::create_symlink(kept.parent_path(), tmp / "folder-link");
    EXPECT_TRUE(removeTree(tmp / "folder-link"));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(removeTree(kept));
    EXPECT_FALSE(fs::exists(kept));

    const auto missing = removeTree(tmp / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error, ENOENT);
    // A path ending in ".." is refused; here it would name the scratch folder itself.
    EXPECT_FALSE(removeTree(tmp / "kept" / ".."));
}

// Something else put under the name after the check is never removed in the checked item's place.
TEST(TreeRemoval, RemovesOnlyTheObjectThatWasChecked)
{
    test::TempDir tmp;
    const auto identityOf = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return FileIdentity::of(st);
    };
    const auto checkedFile = identityOf(tmp.writeFile("file", "x"));
    const auto checkedFolder = identityOf(tmp.writeFile("folder/inner", "y").parent_path());
    const auto folder = openFolderAt(AT_FDCWD, tmp.path().c_str());
    ASSERT_TRUE(folder);

    const struct {
        const char* name;
        std::function<void()> replace; // what another process does after the check
        FileIdentity checked;
    } cases[] = {
        {"file", [&] { fs::rename(tmp / "file", tmp / "file-moved"); tmp.writeFile("file", "other"); }, checkedFile},
        {"folder", [&] { fs::rename(tmp / "folder", tmp / "folder-moved");
                          fs::create_directory_symlink(tmp / "folder-moved", tmp / "folder"); }, checkedFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.replace();
        const auto refused = removeTreeAtIfSame(folder->get(), c.name, c.checked);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().error, ESTALE);
        EXPECT_TRUE(fs::exists(fs::symlink_status(tmp / c.name)));
        EXPECT_TRUE(fs::exists(tmp / (std::string(c.name) + "-moved")));
        // The same identity is accepted under the new name: the checked object was moved, not
        // changed, and what counts is the object the name holds now.
        ASSERT_TRUE(removeTreeAtIfSame(folder->get(), std::string(c.name) + "-moved", c.checked));
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / (std::string(c.name) + "-moved"))));
    }
    EXPECT_TRUE(fs::exists(tmp / "file"));
}

TEST(TreeRemoval, PermissionErrorsAreThoseAnOwnerCouldFix)
{
    EXPECT_TRUE((SystemCallError{"unlinkat", EACCES}.isPermissionDenied()));
    EXPECT_TRUE((SystemCallError{"unlinkat", EPERM}.isPermissionDenied()));
    EXPECT_FALSE((SystemCallError{"unlinkat", EXDEV}.isPermissionDenied()));
}
