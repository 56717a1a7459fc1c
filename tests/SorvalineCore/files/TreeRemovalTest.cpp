#include "files/TreeRemoval.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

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

    fs::create_symlink(kept.parent_path(), tmp / "folder-link");
    EXPECT_TRUE(removeTree(tmp / "folder-link"));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(removeTree(kept));
    EXPECT_FALSE(fs::exists(kept));

    const auto missing = removeTree(tmp / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(removeTree(tmp / "kept" / ".."));
}

TEST(TreeRemoval, PermissionErrorsAreThoseAnOwnerCouldFix)
{
    EXPECT_TRUE(isPermissionError(std::error_code(EACCES, std::generic_category())));
    EXPECT_TRUE(isPermissionError(std::error_code(EPERM, std::generic_category())));
    EXPECT_FALSE(isPermissionError(std::error_code(EXDEV, std::generic_category())));
}
