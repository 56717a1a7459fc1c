/*
 * Checks that operations on an open folder stay in that folder even when its path comes to lead
 * elsewhere, and that they neither follow planted links nor overwrite or remove entries that have
 * changed. The first test opens a folder, swaps its path for a link to a decoy and runs one
 * operation per case, then looks at both places by path. The later tests attack single names
 * inside the folder: links, swapped files and names that would leave it. Atomic writes are
 * included because they work on the same descriptor.
 */
#include "files/AtomicFileWrite.h"
#include "files/HeldFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, so comparing with the expected text also
// fails when the file is missing.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks at the entry itself, without following a link, as a caller would that checks an entry
// before removing it.
struct stat lstatOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A held folder "held" whose path, once it is open, leads through a link to a decoy with the same entries:
// whatever an operation does must happen in the folder held, never in the decoy.
struct SwappedFolder {
    // Has to stay the first member: members are initialised in the order they are declared, and
    // the paths below are built from it. It is also destroyed last, after the held folder has been
    // closed.
    test::TempDir tmp;
    fs::path held = tmp / "held";
    fs::path moved = tmp / "moved"; // where the held folder lies after the swap
    fs::path decoy = tmp / "decoy";
    std::optional<HeldFolder> folder;

    explicit SwappedFolder(const std::function<void(const fs::path&)>& layOut)
    {
        fs::create_directory(held);
        fs::create_directory(decoy);
        layOut(held);
        layOut(decoy);
        // The folder has to be opened before the swap. Afterwards its path is a link, which
        // openWithoutLinks is there to refuse.
        auto opened = HeldFolder::openWithoutLinks(held);
        EXPECT_TRUE(opened);
        folder.emplace(std::move(*opened));
        // The open descriptor follows the folder to its new place, while the old name becomes free
        // for the link to the decoy.
        fs::rename(held, moved);
        fs::create_directory_symlink(decoy, held);
    }
};

void layOutEntries(const fs::path& folder)
{
    // The file holds the name of the folder it was made in, "held" or "decoy". The rename does not
    // alter it, so the content later tells which folder a file came from.
    std::ofstream(folder / "file") << fs::path(folder).filename().native();
    fs::create_directory(folder / "empty");
}

} // namespace

