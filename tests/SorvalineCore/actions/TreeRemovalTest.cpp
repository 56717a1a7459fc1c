/*
 * Checks that granting owner access and removing a tree both work on a folder chain much deeper
 * than the number of descriptors the process may open. The parent builds the tree, then a child
 * process hands it to an unprivileged user, makes the folders read-only, gives up its own
 * privileges and runs both operations. The child reports a failure as text, and an empty string
 * means success.
 */
#include "files/OwnerAccess.h"
#include "files/TreeRemoval.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// A chain of `depth` folders with a file at every level.
void deepTree(const fs::path& top, int depth)
{
    fs::path folder = top;
    for (int i = 0; i < depth; ++i) {
        folder /= "d";
        fs::create_directories(folder);
        std::ofstream(folder / "f") << i;
    }
}

} // namespace

TEST(TreeRemoval, TreesDeeperThanTheFreeDescriptorsAreRemovedAndOpenedUp)
{
    test::TempDir tmp;
    const uid_t nobody = 65534;
    const auto top = tmp / "top";
    deepTree(top, 500);
    // As an unprivileged owner with every folder read-only, granting access has to walk the whole chain
    // too; both walks get far fewer descriptors than the tree has levels.
    const auto verdict = test::runInChild([&]() -> std::string {
        if (::chmod(tmp.path().c_str(), 0755) != 0)
            return "chmod failed";
        for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
            (void)!::lchown(e.path().c_str(), nobody, nobody);
        (void)!::lchown(tmp.path().c_str(), nobody, nobody);
        std::vector<fs::path> folders;
        for (const auto& e : fs::recursive_directory_iterator(top))
            if (e.is_directory())
                folders.push_back(e.path());
        // 0500 lets the owner list and enter a folder but not delete from it.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            ::chmod(folder->c_str(), 0500);
        // The limit is set after the listings above, because the standard recursive iterator keeps
        // a directory open per level and would itself run out at 500 levels.
        const rlimit few{64, 64};
        if (!test::dropToNobody() || ::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return "could not drop privileges or descriptors";
        // This first call must fail; otherwise the later success would not show that granting
        // access was needed.
        if (removeTree(top))
            return "the read-only tree was deletable without help, so this test shows nothing";
        struct stat st {};
        if (::lstat(top.c_str(), &st) != 0)
            return "top went";
        grantOwnerAccess(top, st.st_dev);
        // Each level holds a single folder and parents are listed before children, so the last
        // entry is the deepest one.
        if (::lstat(folders.back().c_str(), &st) != 0 || (st.st_mode & 0700) != 0700)
            return "the deepest folder was not opened up";
        if (const auto removed = removeTree(top); !removed)
            return "removal failed: " + removed.error().describe();
        return fs::exists(top) ? "the tree is still there" : "";
    });
    EXPECT_EQ(verdict.failure, "");
}
