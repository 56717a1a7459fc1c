/*
 * Exercises the thin wrappers over Linux file calls: owned descriptors, errors taken from errno,
 * folder listings, path comparison, renames, status queries and locks. Most tests lay out a
 * TempDir, call the wrapper and compare the result with what the kernel is known to answer.
 * Results come in layers: an outer value or error and, for streams and locks, an inner optional
 * that is empty at the end of a listing or when the lock is taken. Tests therefore check the outer
 * layer before they read the inner one.
 */
#include "files/DirectoryStream.h"
#include "files/ExclusiveFileLock.h"
#include "files/FileDescriptor.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "files/SystemCallError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <variant>

namespace sorvaline {
namespace {

// F_GETFD changes nothing and fails when the number is not open. It only tells whether the number
// is in use, so it must be asked before another open could reuse the number.
bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptorTest, ClosesOnDestructionAndMovesOwnership)
{
    // Kept outside the block so the number can still be checked after its owners are gone.
    int raw = -1;
    {
        FileDescriptor first(::open("/", O_RDONLY | O_CLOEXEC));
        raw = first.get();
        ASSERT_TRUE(first.isOpen());
        FileDescriptor second(std::move(first));
        // Reading the moved-from object is intended: a move must leave it empty, or two owners
        // would close the same number.
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(second.get(), raw);
        FileDescriptor third;
        third = std::move(second);
        // Ownership has gone from first to second to third. The descriptor must still be open
        // here, as neither the move construction nor the move assignment may close it.
        EXPECT_TRUE(isOpenDescriptor(raw));
    }
    EXPECT_FALSE(isOpenDescriptor(raw));

    FileDescriptor kept(::open("/", O_RDONLY | O_CLOEXEC));
    // After release the object no longer closes the descriptor, so the test has to do it by hand.
    const int released = kept.release();
    EXPECT_FALSE(kept.isOpen());
    EXPECT_TRUE(isOpenDescriptor(released));
    ::close(released);
}

TEST(SystemCallErrorTest, CarriesTheCallAndErrno)
{
    errno = EACCES;
    const SystemCallError error = SystemCallError::fromErrno("openat");
    EXPECT_STREQ(error.call, "openat");
    EXPECT_EQ(error.error, EACCES);
    EXPECT_TRUE(error.isPermissionDenied());
    EXPECT_FALSE(error.isMissing());
    EXPECT_EQ(error.code(), std::error_code(EACCES, std::generic_category()));
    EXPECT_NE(error.describe().find("openat"), std::string::npos);

    // An errno of 0 would read as success in an error object, so fromErrno puts EIO in its place.
    errno = 0;
    EXPECT_EQ(SystemCallError::fromErrno("read").error, EIO);
}

TEST(ListNamesTest, ListsEveryNameButDotAndDotDot)
{
    test::TempDir dir;
    dir.writeFile("a");
    dir.writeFile(".hidden");
    dir.makeDir("sub");
    ::symlink("/nonexistent", (dir / "link").c_str());

    // FollowLinks concerns the folder that is opened, not its entries: the dangling link inside is
    // listed by name like the rest.
    auto names = listNames(dir.path(), FollowLinks::no);
    ASSERT_TRUE(names.has_value());
    // The kernel gives names in no promised order, so they are sorted before the comparison.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a", "link", "sub"}));
}

TEST(ListNamesTest, ManyNamesSpanSeveralReads)
{
    test::TempDir dir;
    // The fixed part has 25 characters and the number one to four more, so the names alone take
    // 85,890 bytes, more than a 64 KiB buffer holds.
    for (int i = 0; i < 3000; ++i)
        dir.writeFile("file-with-a-longish-name-" + std::to_string(i));
    const auto names = listNames(dir.path(), FollowLinks::no);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->size(), 3000u);
}