TEST(HeldFolder, EveryOperationActsInTheFolderHeldWhateverItsPathLeadsToNow)
{
    struct Case {
        const char* name;
        // Returns whether the operation reported success; where the effect landed is left to
        // check, which sees both folders by path.
        std::function<bool(const HeldFolder&, const SwappedFolder&)> act;
        std::function<std::string(const SwappedFolder&)> check; // empty when the operation acted where it must
    };
    const Case cases[] = {
        {"makeChild",
         [](const HeldFolder& f, const SwappedFolder&) { return f.makeChild("made", 0700).has_value(); },
         [](const SwappedFolder& s) {
             return fs::is_directory(s.moved / "made") && !fs::exists(s.decoy / "made") ? "" : "made elsewhere";
         }},
        {"childStatus",
         [](const HeldFolder& f, const SwappedFolder& s) {
             const auto status = f.childStatus("file");
             // Both files exist at the same time on one file system, so their inode numbers differ
             // and a match can only mean the one in the held folder.
             return status && status->stat.st_ino == lstatOf(s.moved / "file").st_ino;
         },
         [](const SwappedFolder&) { return std::string(); }},
        {"openChildFile",
         [](const HeldFolder& f, const SwappedFolder&) {
             auto file = f.openChildFile("written", O_WRONLY | O_CREAT | O_EXCL);
             return file && ::write(file->get(), "x", 1) == 1;
         },
         [](const SwappedFolder& s) {
             // Both halves are needed: the text must be in the held folder, and the decoy must not
             // have received a file of that name.
             return readText(s.moved / "written") == "x" && !fs::exists(s.decoy / "written") ? "" : "written elsewhere";
         }},
        {"removeEmptyChild",
         [](const HeldFolder& f, const SwappedFolder&) { return f.removeEmptyChild("empty").has_value(); },
         [](const SwappedFolder& s) {
             return !fs::exists(s.moved / "empty") && fs::is_directory(s.decoy / "empty") ? "" : "removed elsewhere";
         }},
        {"removeChildFile",
         [](const HeldFolder& f, const SwappedFolder&) {
             // Removal wants the status from an earlier look, so the case follows the order a real
             // caller uses: check, then remove.
             const auto status = f.childStatus("file");
             return status && f.removeChildFile("file", status->stat).has_value();
         },
         [](const SwappedFolder& s) {
             return !fs::exists(s.moved / "file") && fs::exists(s.decoy / "file") ? "" : "removed elsewhere";
         }},
        {"moveChild",
         [](const HeldFolder& f, const SwappedFolder&) { return f.moveChild("file", f, "renamed").has_value(); },
         [](const SwappedFolder& s) {
             return readText(s.moved / "renamed") == "held" && fs::exists(s.decoy / "file") ? "" : "moved elsewhere";
         }},
        {"writeFileAtomicallyAt",
         [](const HeldFolder& f, const SwappedFolder&) { return writeFileAtomicallyAt(f.fd(), "file", "new").has_value(); },
         [](const SwappedFolder& s) {
             // The decoy's file must still hold its first text, "decoy", which shows that the
             // write did not go through the path.
             return readText(s.moved / "file") == "new" && readText(s.decoy / "file") == "decoy" ? "" : "written elsewhere";
         }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because the operations remove or rename entries that the other
        // cases rely on.
        SwappedFolder swapped(layOutEntries);
        ASSERT_TRUE(swapped.folder) << c.name;
        EXPECT_TRUE(c.act(*swapped.folder, swapped)) << c.name;
        EXPECT_EQ(c.check(swapped), "") << c.name;
        // Nothing was left behind in the decoy, such as a temporary file.
        std::size_t decoyEntries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(swapped.decoy))
            ++decoyEntries;
        // The layout put two entries there, "file" and "empty", and no operation may add to them
        // or take one away.
        EXPECT_EQ(decoyEntries, 2u) << c.name;
    }
}

