#include "files/AtomicFileWrite.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// A save removes the temporaries that killed saves of the same file left, and only those: one a live
// writer still holds, another file's, and anything that is not a plain file of that form stay.
TEST(AtomicFileWrite, RemovesOnlyTheStaleTemporariesOfItsOwnFile)
{
    test::TempDir tmp;
    const auto folder = tmp.makeDir("support");
    const auto outside = tmp.writeFile("outside", "kept");
    int liveWriter = -1;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> place;
        bool kept;
    } cases[] = {
        {".ledger.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream(p) << "half"; }, false},
        {".ledger.json.tmp-ffffffff00000000", [](const fs::path& p) { std::ofstream{p}; }, false},
        {".ledger.json.tmp-fedcba9876543210",
         [&](const fs::path& p) {
             std::ofstream(p) << "being written";
             liveWriter = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_GE(liveWriter, 0);
             ASSERT_EQ(::flock(liveWriter, LOCK_EX | LOCK_NB), 0);
         },
         true},
        {".other.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-0123456789abcdef0", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-0123456789ABCDEF", [](const fs::path& p) { std::ofstream{p}; }, true},
        {"ledger.json.tmp-0123456789abcdef", [](const fs::path& p) { std::ofstream{p}; }, true},
        {".ledger.json.tmp-aaaaaaaaaaaaaaaa", [](const fs::path& p) { fs::create_directory(p); }, true},
        {".ledger.json.tmp-bbbbbbbbbbbbbbbb", [&](const fs::path& p) { fs::create_symlink(outside, p); }, true},
        {".ledger.json.tmp-cccccccccccccccc", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
    };
    std::set<std::string> expected{"ledger.json"};
    for (const auto& c : cases) {
        c.place(folder / c.name);
        if (c.kept)
            expected.insert(c.name);
    }

    ASSERT_TRUE(writeFileAtomically("new", folder / "ledger.json"));
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "new");
    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_EQ(test::fileContents(outside), "kept");
    EXPECT_EQ(test::fileContents(folder / ".ledger.json.tmp-fedcba9876543210"), "being written");

    // Once its writer is gone, the next save takes that one too.
    ::close(liveWriter);
    expected.erase(".ledger.json.tmp-fedcba9876543210");
    ASSERT_TRUE(writeFileAtomically("newer", folder / "ledger.json"));
    EXPECT_EQ(test::fileContents(folder / "ledger.json"), "newer");
    EXPECT_EQ(namesIn(folder), expected);
}
