#include "files/WalkPool.h"
#include "sources/TempFileItems.h"
#include "sources/TempRootListing.h"
#include "files/FileIdentity.h"
#include "system/MeasureCache.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// The live reads behind a substitute: the same answers, surveyed and measured in two walks as a
// substitute always is.
TreeReader twoWalks()
{
    const TreeReader live = TreeReader::live();
    return TreeReader{[live](const fs::path& path) { return live.inspect(path); },
                      [live](const fs::path& path) { return live.list(path); }};
}

std::int64_t allocated(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return std::int64_t(st.st_blocks) * 512;
}

int bindSocket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void setModified(const fs::path& path, std::time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

} // namespace

// The temporary-files source surveys and measures each entry in one walk of the disk: the items, sizes,
// dates and locks are those of the survey and the measurement made apart, whether entries come out old
// or recent, with a live endpoint, nested folders and leftovers among them, on one thread or several.
TEST(TempFileItems, OneWalkGivesTheFiguresOfASurveyAndAMeasurement)
{
    test::TempDir dir;
    const fs::path user = dir.makeDir("user");
    const fs::path claude = dir.makeDir("claude");
    const std::string content(9000, 'x');
    dir.writeFile("user/build-cache/a.o", content);
    dir.writeFile("user/build-cache/sub/deeper/b.o", content + content);
    setModified(dir / "user/build-cache/a.o", 1'600'000'000);
    dir.writeFile("user/report.txt", content);
    dir.makeDir("user/empty");
    dir.writeFile("user/.sorvaline-removing-7/left.bin", content);
    dir.makeDir("user/server");
    const int socketFd = bindSocket(user / "server/live.sock");
    dir.writeFile("claude/-home-u-code-app/out.txt", content);

    const QDateTime current = QDateTime::currentDateTimeUtc();
    WalkPool pool;
    for (const QDateTime& now : {current.addSecs(3600), current.addDays(10)}) {
        for (WalkPool* threads : {static_cast<WalkPool*>(nullptr), &pool}) {
            const TempRootListing userListing = TempRootListing::read(user);
            const TempRootListing claudeListing = TempRootListing::read(claude);
            MeasureCache cache;
            const ScanResult together = TempFileItems::make(
                userListing, claudeListing, TempFileItems::Context{now, dir.path(), TreeReader::live(), {}, threads, &cache});
            const ScanResult apart = TempFileItems::make(userListing, claudeListing,
                                                         TempFileItems::Context{now, dir.path(), twoWalks(), {}, threads});
            EXPECT_EQ(together, apart);
            EXPECT_FALSE(together.items.empty());
            // Each folder walked to its end is known to the accounting after the scan.
            struct stat st {};
            ASSERT_EQ(::stat((user / "build-cache").c_str(), &st), 0);
            const auto kept = cache.find(FileIdentity::of(st), true);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->allocatedBytes,
                      allocated(user / "build-cache/a.o") + allocated(user / "build-cache/sub/deeper/b.o"));
        }
    }
    if (socketFd >= 0)
        ::close(socketFd);
}