TEST(HeldFolder, ALinkPlantedAtTheNameIsNeverFollowed)
{
    test::TempDir tmp;
    const auto outside = tmp.makeDir("outside");
    std::ofstream(outside / "target") << "keep";
    const auto folderPath = tmp.makeDir("folder");
    fs::create_directory_symlink(outside, folderPath / "dirlink");
    fs::create_symlink(outside / "target", folderPath / "filelink");
    auto folder = HeldFolder::openWithoutLinks(folderPath);
    ASSERT_TRUE(folder);

    // Starts as true, so the false expected below must have been written by makeChild.
    bool created = true;
    const auto made = folder->makeChild("dirlink", 0700, &created);
    ASSERT_FALSE(made);
    // For a link that must not be followed and must be a folder, the kernel may answer with either
    // error, so both are accepted.
    EXPECT_TRUE(made.error().error == ELOOP || made.error().error == ENOTDIR) << made.error().describe();
    EXPECT_FALSE(created);

    // If the link were followed, O_TRUNC would empty the target outside; reading "keep" from it
    // further down shows that this did not happen.
    const auto opened = folder->openChildFile("filelink", O_WRONLY | O_TRUNC);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().error, ELOOP);

    const auto linkStatus = folder->childStatus("filelink");
    ASSERT_TRUE(linkStatus);
    EXPECT_TRUE(S_ISLNK(linkStatus->stat.st_mode));
    // To rmdir a link is not a folder even when it leads to one, hence ENOTDIR.
    EXPECT_EQ(folder->removeEmptyChild("dirlink").error().error, ENOTDIR);

    // Replacing the content puts a file where the link was; the file it led to keeps its bytes.
    ASSERT_TRUE(writeFileAtomicallyAt(folder->fd(), "filelink", "new"));
    EXPECT_FALSE(fs::is_symlink(folderPath / "filelink"));
    EXPECT_EQ(readText(folderPath / "filelink"), "new");
    EXPECT_EQ(readText(outside / "target"), "keep");

    // The link itself may go, as a link.
    const auto dirLink = folder->childStatus("dirlink");
    ASSERT_TRUE(dirLink);
    EXPECT_TRUE(folder->removeChildFile("dirlink", dirLink->stat));
    EXPECT_TRUE(fs::is_directory(outside));
    // One entry is left outside, the file "target", so removing the link touched nothing behind
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST(HeldFolder, AnEntryThatChangedSinceItWasCheckedIsNotRemovedOrReplaced)
{
    test::TempDir tmp;
    const auto folderPath = tmp.makeDir("folder");
    std::ofstream(folderPath / "checked") << "old";
    std::ofstream(folderPath / "taken") << "someone else's";
    auto folder = HeldFolder::openWithoutLinks(folderPath);
    ASSERT_TRUE(folder);

    // Another program swaps the checked file for one of its own between the check and the removal.
    const struct stat checked = lstatOf(folderPath / "checked");
    // The new file is written while the old one still exists, so the two can't share an inode
    // number. After the rename the name leads to a file that the saved status does not describe,
    // and the removal answers ESTALE.
    std::ofstream(folderPath / "replacement") << "new";
    fs::rename(folderPath / "replacement", folderPath / "checked");
    const auto removed = folder->removeChildFile("checked", checked);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().error, ESTALE);
    EXPECT_EQ(readText(folderPath / "checked"), "new");

    // A folder is never removed as a file.
    fs::create_directory(folderPath / "sub");
    // The status is fresh here, so the refusal comes from the entry being a folder and not from a
    // mismatch.
    EXPECT_EQ(folder->removeChildFile("sub", lstatOf(folderPath / "sub")).error().error, EISDIR);

    // A move never replaces what appeared at the target.
    const auto moved = folder->moveChild("checked", *folder, "taken");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().error, EEXIST);
    // A refused move must leave both ends as they were: the target keeps its text and the source
    // keeps its name.
    EXPECT_EQ(readText(folderPath / "taken"), "someone else's");
    EXPECT_EQ(readText(folderPath / "checked"), "new");
}

TEST(HeldFolder, NamesThatLeaveTheFolderAreRefused)
{
    test::TempDir tmp;
    auto folder = HeldFolder::openWithoutLinks(tmp.makeDir("folder"));
    ASSERT_TRUE(folder);
    // A zeroed status is enough, since the name has to be refused before the status matters.
    const struct stat any {};
    // The length 3 keeps the zero byte inside the last name; passed on as a C string it would end
    // early and mean "a". "../folder" leads back to the same folder but is refused all the same,
    // because a name must be a single component.
    const std::string names[] = {"", ".", "..", "a/b", "../folder", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_EQ(folder->makeChild(name, 0700).error().error, EINVAL) << name;
        EXPECT_EQ(folder->openChild(name).error().error, EINVAL) << name;
        EXPECT_EQ(folder->childStatus(name).error().error, EINVAL) << name;
        EXPECT_EQ(folder->openChildFile(name, O_RDONLY).error().error, EINVAL) << name;
        EXPECT_EQ(folder->removeEmptyChild(name).error().error, EINVAL) << name;
        EXPECT_EQ(folder->removeChildFile(name, any).error().error, EINVAL) << name;
        // A move has two names and each is tried in turn. No entry "x" exists, so EINVAL rather
        // than ENOENT shows that the target name is checked before the source is looked up.
        EXPECT_EQ(folder->moveChild(name, *folder, "x").error().error, EINVAL) << name;
        EXPECT_EQ(folder->moveChild("x", *folder, name).error().error, EINVAL) << name;
        EXPECT_EQ(writeFileAtomicallyAt(folder->fd(), name, "x").error().error, EINVAL) << name;
    }
    // None of the refused calls may have left something behind, such as an entry "a" from the name
    // with the zero byte or a temporary file.
    EXPECT_TRUE(fs::is_empty(tmp / "folder"));
}
