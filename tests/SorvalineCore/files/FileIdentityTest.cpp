/*
 * Checks on a real temporary folder that a file's identity follows the file rather than its
 * spelling, that lock files are created privately and refused where something else lies, and that
 * syncing reports the failing call. The identity tests compare chains, which are lists that start
 * at the item or folder and end at "/", with identities built straight from stat or lstat. The
 * lock test wraps its refusals in two counts of open descriptors. Each test builds its own
 * TempDir, so no state passes between tests.
 */
#include "files/FullSync.h"
#include "files/LockFile.h"
#include "files/FileIdentity.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Uses stat, so a link at the path yields the identity of what it leads to. A failed call only
// records a failure and goes on with the zeroed struct.
FileIdentity identityOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return FileIdentity::of(st);
}

// Uses lstat, so a link yields its own identity; the item chain test needs this to tell a link
// from its target.
FileIdentity linkIdentityOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return FileIdentity::of(st);
}

// Counts the entries of /proc/self/fd whose name does not start with a dot. The descriptor that
// opendir itself holds is counted too, but it is there in each call, so two counts can still be
// compared.
int openDescriptorCount()
{
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(dir);
    return count;
}

} // namespace

// The two missing components add nothing: the chain starts at home, the deepest folder that
// exists, and ends at "/".
TEST(FileIdentity, ResolvedChainOfAMissingPathIsThatOfItsDeepestExistingAncestor)
{
    test::TempDir tmp;
    const auto home = tmp.makeDir("home");
    const auto chain = FileIdentity::resolvedChain(home / "missing" / "deeper");
    EXPECT_EQ(chain, FileIdentity::resolvedChain(home));
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.front(), identityOf(home));
    EXPECT_EQ(chain.back(), identityOf("/"));
}

TEST(FileIdentity, ChainsEndAtTheRoot)
{
    EXPECT_EQ(FileIdentity::resolvedChain("/"), std::vector<FileIdentity>{identityOf("/")});
    // The folder is made canonical first, because a link above the temporary folder would make the
    // spelled path and the resolved one differ in length. A path such as /tmp/x/a/b has five
    // components: "/", "tmp", "x", "a" and "b".
    test::TempDir tmp;
    const auto folder = tmp.makeDir("a/b");
    const auto resolved = fs::canonical(folder);
    // One identity per component of the resolved path, "/" included.
    const auto components = std::distance(resolved.begin(), resolved.end());
    EXPECT_EQ(std::ptrdiff_t(FileIdentity::resolvedChain(folder).size()), components);
}

TEST(FileIdentity, TwoSpellingsOfOneFolderGiveOneChain)
{
    test::TempDir tmp;
    const auto folder = tmp.makeDir("a/b");
    // The second spelling has ".", ".." and a trailing slash, yet passes through folders that
    // exist and ends in the same one.
    EXPECT_EQ(FileIdentity::resolvedChain(folder), FileIdentity::resolvedChain(tmp / "a/./b/../b/"));
}

TEST(FileIdentity, ALinkResolvesToItsTargetButIsItselfInItsItemChain)
{
    test::TempDir tmp;
    const auto target = tmp.makeDir("target");
    const auto holder = tmp.makeDir("holder");
    fs::create_directory_symlink(target, holder / "link");

    EXPECT_EQ(FileIdentity::resolvedChain(holder / "link"), FileIdentity::resolvedChain(target));

    // An item chain is the item's own identity followed by the resolved chain of the folder that
    // holds it. For the link, the rest therefore runs through holder and not through target.
    const auto item = FileIdentity::itemChain(holder / "link");
    ASSERT_TRUE(item);
    // Must be fatal, as the iterator arithmetic below needs at least one element after the first.
    ASSERT_GE(item->size(), 2u);
    EXPECT_EQ(item->front(), linkIdentityOf(holder / "link"));
    const std::vector<FileIdentity> rest(item->begin() + 1, item->end());
    EXPECT_EQ(rest, FileIdentity::resolvedChain(holder));
}