TEST(ListNamesTest, ReportsFailuresInsteadOfAnEmptyListing)
{
    test::TempDir dir;
    const auto file = dir.writeFile("plain", "x");

    const auto missing = listNames(dir / "missing", FollowLinks::no);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().isMissing());

    const auto notFolder = listNames(file, FollowLinks::no);
    ASSERT_FALSE(notFolder.has_value());
    EXPECT_EQ(notFolder.error().error, ENOTDIR);

    // A descriptor that is no folder fails at the read itself.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const auto read = listNames(fd.get());
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().error, ENOTDIR);

    ::symlink(dir.path().c_str(), (dir / "link").c_str());
    // The link leads back to the folder that contains it. One path is thus refused or listed
    // depending on the flag alone.
    EXPECT_FALSE(listNames(dir / "link", FollowLinks::no).has_value());
    EXPECT_TRUE(listNames(dir / "link", FollowLinks::yes).has_value());
}

// The stream borrows the descriptor it is given. Its end, reached here by leaving the block, must
// not close it, since the FileDescriptor outside still owns it.
TEST(DirectoryStreamTest, LeavesTheCallersDescriptorOpen)
{
    test::TempDir dir;
    dir.writeFile("a");
    FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        DirectoryStream stream(fd.get());
        auto first = stream.next();
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(first->has_value());
        EXPECT_EQ((*first)->name, "a");
        // The end of the folder is a success that holds an empty optional, which keeps it apart
        // from a failed read.
        auto end = stream.next();
        ASSERT_TRUE(end.has_value());
        EXPECT_FALSE(end->has_value());
    }
    EXPECT_TRUE(isOpenDescriptor(fd.get()));
}

