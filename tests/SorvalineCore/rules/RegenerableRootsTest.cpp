/*
 * Checks how the roots that patterns hang from are found and vetted. Path helpers first bring the
 * two spellings of macOS system folders, with and without /private, into one form; the owner and
 * mode checks then look at real folders. RegenerableRoots::discover brings these together: it
 * takes the candidates a PlatformLayout proposes and keeps a temporary root just when it passes
 * the layout's check. Tests that set up folders change their modes explicitly, and those needing
 * another owner run as root.
 */
#include "rules/RegenerableRoots.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// The shape tests use /var/folders paths that must not exist here, so that they are decided on their text.
bool varFoldersAbsent() { return !fs::exists("/var/folders/ab") && !fs::exists("/var/folders/q"); }

} // namespace

// Works on text, with "/" as the first piece. The piece after /private decides whether it is
// dropped, and pieces compare whole, so /privateer stays. Dot-dot takes the piece before it away:
// /Users/a/../b/./c becomes /Users/b/c.
TEST(CanonicalPathComponents, DropsPrivateOnlyBeforeVarTmpOrEtc)
{
    struct Case {
        const char* path;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"/private/etc/hosts", {"/", "etc", "hosts"}},
        {"/private/var/folders/x", {"/", "var", "folders", "x"}},
        {"/var/folders/x", {"/", "var", "folders", "x"}},
        {"/private/tmp/", {"/", "tmp"}},
        {"/privateer/var", {"/", "privateer", "var"}},
        {"/private/Users", {"/", "private", "Users"}},
        {"/private", {"/", "private"}},
        {"/Users/a/../b/./c", {"/", "Users", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalPathComponents(c.path), c.expected) << c.path;
}

TEST(RealPathOrCanonical, ResolvesWhatExistsAndPutsPrivateBackOtherwise)
{
    if (!varFoldersAbsent())
        GTEST_SKIP() << "/var/folders/q exists on this machine";
    // The folder does not exist, so the link from /var to /private/var cannot be resolved and the
    // prefix is added from the text. In the next case "var" is not the first folder, so nothing is
    // added.
    EXPECT_EQ(realPathOrCanonical("/var/folders/q/r/T"), fs::path("/private/var/folders/q/r/T"));
    EXPECT_EQ(realPathOrCanonical("/nonexistent-sorvaline/var/x"), fs::path("/nonexistent-sorvaline/var/x"));

    test::TempDir dir;
    const auto real = dir.makeDir("real");
    fs::create_directory_symlink(real, dir / "link");
    EXPECT_EQ(realPathOrCanonical(dir / "link"), fs::canonical(real));
}

// The shape is two folders below /var/folders and then T, with or without /private and a final
// slash; the result carries /private and no slash. /var/folders/ab/../xyz/T folds to
// /var/folders/xyz/T, which is one level short.
TEST(RegenerableRoots, ValidatedUserTempAcceptsOnlyThePerUserShape)
{
    if (!varFoldersAbsent())
        GTEST_SKIP() << "/var/folders/ab exists on this machine";
    struct Case {
        const char* systemTemp;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {"/var/folders/ab/xyz/T/", fs::path("/private/var/folders/ab/xyz/T")},
        {"/private/var/folders/ab/xyz/T", fs::path("/private/var/folders/ab/xyz/T")},
        {"/var/folders/ab/xyz/C", std::nullopt},
        {"/var/folders/ab/T", std::nullopt},
        {"/var/folders/ab/xyz/T/sub", std::nullopt},
        {"/var/tmp/ab/xyz/T", std::nullopt},
        {"/var/folders/ab/../xyz/T", std::nullopt},
        {"/private/tmp/ab/xyz/T", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegenerableRoots::validatedUserTemp(c.systemTemp), c.expected) << c.systemTemp;

    // A real folder elsewhere, even one reached through a link, is never the user temp root.
    test::TempDir dir;
    // Ends in two folders and T like the real shape, so the refusal must come from where it lies.
    const auto t = dir.makeDir("a/b/T");
    fs::create_directory_symlink(t, dir / "T");
    EXPECT_EQ(RegenerableRoots::validatedUserTemp(t), std::nullopt);
    EXPECT_EQ(RegenerableRoots::validatedUserTemp(dir / "T"), std::nullopt);
}

TEST(RegenerableRoots, PrivateToUserRejectsSharedOrForeignFolders)
{
    test::TempDir dir;
    // The mode is set by chmod afterwards, because the mode given when a folder is created is cut
    // down by the process's umask.
    const auto own = dir.makeDir("own");
    ::chmod(own.c_str(), 0700);
    EXPECT_TRUE(isPrivateToUser(own));
    // A missing folder counts as private here, so a caller that needs the folder to exist has to
    // check that separately.
    EXPECT_TRUE(isPrivateToUser(dir / "missing"));

    const auto groupWritable = dir.makeDir("group");
    ::chmod(groupWritable.c_str(), 0770);
    EXPECT_FALSE(isPrivateToUser(groupWritable));
    const auto worldWritable = dir.makeDir("world");
    ::chmod(worldWritable.c_str(), 01777);
    EXPECT_FALSE(isPrivateToUser(worldWritable));

    // Giving a folder away needs root, and a test already running as user 65534 would be giving it
    // to itself.
    if (::geteuid() != 0 || ::getuid() == 65534)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const auto foreign = dir.makeDir("foreign");
    ::chmod(foreign.c_str(), 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(isPrivateToUser(foreign));
}

TEST(RegenerableRoots, DirectoryOwnerLooksAtTheEntryItself)
{
    test::TempDir dir;
    const auto folder = dir.makeDir("folder");
    const auto file = dir.writeFile("file", "x");
    fs::create_directory_symlink(folder, dir / "link");
    using K = DirectoryOwner::Kind;

    struct Case {
        fs::path path;
        K kind;
    };
    // The slash after "link/" would make a plain status call follow the link, so it has to be
    // dropped first. A path below a file counts as missing, while a name too long for the file
    // system is an error of its own and not "missing".
    const std::vector<Case> cases = {
        {folder, K::owner},
        {dir / "link", K::symbolicLink},
        {dir.path() / "link/", K::symbolicLink},
        {file, K::notDirectory},
        {dir / "missing", K::missing},
        {file / "below", K::missing},
        {dir / std::string(300, 'n'), K::failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegenerableRoots::directoryOwner(c.path).kind, c.kind) << c.path;
    // New folders belong to the effective user, hence geteuid and not getuid.
    EXPECT_EQ(RegenerableRoots::directoryOwner(folder), (DirectoryOwner{K::owner, std::uint32_t(::geteuid())}));
}

TEST(RegenerableRoots, LinuxTempRootsAreFoldersPrivateToTheUserWithNoLinkOnTheWay)
{
    test::TempDir root;
    // If the base itself were reached through a link, each candidate would be refused for that and
    // the cases would prove nothing.
    if (fs::canonical(root.path()) != root.path())
        GTEST_SKIP() << "the temporary folder is reached through a link here";
    const auto home = root.makeDir("home/u");
    const auto claude = root.path() / "tmp" / ("claude-" + std::to_string(::getuid()));
    // The second argument stands in front of the system paths, so the candidate lies under this
    // folder's own tmp instead of the real /tmp.
    PlatformLayout layout = PlatformLayout::forLinux(home, root.path());
    EXPECT_EQ(layout.claudeTempCandidate, claude);
    EXPECT_EQ(layout.userTempCandidate, std::nullopt);

    // Each case needs the claude path free. remove_all deletes a link itself and not what it leads
    // to, so the link's target is removed separately.
    const auto reset = [&] {
        fs::remove_all(claude);
        fs::remove_all(root / "elsewhere");
    };
    const auto elsewhere = [&] {
        const auto folder = root.makeDir("elsewhere");
        ::chmod(folder.c_str(), 0700);
        return folder;
    };
    struct Case {
        const char* name;
        std::function<void()> lay;
        bool trusted;
    };
    // Write access for others is what disqualifies a folder; 0755 passes. A missing folder yields
    // no root, although isPrivateToUser alone accepts one.
    const std::vector<Case> cases = {
        {"missing", [] {}, false},
        {"private", [&] { ::chmod(root.makeDir(claude).c_str(), 0700); }, true},
        {"readable by others", [&] { ::chmod(root.makeDir(claude).c_str(), 0755); }, true},
        {"group-writable", [&] { ::chmod(root.makeDir(claude).c_str(), 0770); }, false},
        {"shared like /tmp", [&] { ::chmod(root.makeDir(claude).c_str(), 01777); }, false},
        {"a file", [&] { root.writeFile(claude, "x"); }, false},
        {"a link to a private folder", [&] { fs::create_directory_symlink(elsewhere(), claude); }, false},
    };
    for (const auto& c : cases) {
        reset();
        c.lay();
        const auto roots = RegenerableRoots::discover(home, layout);
        EXPECT_EQ(roots.claudeTemp, c.trusted ? std::optional(claude) : std::nullopt) << c.name;
        EXPECT_EQ(roots.home, home);
    }

    // The user temp root: the environment's folder under the same checks, never /tmp itself.
    const auto own = root.makeDir("own-tmp");
    ::chmod(own.c_str(), 0700);
    const auto shared = root.makeDir("shared-tmp");
    ::chmod(shared.c_str(), 01777);
    // Leads back to the base, so through-link/own-tmp is the same private folder that passes under
    // its direct path.
    fs::create_directory_symlink(root.path(), root / "through-link");
    struct TempCase {
        fs::path candidate;
        std::optional<fs::path> expected;
    };
    // A final slash is dropped from the result. The home folder and its parent are refused too: a
    // temp root may not be or contain home.
    const std::vector<TempCase> temps = {
        {own, own},
        {own.native() + "/", own},
        {shared, std::nullopt},
        {root / "through-link/own-tmp", std::nullopt},
        {root / "missing", std::nullopt},
        {"/tmp", std::nullopt},
        {home, std::nullopt},
        {home.parent_path(), std::nullopt},
    };
    for (const auto& t : temps) {
        layout.userTempCandidate = t.candidate;
        EXPECT_EQ(RegenerableRoots::discover(home, layout).userTemp, t.expected) << t.candidate;
    }

    if (::geteuid() != 0 || ::getuid() == 65534)
        GTEST_SKIP() << "giving a folder to another user needs root";
    reset();
    ::chmod(root.makeDir(claude).c_str(), 0700);
    // The mode stays 0700, so the changed owner is the one difference from the accepted case.
    ASSERT_EQ(::chown(claude.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    // The loop above left home's parent as the candidate, which would be refused for another
    // reason.
    layout.userTempCandidate = own;
    const auto foreign = RegenerableRoots::discover(home, layout);
    EXPECT_EQ(foreign.claudeTemp, std::nullopt);
    EXPECT_EQ(foreign.userTemp, std::nullopt);
}

TEST(RegenerableRoots, ThisMachinesUserTempRootComesFromTMPDIROnly)
{
    test::TempDir dir;
    if (fs::canonical(dir.path()) != dir.path())
        GTEST_SKIP() << "the temporary folder is reached through a link here";
    const auto own = dir.makeDir("t");
    ::chmod(own.c_str(), 0700);
    const char* saved = std::getenv("TMPDIR");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;

    ::setenv("TMPDIR", own.c_str(), 1);
    EXPECT_EQ(PlatformLayout::current("/home/u").userTempCandidate, own);
    EXPECT_EQ(RegenerableRoots::discover("/home/u").userTemp, own);
    ::setenv("TMPDIR", "relative/tmp", 1);
    // A relative TMPDIR gives no candidate, the same as when it is unset.
    EXPECT_EQ(PlatformLayout::current("/home/u").userTempCandidate, std::nullopt);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(PlatformLayout::current("/home/u").userTempCandidate, std::nullopt);
    EXPECT_EQ(RegenerableRoots::discover("/home/u").userTemp, std::nullopt);

    // Nothing to undo if the variable was unset before, since the last step unset it. The checks
    // above are EXPECT, so a failed one still reaches this.
    if (previous)
        ::setenv("TMPDIR", previous->c_str(), 1);
}

TEST(RegenerableRoots, MacOSTempRootsKeepTheirShapes)
{
    test::TempDir root;
    const auto layout = PlatformLayout::forMacOS("/Users/a", root.path());
    EXPECT_EQ(layout.claudeTempCandidate, root.path() / "private/tmp" / ("claude-" + std::to_string(::getuid())));
    EXPECT_EQ(layout.claudeTempCheck, PlatformLayout::TempRootCheck::ownedFolder);
    EXPECT_EQ(layout.userTempCheck, PlatformLayout::TempRootCheck::perUserFolderShape);
    // Owned by the user is enough there, whatever its mode.
    ::chmod(root.makeDir(layout.claudeTempCandidate).c_str(), 0777);
    // Mode 0777 would fail the Linux check; the layout's ownedFolder check is what lets it pass.
    EXPECT_EQ(RegenerableRoots::discover("/Users/a", layout).claudeTemp, layout.claudeTempCandidate);
}

TEST(RegenerableRoots, EqualWhenHomeAndBothOptionalRootsAgree)
{
    const RegenerableRoots bare{"/Users/a", std::nullopt, std::nullopt};
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(bare, (RegenerableRoots{"/Users/a", std::nullopt, std::nullopt}));
    EXPECT_NE(bare, (RegenerableRoots{"/Users/b", std::nullopt, std::nullopt}));
    EXPECT_NE(bare, (RegenerableRoots{"/Users/a", std::nullopt, fs::path("/private/tmp/claude-501")}));
    EXPECT_NE(bare, (RegenerableRoots{"/Users/a", fs::path("/private/var/folders/a/b/T"), std::nullopt}));
    EXPECT_EQ((RegenerableRoots{"/Users/a", std::nullopt, fs::path("/private/tmp/claude-501")}),
              (RegenerableRoots{"/Users/a", std::nullopt, fs::path("/private/tmp/claude-501")}));
}
