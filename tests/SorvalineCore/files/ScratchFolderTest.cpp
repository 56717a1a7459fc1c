#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace sorvaline;
namespace fs = std::filesystem;

// A test's scratch folder goes whole whatever the test left in it: folders it took its own rights from
// (read-only, closed, a read-only layer above a closed work folder, as overlays leave them) and names that
// are not UTF-8.
TEST(ScratchFolder, GoesWholeWithClosedFoldersAndNamesThatAreNotUtf8)
{
    struct Row {
        const char* what;
        fs::path folder;
        mode_t mode;
    };
    const Row rows[] = {
        {"a read-only folder holding a file", "locked", 0500},
        {"a closed folder holding a file", "closed", 0},
        {"a closed work folder below a read-only layer", "layer/work", 0},
        {"a read-only layer", "layer", 0555},
        {"a folder whose name is not UTF-8", "caf\xff\xfe\r\n x", 0700},
        {"a closed folder below one whose name is not UTF-8", "bad\x80name/closed", 0},
    };
    for (const auto& row : rows) {
        std::optional<test::TempDir> scratch(std::in_place);
        const fs::path root = scratch->path();
        fs::create_directories(root / row.folder);
        std::ofstream(root / row.folder / "file") << "x";
        ASSERT_EQ(::chmod((root / row.folder).c_str(), row.mode), 0) << row.what;
        scratch.reset();
        EXPECT_FALSE(fs::exists(fs::symlink_status(root))) << row.what;
    }
}
