// The archive tool's judgement of listings, and the archive program's refusal of zips whose entries
// would land outside the destination.
#include "actions/ArchiveTool.h"
#include "model/FileURL.h"
#include "system/ProcessShellRunner.h"

#include "ArchiveFixture.h"
#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// With the fake shell these paths serve only as keys for the prepared answers; no program at them
// is started.
const PlatformLayout::ArchivePrograms fakePrograms{"/usr/bin/unzip", "/usr/bin/zipinfo", "/usr/bin/ditto"};

// Of the four listed lines the blank one and the one below __MACOSX are passed over. That leaves
// a/ and a/b, so 2 is confirmed and 3 is not.
TEST(ArchiveTool, CountsListedNamesButNotResourceForks)
{
    auto shell = std::make_shared<FakeShell>();
    shell->onProgram(QStringLiteral("/usr/bin/unzip"), FakeShell::result({}));
    shell->onProgram(QStringLiteral("/usr/bin/zipinfo"), FakeShell::result(QStringLiteral("a/\n\na/b\n__MACOSX/._b\n")));
    const ArchiveTool tool{shell, fakePrograms};
    EXPECT_TRUE(tool.verify("/z.zip", 2));
    EXPECT_FALSE(tool.verify("/z.zip", 3));
    // The integrity test has to be the first call, with the zip as its only operand and the
    // remaining fields of the call empty.
    EXPECT_EQ(shell->calls()[0], (ShellCall{QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), QStringLiteral("/z.zip")}, {}, {}, {}}));
}

// The listing would give the expected single entry, so only the exit status 1 of the integrity
// test can make the check fail.
TEST(ArchiveTool, FailedIntegrityTestOrListingFailsVerification)
{
    auto shell = std::make_shared<FakeShell>();
    shell->onProgram(QStringLiteral("/usr/bin/unzip"), FakeShell::result({}, {}, 1));
    shell->onProgram(QStringLiteral("/usr/bin/zipinfo"), FakeShell::result(QStringLiteral("a\n")));
    EXPECT_FALSE((ArchiveTool{shell, fakePrograms}.verify("/z.zip", 1)));

    // Zero entries are expected on purpose: a program that could not be launched must not pass for
    // an empty listing.
    auto throwing = std::make_shared<FakeShell>(); // every program fails to launch
    EXPECT_FALSE((ArchiveTool{throwing, fakePrograms}.verify("/z.zip", 0)));
    EXPECT_FALSE((ArchiveTool{throwing, fakePrograms}.extract("/z.zip", "/d")));
}

// A name is refused if it is absolute or has a component that is exactly two dots, so ..b is
// accepted. One bad line anywhere refuses the whole zip, even after a blank line or below
// __MACOSX, where names are not counted.
TEST(ArchiveTool, UnsafeListingIsNeverExtracted)
{
    struct Case {
        const char* listing;
        bool safe;
    };
    for (const auto& c : {Case{"a/\na/b\n", true}, Case{"a/..b/c\n./a\n", true}, Case{"", true},
                          Case{"/etc/passwd\n", false}, Case{"a/../../b\n", false}, Case{"ok\n\n..\n", false},
                          Case{"__MACOSX/../x\n", false}}) {
        auto shell = std::make_shared<FakeShell>();
        shell->onProgram(QStringLiteral("/usr/bin/zipinfo"), FakeShell::result(QString::fromUtf8(c.listing)));
        shell->onProgram(QStringLiteral("/usr/bin/ditto"), FakeShell::result({}));
        EXPECT_EQ((ArchiveTool{shell, fakePrograms}.extract("/z.zip", "/d")), c.safe) << c.listing;
        // A safe listing leads to two calls, the listing and the extraction. An unsafe one stops
        // after the first, so the archiver is not started.
        EXPECT_EQ(shell->callCount(), c.safe ? 2u : 1u) << c.listing;
    }
}

// The name ends in 0xE9, which is incomplete as UTF-8. The fallback would report success for
// whatever program is run, so the false result with no calls shows that the path is refused before
// anything starts.
TEST(ArchiveTool, PathThatIsNotUTF8IsNotPassedOnAsAnotherPath)
{
    auto shell = std::make_shared<FakeShell>();
    shell->setFallback(FakeShell::result({}));
    const ArchiveTool tool{shell, fakePrograms};
    EXPECT_FALSE(tool.create(std::string("/home/caf\xe9"), "/z.zip"));
    EXPECT_EQ(shell->callCount(), 0u);
}

// A zip written entry by entry, with the types and names a hostile archive would use.
struct HostileEntry {
    std::string name;
    // Holds the file type bits as well as the permissions; the type decides how the entry is
    // written and how it is meant to be extracted.
    mode_t mode;
    std::string content;
};

