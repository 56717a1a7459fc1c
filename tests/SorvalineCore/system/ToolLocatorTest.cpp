/*
 * Covers the search for command-line tools: which files count as executable, how ToolLocator goes
 * through its candidates in order, and where a PlatformLayout says to look. Files are made in a
 * temporary folder that can stand in for the file system's root, so tools installed on the machine
 * do not affect those results. The check for the command line tools asks xcode-select on macOS
 * through a FakeShell, and on Linux looks for git without running anything.
 */
#include "system/ToolLocator.h"

#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorvaline;
using test::FakeShell;
using Paths = std::vector<std::filesystem::path>;

namespace {

// Sets the mode with chmod after writing, so the umask has no say in it.
std::filesystem::path executable(const test::TempDir& dir, const std::string& name, mode_t mode = 0755)
{
    const auto path = dir.writeFile(name, "#!/bin/sh\n");
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

TEST(ToolLocator, ExecutableFilesAreThoseThatExistAreNotFoldersAndMayRun)
{
    test::TempDir dir;
    const auto tool = executable(dir, "tool");
    const auto plain = executable(dir, "plain", 0644);
    const auto folder = dir.makeDir("folder");
    std::filesystem::create_symlink(tool, dir / "link");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");

    // Links are followed: one to a tool counts, and one to nothing does not. The folder fails
    // although its permission bits usually allow execution, which for a folder means entering it.
    EXPECT_TRUE(isExecutableFile(tool));
    EXPECT_TRUE(isExecutableFile(dir / "link"));
    EXPECT_FALSE(isExecutableFile(plain));
    EXPECT_FALSE(isExecutableFile(folder));
    EXPECT_FALSE(isExecutableFile(dir / "dangling"));
    EXPECT_FALSE(isExecutableFile(dir / "missing"));
}

TEST(ToolLocator, LocateReturnsTheFirstPassingCandidateAndAsksNoFurther)
{
    Paths asked;
    // Records what it is asked and turns down /a alone, so /b is the answer and /c must not appear
    // in the record.
    ToolLocator locator{{"/a", "/b", "/c"}, [&](const std::filesystem::path& p) {
                            asked.push_back(p);
                            return p != "/a";
                        }};
    EXPECT_EQ(locator.locate(), std::filesystem::path("/b"));
    EXPECT_EQ(asked, (Paths{"/a", "/b"}));

    EXPECT_EQ((ToolLocator{{}, [](const std::filesystem::path&) { return true; }}).locate(), std::nullopt);
    EXPECT_EQ((ToolLocator{{"/a"}, [](const std::filesystem::path&) { return false; }}).locate(), std::nullopt);
}

TEST(ToolLocator, DefaultTestPassesOverFoldersAndPlainFiles)
{
    test::TempDir dir;
    dir.makeDir("bin1/gh");
    executable(dir, "bin2/gh", 0644);
    const auto real = executable(dir, "bin3/gh");
    // No test is given, so the built-in one applies; a check for mere existence would stop at the
    // folder bin1/gh.
    ToolLocator locator{{dir / "bin1/gh", dir / "bin2/gh", dir / "bin3/gh"}};
    EXPECT_EQ(locator.locate(), real);
}

TEST(ToolLocator, MacOSCandidateListsAreInTheirFixedOrder)
{
    const auto layout = PlatformLayout::forMacOS("/Users/a");
    EXPECT_EQ(layout.ghCandidates, (Paths{"/opt/homebrew/bin/gh", "/usr/local/bin/gh"}));
    EXPECT_EQ(layout.dockerCandidates,
              (Paths{"/usr/local/bin/docker", "/opt/homebrew/bin/docker", "/Users/a/.docker/bin/docker",
                     "/Users/a/.orbstack/bin/docker", "/Applications/Docker.app/Contents/Resources/bin/docker"}));

    // Both package-manager folders hold the tool: gh prefers Homebrew's, docker /usr/local's.
    test::TempDir root;
    // Without a leading slash, so the paths are relative to the temporary root.
    for (const auto* p : {"opt/homebrew/bin/gh", "usr/local/bin/gh", "opt/homebrew/bin/docker", "usr/local/bin/docker"})
        executable(root, p);
    const auto rooted = PlatformLayout::forMacOS("/Users/a", root.path());
    EXPECT_EQ(ToolLocator{rooted.ghCandidates}.locate(), root / "opt/homebrew/bin/gh");
    EXPECT_EQ(ToolLocator{rooted.dockerCandidates}.locate(), root / "usr/local/bin/docker");
}

TEST(ToolLocator, ThisMachinesListsComeFromItsLayout)
{
    EXPECT_EQ(ToolLocator::ghCandidates(), PlatformLayout::current({}).ghCandidates);
    EXPECT_EQ(ToolLocator::dockerCandidates("/home/a"), PlatformLayout::current("/home/a").dockerCandidates);
}

TEST(ToolLocator, CommandLineToolsAreInstalledOnlyWhenXcodeSelectSucceeds)
{
    const auto mac = PlatformLayout::forMacOS("/Users/a");
    struct Case {
        ShellOutcome outcome;
        bool installed;
    };
    // The second case prints the same path as the first yet exits with 2: the exit status decides,
    // not the output.
    const Case cases[] = {
        {FakeShell::result(QStringLiteral("/Library/Developer/CommandLineTools\n")), true},
        {FakeShell::result(QStringLiteral("/Library/Developer/CommandLineTools\n"), {}, 2), false},
        {std::unexpected(ShellError::timedOut(QStringLiteral("xcode-select"))), false},
        {std::unexpected(ShellError::launchFailed(QStringLiteral("xcode-select: no"))), false},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.setFallback(c.outcome);
        EXPECT_EQ(commandLineToolsInstalled(shell, mac), c.installed);
        // Stops the test here if no call was made, since the next line indexes the first one.
        ASSERT_EQ(shell.calls().size(), 1u);
        EXPECT_EQ(shell.calls()[0], (test::ShellCall{QStringLiteral("xcode-select"), {QStringLiteral("-p")}, {}, {}, {}}));
    }
}

TEST(ToolLocator, OnLinuxGitCountsAsTheCommandLineTools)
{
    test::TempDir root;
    FakeShell shell;
    EXPECT_FALSE(commandLineToolsInstalled(shell, PlatformLayout::forLinux("/home/a", root.path())));
    executable(root, "usr/bin/git");
    // The layout is built with the same arguments as before; what changed is the git file now
    // below its root.
    EXPECT_TRUE(commandLineToolsInstalled(shell, PlatformLayout::forLinux("/home/a", root.path())));
    EXPECT_EQ(shell.callCount(), 0u);
}