TEST(FileIdentity, ItemChainOfAMissingItemOrParentIsNone)
{
    test::TempDir tmp;
    // First only the item is missing, then its parent as well; neither yields a partial chain.
    EXPECT_FALSE(FileIdentity::itemChain(tmp / "missing"));
    EXPECT_FALSE(FileIdentity::itemChain(tmp / "missing" / "file"));
    tmp.writeFile("dir/file");
    fs::create_directory_symlink(tmp / "nowhere", tmp / "dangling-dir");
    // The parent is a dangling link: it cannot be resolved, so nothing is known above the item.
    EXPECT_FALSE(FileIdentity::itemChain(tmp / "dangling-dir" / "file"));
    // The counterpart that must succeed, so the refusals above can't come from itemChain returning
    // nothing for whatever it is given.
    EXPECT_TRUE(FileIdentity::itemChain(tmp / "dir" / "file"));
}

TEST(LockFile, CreatesItsFolderAndAPrivateEmptyFile)
{
    test::TempDir tmp;
    // Neither "new" nor "folder" exists yet, so openLockFile has to create both levels before the
    // file.
    const auto path = tmp / "new" / "folder" / "x.json.lock";
    const auto fd = openLockFile(path);
    ASSERT_TRUE(fd);
    ::close(*fd);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits, so the mode must be exactly
    // read and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(lockFilePath(tmp / "quarantine-manifest.json"), tmp / "quarantine-manifest.json.lock");
}

TEST(LockFile, RefusesWhatIsNotItsOwnRegularFileAndLeaksNoDescriptor)
{
    test::TempDir tmp;
    tmp.makeDir("folder.lock");
    fs::create_symlink(tmp / "elsewhere" / "target", tmp / "dangling.lock");
    fs::create_symlink(tmp.writeFile("real"), tmp / "link.lock");
    // Opening a FIFO in one direction can wait for a peer at the other end. Nobody opens the other
    // end here, so a lock that waited would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((tmp / "fifo.lock").c_str(), 0600), 0);
    std::vector<std::string> refused{"folder.lock", "dangling.lock", "link.lock", "fifo.lock"};
    // Giving a file to another user needs CAP_CHOWN: for another user that row is left out.
    const auto foreign = tmp.writeFile("foreign.lock");
    // Picks an id that differs from the one the test runs under: 65534, or 65533 when the test
    // itself runs as 65534.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(foreign.c_str(), other, other) == 0)
        refused.push_back("foreign.lock");
    else if (errno == EPERM)
        std::cout << "foreign.lock left out: this user may not give a file away\n";
    else
        FAIL() << "chown: " << std::strerror(errno);

    // Taken after the setup and just before the loop, so that a difference at the end can only
    // come from the refused attempts.
    const int before = openDescriptorCount();
    for (const auto& name : refused) {
        const auto result = openLockFile(tmp / name);
        ASSERT_FALSE(result) << name;
        // The error carries the path of the lock file that was asked for, not the path a link
        // there points to.
        EXPECT_EQ(result.error(), FileLockError{tmp / name}) << name;
    }
    EXPECT_EQ(openDescriptorCount(), before);
    // A planted link never makes the lock create a file where it points.
    EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
}

TEST(FullSync, SyncsFilesAndFoldersAndReportsAMissingPath)
{
    test::TempDir tmp;
    EXPECT_TRUE(fullSyncPath(tmp.writeFile("file", "data")));
    EXPECT_TRUE(fullSyncPath(tmp.path()));
    const auto missing = fullSyncPath(tmp / "missing");
    ASSERT_FALSE(missing);
    // Both the name of the failed call and its errno are compared, so the error has to come from
    // opening the path, before a sync is tried.
    EXPECT_EQ(missing.error(), (SystemCallError{"open", ENOENT}));
}