// Writes with libzip directly, because the names and types wanted here are ones an ordinary zip
// program would not store. ZIP_EXCL demands that the file does not exist yet. The checks are
// EXPECT since ASSERT cannot be used in a function that returns a value.
fs::path writeZip(const fs::path& path, const std::vector<HostileEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    EXPECT_TRUE(archive);
    for (const auto& entry : entries) {
        zip_int64_t index;
        if (S_ISDIR(entry.mode)) {
            index = zip_dir_add(archive, entry.name.c_str(), 0);
        } else {
            // libzip frees the copy with the source, but takes no buffer for an empty entry.
            void* copy = entry.content.empty() ? nullptr : std::malloc(entry.content.size());
            if (copy)
                std::memcpy(copy, entry.content.data(), entry.content.size());
            zip_source_t* source = zip_source_buffer(archive, copy, entry.content.size(), copy ? 1 : 0);
            index = zip_file_add(archive, entry.name.c_str(), source, 0);
            // Once added, the source belongs to the archive. If adding fails it still belongs to
            // the caller and has to be freed here.
            if (index < 0)
                zip_source_free(source);
        }
        EXPECT_GE(index, 0) << entry.name;
        // The upper 16 bits carry the Unix mode: a link with 0777 is 0xA1FF and is stored as
        // 0xA1FF0000. Without it the link entries would be plain files whose content happens to be
        // a path.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16);
    }
    // libzip reads the sources and writes the file only at this point, so the buffers must live
    // until now.
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

struct HostileCase {
    const char* name;
    std::vector<HostileEntry> entries;
};

class HostileZip : public ::testing::TestWithParam<HostileCase> {};

// The destination lies two levels down so that an escape stays observable: ../escaped would land
// at work/escaped, and a link to ../../outside would lead to the outside folder next to work.
TEST_P(HostileZip, ArchiveProgramWritesNothingOutsideTheDestination)
{
    TempDir tmp;
    const auto outside = tmp.makeDir("outside");
    const auto destination = tmp.makeDir("work/dest");
    const auto zip = writeZip(tmp / "hostile.zip", GetParam().entries);
    const auto outsideBefore = describeTree(tmp.path() / "outside");

    auto result = ProcessShellRunner::standard().run(
        pathText(realArchivePrograms().archiver), {QStringLiteral("-x"), QStringLiteral("-k"), pathText(zip), pathText(destination)});
    ASSERT_TRUE(result);
    // Leaving the bad entry out is not enough; the program must also report failure.
    EXPECT_NE(result->status, 0) << result->stderr_.toStdString();
    EXPECT_EQ(describeTree(tmp.path() / "outside"), outsideBefore);
    EXPECT_FALSE(somethingAt(tmp / "work/escaped"));
    EXPECT_FALSE(somethingAt("/escaped-by-sorvaline-test"));
}

const mode_t file = S_IFREG | 0644;
const mode_t link = S_IFLNK | 0777;

// Both parent cases aim at work/escaped, the second by way of a folder a that only seems to lead
// inwards. The device and pipe cases have harmless names, so there the entry's type alone must
// cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Entries, HostileZip,
    ::testing::Values(
        HostileCase{"parentComponent", {{"../escaped", file, "x"}}},
        HostileCase{"hiddenParentComponent", {{"a/../../escaped", file, "x"}}},
        HostileCase{"absoluteName", {{"/escaped-by-sorvaline-test", file, "x"}}},
        // The listing of these passes; only the program's descriptors keep them inside.
        HostileCase{"entryBeneathLink", {{"a", link, "../../outside"}, {"a/planted", file, "x"}}},
        HostileCase{"folderBeneathLink", {{"a", link, "../../outside"}, {"a/sub/", S_IFDIR | 0755, ""}}},
        HostileCase{"deviceEntry", {{"dev", S_IFCHR | 0666, ""}}},
        HostileCase{"pipeEntry", {{"fifo", S_IFIFO | 0666, ""}}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A link that points out of the destination is accepted as long as nothing is written through it.
// The target must come back as the exact text /etc.
TEST(ArchiveProgram, ExtractsALinkAsALinkWithoutFollowingIt)
{
    TempDir tmp;
    const auto destination = tmp.makeDir("dest");
    const auto zip = writeZip(tmp / "links.zip", {{"top/", S_IFDIR | 0755, ""}, {"top/l", link, "/etc"}, {"top/f", file, "data"}});
    auto result = ProcessShellRunner::standard().run(
        pathText(realArchivePrograms().archiver), {QStringLiteral("-x"), QStringLiteral("-k"), pathText(zip), pathText(destination)});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 0) << result->stderr_.toStdString();
    EXPECT_TRUE(fs::is_symlink(destination / "top/l"));
    EXPECT_EQ(fs::read_symlink(destination / "top/l"), "/etc");
    EXPECT_TRUE(fs::is_regular_file(destination / "top/f"));
}

} // namespace
