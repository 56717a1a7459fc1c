// A disk with no room left: the refusal says the disk is full, and the item stays whole in its place.
#include "actions/QuarantineStore.h"

#include "ForkedChild.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Takes every free inode of the file system that holds `folder`: the next file or folder made there
// fails with ENOSPC. Empty when it is full, else why not.
std::string fillInodes(const fs::path& folder)
{
    for (int i = 0; i < 100000; ++i) {
        const auto name = folder / ("filler-" + std::to_string(i));
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        return errno == ENOSPC ? std::string() : std::string("filling failed: ") + std::strerror(errno);
    }
    return "the file system never filled up";
}

TEST(FullDisk, QuarantineOnAFullDiskSaysTheDiskIsFullAndMovesNothing)
{
    StoreFixture f;
    const auto disk = f.tmp.makeDir("mnt/disk");
    const auto verdict = runInChild(
        [&]() -> std::string {
            // A small disk of few inodes: full once they are taken, whatever room the data has left.
            if (::mount("none", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=32") != 0)
                return std::string("tmpfs mount failed: ") + std::strerror(errno);
            fs::create_directories(disk / "project/build");
            std::ofstream(disk / "project/build/out") << "built";
            if (const auto why = fillInodes(disk / "project"); !why.empty())
                return why;
            auto store = f.open();
            if (!store)
                return "the store did not open";
            const auto moved = store->quarantine(f.item({disk / "project/build"}));
            if (moved)
                return "quarantined on a full disk";
            const auto error = quarantineErrorOf(moved.error());
            if (error.kind != QuarantineError::Kind::diskFull)
                return "refused with: " + error.description().toStdString();
            if (error.description() != QStringLiteral("The disk is full. Nothing was moved."))
                return "said: " + error.description().toStdString();
            if (readText(disk / "project/build/out") != "built")
                return "the item is not in its place";
            if (!store->entries().empty())
                return "an entry was recorded";
            return {};
        },
        true);
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

} // namespace