// A walk lists folders one after another on a thread, and sometimes one inside the listing of another.
TEST(DirectoryStreamTest, StreamsOpenAtOnceOnOneThreadEachReadTheirOwnFolder)
{
    test::TempDir dir;
    std::set<std::string> many, few;
    for (int i = 0; i < 3000; ++i)
        many.insert(dir.writeFile("many/file-with-a-longish-name-" + std::to_string(i)).filename().native());
    for (int i = 0; i < 10; ++i)
        few.insert(dir.writeFile("few/f" + std::to_string(i)).filename().native());
    // Returns true once the end is reached. An error makes the loop condition false, so the
    // function returns false and a cut-off listing can't pass as a full one.
    const auto readAll = [](DirectoryStream& stream, std::set<std::string>& names) {
        // Each name is copied into a string before the next call, so the set does not depend on
        // the entry outliving the step.
        while (auto next = stream.next()) {
            if (!*next)
                return true;
            names.insert(std::string((*next)->name));
        }
        return false;
    };
    FileDescriptor manyFd(::open((dir / "many").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor fewFd(::open((dir / "few").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        // One stream ended before: what it leaves behind serves the next.
        DirectoryStream before(fewFd.get());
        std::set<std::string> names;
        // Reading moves the offset of the shared descriptor to the end. It is set back to 0
        // afterwards, or the next stream on fewFd would find no names.
        ASSERT_TRUE(readAll(before, names));
        ::lseek(fewFd.get(), 0, SEEK_SET);
    }
    DirectoryStream outer(manyFd.get());
    std::set<std::string> seen;
    for (;;) {
        auto next = outer.next();
        ASSERT_TRUE(next.has_value());
        if (!*next)
            break;
        seen.insert(std::string((*next)->name));
        // The set grows by one with each name, so this holds at sizes 1, 501, 1001, 1501, 2001 and
        // 2501. The inner stream is thus opened six times while the outer one is partway through,
        // and would disturb it if they shared a buffer.
        if (seen.size() % 500 == 1) {
            DirectoryStream inner(fewFd.get());
            std::set<std::string> names;
            ASSERT_TRUE(readAll(inner, names));
            EXPECT_EQ(names, few);
            ::lseek(fewFd.get(), 0, SEEK_SET);
        }
    }
    // Shows that the outer listing lost no name to the inner ones and took none from them.
    EXPECT_EQ(seen, many);
}

TEST(PathRelationsTest, ComparesComponentsNotText)
{
    struct Case {
        const char* path;
        const char* folder;
        bool sameOrInside;
        bool inside;
    };
    // The two answers differ only when both paths name the same folder. "/a/bc" starts with the
    // text "/a/b", but its last component is "bc", so it lies outside. Dots are worked out on the
    // text: "/a/b/../c" becomes "/a/c", which is outside, and "/a/b/c/.." becomes "/a/b", which is
    // the folder itself.
    const Case cases[] = {
        {"/a/b/c", "/a/b", true, true},
        {"/a/b", "/a/b", true, false},
        {"/a/b/", "/a/b", true, false},
        {"/a/bc", "/a/b", false, false},
        {"/a", "/a/b", false, false},
        {"/a//b/./c", "/a/b", true, true},
        {"/a/b/../c", "/a/b", false, false},
        {"/a/b/c/..", "/a/b", true, false},
        {"/x", "/", true, true},
        {"/", "/", true, false},
        {"/A/b", "/a", false, false},
        {"a/b", "/a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathIsSameOrInside(c.path, c.folder), c.sameOrInside) << c.path << " in " << c.folder;
        EXPECT_EQ(pathIsInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
    EXPECT_TRUE(pathsOverlap("/a/b", "/a/b/c"));
    EXPECT_TRUE(pathsOverlap("/a/b/c", "/a/b"));
    EXPECT_FALSE(pathsOverlap("/a/b", "/a/c"));
    // The first ".." cancels "a"; the second is already at the root and stays there, which leaves
    // "/" and "b".
    EXPECT_EQ(pathComponents("/a/../../b"), (std::vector<std::string>{"/", "b"}));
}

// A plain rename would silently replace the existing file, and also the target folder, since
// otherFolder is empty. Both must give EEXIST here, and the moves to free names must still work.
TEST(RenameNoReplaceTest, MovesButNeverReplaces)
{
    test::TempDir dir;
    dir.writeFile("from", "one");
    dir.writeFile("taken", "two");
    dir.makeDir("folder/inside");
    dir.makeDir("otherFolder");

    auto refused = renameNoReplace(AT_FDCWD, (dir / "from").c_str(), AT_FDCWD, (dir / "taken").c_str());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().error, EEXIST);
    // The failed call must also have left the target's content alone; reading one word is enough
    // for "two".
    std::ifstream taken(dir / "taken");
    std::string content;
    taken >> content;
    EXPECT_EQ(content, "two");

    auto folderRefused =
        renameNoReplace(AT_FDCWD, (dir / "folder").c_str(), AT_FDCWD, (dir / "otherFolder").c_str());
    ASSERT_FALSE(folderRefused.has_value());
    EXPECT_EQ(folderRefused.error().error, EEXIST);

    EXPECT_TRUE(renameNoReplace(AT_FDCWD, (dir / "from").c_str(), AT_FDCWD, (dir / "moved").c_str()).has_value());
    EXPECT_TRUE(std::filesystem::exists(dir / "moved"));
    EXPECT_FALSE(std::filesystem::exists(dir / "from"));
    EXPECT_TRUE(
        renameNoReplace(AT_FDCWD, (dir / "folder").c_str(), AT_FDCWD, (dir / "movedFolder").c_str()).has_value());
    EXPECT_TRUE(std::filesystem::exists(dir / "movedFolder/inside"));
}

TEST(FileStatusTest, DescribesEntriesWithoutFollowingLinks)
{
    test::TempDir dir;
    dir.makeDir("sub");
    ::symlink("sub", (dir / "link").c_str());
    FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    // Without the third argument the link itself is described; with FollowLinks::yes the same name
    // gives the folder it leads to.
    const auto link = statusAt(fd.get(), "link");
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(S_ISLNK(link->stat.st_mode));
    const auto followed = statusAt(fd.get(), "link", FollowLinks::yes);
    ASSERT_TRUE(followed.has_value());
    EXPECT_TRUE(followed->isDirectory());

    // An empty name stands for the folder behind the descriptor, which gives a status to compare
    // the mount of an entry with.
    const auto self = statusAt(fd.get(), "");
    const auto sub = statusAt(fd.get(), "sub");
    ASSERT_TRUE(self && sub);
    EXPECT_TRUE(sub->sameMount(*self));
    EXPECT_FALSE(sub->onOtherMountThan(*self));

    const auto missing = statusAt(fd.get(), "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().isMissing());
}

TEST(FilePathsTest, TellsWhatIsAtAPathWhatMayBeDoneWithItAndWhereItLeads)
{
    test::TempDir dir;
    // Resolved paths contain no links, so the expected ones are built on the canonical base in
    // case the temporary folder itself lies below a link.
    const auto base = std::filesystem::canonical(dir.path());
    dir.writeFile("file", "x");
    // The modes are set outright so that the umask can't change the expected answers. With 0644
    // nobody has an execute bit, so X_OK is refused even to root.
    std::filesystem::permissions(dir / "file", std::filesystem::perms(0644));
    dir.writeFile("tool", "#!/bin/sh\n");
    std::filesystem::permissions(dir / "tool", std::filesystem::perms(0755));
    std::filesystem::create_symlink("tool", dir / "link-to-tool");
    std::filesystem::create_symlink("nothing", dir / "dangling");
    std::filesystem::create_symlink("loop", dir / "loop");
    // The entry is looked up without following links, whereas access and resolving follow them.
    // That is why "dangling" and "loop" exist but are neither writable nor runnable, and why they
    // fail with ENOENT and ELOOP. "file/below" fails with ENOTDIR because a plain file stands
    // where a folder is needed.
    const struct {
        const char* name;
        bool exists;
        bool writable;
        bool runnable;
        std::variant<std::filesystem::path, int> resolved; // the path it leads to, or the error
    } cases[] = {
        {"file", true, true, false, base / "file"},
        {"tool", true, true, true, base / "tool"},
        {"link-to-tool", true, true, true, base / "tool"},
        {"dangling", true, false, false, ENOENT},
        {"loop", true, false, false, ELOOP},
        {"missing", false, false, false, ENOENT},
        {"file/below", false, false, false, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        EXPECT_EQ(entryExists(path), c.exists);
        EXPECT_EQ(permitsAccess(path, W_OK), c.writable);
        EXPECT_EQ(permitsAccess(path, X_OK), c.runnable);
        const auto resolved = resolvedPathOrError(path);
        // The variant holds either a path, when resolving must succeed, or an errno value. For the
        // latter get_if gives null and the error branch runs.
        if (const auto* expected = std::get_if<std::filesystem::path>(&c.resolved)) {
            ASSERT_TRUE(resolved) << resolved.error().describe();
            EXPECT_EQ(*resolved, *expected);
            EXPECT_EQ(resolvedPath(path), *expected);
        } else {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error(), (SystemCallError{"realpath", std::get<int>(c.resolved)}));
            EXPECT_FALSE(resolvedPath(path));
        }
    }
}

TEST(ExclusiveFileLockTest, ATryNeverWaitsAndTakesTheLockOnlyWhenItIsFree)
{
    test::TempDir dir;
    const auto path = dir / "store.lock";
    // Two layers are checked: the outer one says the attempt worked, the inner one that the lock
    // was obtained.
    auto first = ExclusiveFileLock::tryAcquire(path);
    ASSERT_TRUE(first && *first);
    // This try comes from the same process as the first, so the lock must conflict there too.
    // Being busy is no error: the outer result holds a value and the inner optional is empty.
    const auto second = ExclusiveFileLock::tryAcquire(path);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    // Destroying the held lock releases it, which lets the third try succeed on the same path.
    first->reset();
    const auto third = ExclusiveFileLock::tryAcquire(path);
    ASSERT_TRUE(third);
    EXPECT_TRUE(*third);

    dir.makeDir("folder.lock");
    // A folder at the lock's path is a real failure and is reported in the outer layer, unlike a
    // busy lock.
    const auto refused = ExclusiveFileLock::tryAcquire(dir / "folder.lock");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FileLockError{dir / "folder.lock"});
}

} // namespace
} // namespace sorvaline
