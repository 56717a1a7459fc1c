/*
 * Tests the checks around archiving against real files in temporary folders. ArchiveGuard decides
 * whether an item's paths may be archived, ArchiveFolderChecks whether an entry's folder and zips
 * are still the ones it recorded, and ArchiveTreeNode describes a tree so that two snapshots can
 * be compared. Home builds an item and runs the guard on it, while ArchiveFolder writes two zips
 * and stamps them, after which the tests change the entry or the disk. Refusals are mostly
 * compared with both kind and path, so the order of the checks is tested as well.
 */
#include "ForkedChild.h"
#include "actions/ArchiveFileSystem.h"
#include "actions/ArchiveFolderChecks.h"
#include "actions/ArchiveGuard.h"
#include "actions/ArchiveTreeNode.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace sorvaline;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

QString text(const fs::path& p)
{
    return QString::fromStdString(p.native());
}

// Without a path the error carries an empty string, which fits the kinds that concern the whole
// item, such as noFiles.
ArchiveError error(ArchiveError::Kind kind, const fs::path& p = {})
{
    return ArchiveError(kind, p.empty() ? QString() : text(p));
}

// The archive root lies inside support, and support inside home. One path can therefore break
// several rules at once, which lets the tests see which rule answers first. The members depend on
// tmp, so it has to stay declared first.
struct Home {
    test::TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path support = tmp.makeDir("home/Library/Application Support/Sorvaline");
    fs::path manifest = support / "archive-manifest.json";
    fs::path root = tmp.makeDir("home/Library/Application Support/Sorvaline/Archives");

    // The defaults pass the checks on safety and action, so a test states only what it wants
    // refused. On success there is one chain of identities for each path, in the order given.
    std::expected<std::vector<std::vector<FileIdentity>>, ArchiveError>
    check(std::vector<fs::path> urls, ActionKind action = ActionKind::archive(), SafetyLevel safety = SafetyLevel::yellow,
          std::function<bool(const fs::path&)> isVolumeRoot = ArchiveFileSystem::live().base.isVolumeRoot) const
    {
        ScanItem item;
        item.id = u"projects.old"_s;
        item.urls = std::move(urls);
        item.action = std::move(action);
        item.safety = safety;
        return ArchiveGuard{PathCheck{home, manifest, std::move(isVolumeRoot)}, root}.check(item);
    }
};

TEST(ArchiveGuard, RefusesInItsOrder)
{
    Home h;
    using K = ArchiveError::Kind;
    // This item also has no files, and the next one a missing path. The answers show that the lock
    // is checked before the paths are counted, and the action before any path is looked at.
    EXPECT_EQ(h.check({}, ActionKind::archive(), SafetyLevel::locked).error(), error(K::itemLocked));
    EXPECT_EQ(h.check({h.home / "missing"}, ActionKind::quarantine()).error(), error(K::notArchiveAction));
    EXPECT_EQ(h.check({}).error(), error(K::noFiles));

    const auto folder = h.tmp.makeDir("home/Projects/old");
    const auto inside = h.tmp.writeFile("home/Projects/old/file");
    fs::create_symlink(folder, h.home / "link");
    // The link leads to an existing folder and is refused all the same. The missing path behind it
    // is not reported, because the first path with a problem ends the check.
    EXPECT_EQ(h.check({h.home / "link", h.home / "missing"}).error(), error(K::symlinkSource, h.home / "link"));
    EXPECT_EQ(h.check({h.home / "missing"}).error(), error(K::sourceMissing, h.home / "missing"));
    EXPECT_EQ(h.check({h.home}).error(), error(K::protectedPath, h.home));
    EXPECT_EQ(h.check({h.support}).error(), error(K::protectedPath, h.support));
    // The archive root is below the protected support folder, but it gets the more exact answer,
    // and so does a folder inside it.
    EXPECT_EQ(h.check({h.root}).error(), error(K::overlapsArchiveRoot, h.root));
    const auto archived = h.tmp.makeDir("home/Library/Application Support/Sorvaline/Archives/X");
    EXPECT_EQ(h.check({archived}).error(), error(K::overlapsArchiveRoot, archived));
    EXPECT_EQ(h.check({folder, folder}).error(), error(K::overlappingPaths, folder));
    // The error names the path that comes later in the list, not the inner one: {folder, inside}
    // reports inside, and the reverse order in the next line reports folder.
    EXPECT_EQ(h.check({folder, inside}).error(), error(K::overlappingPaths, inside));
    EXPECT_EQ(h.check({inside, folder}).error(), error(K::overlappingPaths, folder));

    const auto other = h.tmp.writeFile("home/notes.txt");
    const auto chains = h.check({folder, other});
    ASSERT_TRUE(chains);
    ASSERT_EQ(chains->size(), 2u);
    struct stat st {};
    ASSERT_EQ(::lstat(other.c_str(), &st), 0);
    // A chain begins with the identity of the path itself, as lstat sees it.
    EXPECT_EQ((*chains)[1].front(), FileIdentity::of(st));
}

TEST(ArchiveGuard, ALinkToAVolumeRootIsALinkNotAProtectedPath)
{
    Home h;
    const auto volume = h.tmp.makeDir("volume");
    fs::create_symlink(volume, h.home / "to-volume");
    // Makes an ordinary folder count as a volume root, so the test needs no mount.
    const auto isVolumeRoot = [volume](const fs::path& p) { return p == volume || p == "/"; };
    // Resolving the link first would find the volume and answer protectedPath. The user named the
    // link, so the link is what the error is about.
    EXPECT_EQ(h.check({h.home / "to-volume"}, ActionKind::archive(), SafetyLevel::green, isVolumeRoot).error(),
              error(ArchiveError::Kind::symlinkSource, h.home / "to-volume"));
    EXPECT_EQ(h.check({volume}, ActionKind::archive(), SafetyLevel::green, isVolumeRoot).error(),
              error(ArchiveError::Kind::protectedPath, volume));
}

// An archive as it looks when intact: a folder named after the entry's id, directly below the
// root, with two zips whose stamps match the disk. Tests copy entry and spoil the copy.
struct ArchiveFolder {
    test::TempDir tmp;
    fs::path root = tmp.makeDir("Archives");
    ArchiveEntry entry;
    ArchiveFolderChecks checks{root};

    ArchiveFolder()
    {
        entry.id = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
        entry.archiveURL = root / entry.idText().toStdString();
        // Deliberately not the true sum, since the zips hold 4 and 2 bytes. A result of 6 shows
        // that the size was measured again, and 7 that it was left alone.
        entry.bytesAfter = 7;
        fs::create_directory(entry.archiveURL);
        // This comes last because member() writes into the entry's folder and uses its id for the
        // path.
        entry.members = {member(u"0-a.zip"_s, "aaaa"), member(u"1-b.zip"_s, "bb")};
    }

    ArchiveMember member(const QString& name, const std::string& content)
    {
        const fs::path zip = tmp.writeFile(fs::path("Archives") / entry.idText().toStdString() / name.toStdString(), content);
        // The stamp is taken after the file has been written. Any later write would change the
        // time and make the member count as damaged.
        return ArchiveMember{"/original", name, u"a"_s, {}, 1, std::nullopt, stampOf(zip)};
    }

    static ArchiveZipStamp stampOf(const fs::path& zip)
    {
        struct stat st {};
        ::lstat(zip.c_str(), &st);
        return ArchiveZipStamp{FileIdentity::of(st), st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
};

TEST(ArchiveFolderChecks, TrustsOnlyTheEntrysOwnFolder)
{
    ArchiveFolder a;
    EXPECT_EQ(a.checks.verifiedArchiveFolder(a.entry), fs::canonical(a.entry.archiveURL));
    ArchiveEntry written = a.entry;
    written.archiveURL = a.root / "." / a.entry.idText().toStdString();
    EXPECT_TRUE(a.checks.verifiedArchiveFolder(written)) << "standardized before comparing";

    ArchiveEntry outside = a.entry;
    // The name is right, but the folder lies beside the archive root and not in it. The next entry
    // is the reverse: inside the root with the wrong name.
    outside.archiveURL = a.tmp.makeDir(a.entry.idText().toStdString());
    EXPECT_FALSE(a.checks.verifiedArchiveFolder(outside));

    ArchiveEntry otherName = a.entry;
    otherName.archiveURL = a.tmp.makeDir("Archives/other");
    EXPECT_FALSE(a.checks.verifiedArchiveFolder(otherName));

    // The folder swapped for a link to a folder of the right name elsewhere.
    const fs::path moved = a.tmp.path() / "moved";
    fs::create_directory(moved);
    fs::rename(a.entry.archiveURL, moved / a.entry.idText().toStdString());
    fs::create_directory_symlink(moved / a.entry.idText().toStdString(), a.entry.archiveURL);
    // The path reads exactly as before, so comparing names is not enough. The check has to notice
    // that a link now stands there.
    EXPECT_FALSE(a.checks.verifiedArchiveFolder(a.entry));

    // The entry's real folder, named through a link to the archive root.
    ArchiveFolder b;
    fs::create_directory_symlink(b.root, b.tmp.path() / "root-link");
    ArchiveEntry linked = b.entry;
    linked.archiveURL = b.tmp.path() / "root-link" / b.entry.idText().toStdString();
    // The path ends at the very folder that is accepted in the next line. What is refused is the
    // way to it, which does not begin with the archive root.
    EXPECT_FALSE(b.checks.verifiedArchiveFolder(linked));
    EXPECT_TRUE(b.checks.verifiedArchiveFolder(b.entry));
}

TEST(ArchiveFolderChecks, ZipNamesMustBePlain)
{
    ArchiveFolder a;
    const fs::path folder = a.entry.archiveURL;
    a.tmp.writeFile(fs::path("Archives") / a.entry.idText().toStdString() / "restore", "x");
    // A file called restore was written just above, so that name is refused for itself and not
    // because nothing is there. The name missing.zip is the opposite: well formed, but without a
    // file.
    for (const QString& name : {u""_s, u"."_s, u".."_s, u"restore"_s, u"sub/0-a.zip"_s, u"missing.zip"_s}) {
        ArchiveMember member;
        member.zipName = name;
        EXPECT_FALSE(ArchiveFolderChecks::zipURL(member, folder)) << name.toStdString();
    }
    fs::create_symlink(folder / "0-a.zip", folder / "link.zip");
    ArchiveMember link;
    link.zipName = u"link.zip"_s;
    // Even a link to a good zip in the same folder is refused.
    EXPECT_FALSE(ArchiveFolderChecks::zipURL(link, folder));
    EXPECT_EQ(ArchiveFolderChecks::zipURL(a.entry.members[0], folder), folder / "0-a.zip");
}

TEST(ArchiveFolderChecks, DamagedMembersAndSettling)
{
    ArchiveFolder a;
    EXPECT_EQ(a.checks.firstDamagedMember(a.entry), std::nullopt);
    // An original that was left behind does not stop the entry from being committed. It is
    // recorded, and the size is measured from the zips: 4 + 2 = 6 instead of the 7 set before.
    const ArchiveEntry committed = a.checks.finishedEntry(a.entry, {"/left"});
    EXPECT_EQ(committed.state, ArchiveEntryState::committed);
    EXPECT_EQ(committed.bytesAfter, 6);
    EXPECT_EQ(committed.remainingOriginals, std::vector<fs::path>{"/left"});
    EXPECT_EQ(committed.members, a.entry.members);

    // Each change spoils the second member only, either in the entry or on disk. Finding it shows
    // that the search goes on past a sound first member.
    const struct {
        const char* name;
        std::function<void(ArchiveEntry&, const fs::path& zip, const fs::path& scratch)> change;
    } damages[] = {
        {"no stamp", [](ArchiveEntry& e, const fs::path&, const fs::path&) { e.members[1].zip.reset(); }},
        {"no nanoseconds", [](ArchiveEntry& e, const fs::path&, const fs::path&) { e.members[1].zip->modifiedNanoseconds.reset(); }},
        {"touched", [](ArchiveEntry&, const fs::path& zip, const fs::path&) {
             // Only the modification time changes. Size, content and inode stay, and UTIME_OMIT
             // leaves the access time as it was.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 5}};
             ASSERT_EQ(::utimensat(AT_FDCWD, zip.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
         }},
        {"replaced by a copy", [](ArchiveEntry& e, const fs::path& zip, const fs::path& scratch) {
             // The copy has the same bytes and gets the recorded time back, so size and time both
             // match the stamp. Only the file's identity gives the exchange away.
             const auto stamp = *e.members[1].zip;
             fs::copy_file(zip, scratch / "copy");
             fs::rename(scratch / "copy", zip);
             const timespec times[2] = {{0, UTIME_OMIT}, {*stamp.modifiedSeconds, *stamp.modifiedNanoseconds}};
             ASSERT_EQ(::utimensat(AT_FDCWD, zip.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
         }},
        {"removed", [](ArchiveEntry&, const fs::path& zip, const fs::path&) { fs::remove(zip); }},
    };
    for (const auto& d : damages) {
        // A new folder for each row, because some of the changes alter the files themselves.
        ArchiveFolder fresh;
        ArchiveEntry entry = fresh.entry;
        d.change(entry, fresh.entry.archiveURL / "1-b.zip", fresh.tmp.path());
        EXPECT_EQ(fresh.checks.firstDamagedMember(entry), entry.members[1]) << d.name;
        const ArchiveEntry settled = fresh.checks.finishedEntry(entry, {});
        EXPECT_EQ(settled.state, ArchiveEntryState::incomplete) << d.name;
        // With a damaged member the old figure stays, so a sum over doubtful zips does not replace
        // it.
        EXPECT_EQ(settled.bytesAfter, 7) << d.name;
    }

    ArchiveEntry empty = a.entry;
    empty.members.clear();
    // An entry without members has no damaged one either, so it needs a rule of its own to keep it
    // from being committed.
    EXPECT_EQ(a.checks.finishedEntry(empty, {}).state, ArchiveEntryState::incomplete);
    ArchiveEntry elsewhere = a.entry;
    elsewhere.archiveURL = a.tmp.path();
    // The zips are untouched, but the folder is not the entry's own, so the first member already
    // counts as damaged.
    EXPECT_EQ(a.checks.firstDamagedMember(elsewhere), a.entry.members[0]);
    // A missing file adds nothing and is no error: 4 + 0.
    EXPECT_EQ(ArchiveFolderChecks::totalSize({a.entry.archiveURL / "0-a.zip", a.tmp.path() / "nothing"}), 4);
}

TEST(ArchiveTreeNode, SnapshotIsDepthFirstInNameOrder)
{
    test::TempDir tmp;
    const auto top = tmp.makeDir("top");
    tmp.writeFile("top/b", "bb");
    tmp.writeFile("top/a/inner", "i");
    tmp.writeFile("top/.hidden", "");
    fs::create_symlink(tmp.path(), top / "link");
    const auto snapshot = ArchiveTreeNode::snapshot(top);
    ASSERT_TRUE(snapshot);
    std::vector<std::string> paths;
    for (const auto& node : *snapshot)
        paths.push_back(node.path);
    // The children of a folder follow it directly, so "./a/inner" comes before "./b". Hidden files
    // are included.
    EXPECT_EQ(paths, (std::vector<std::string>{".", "./.hidden", "./a", "./a/inner", "./b", "./link"}));
    // The top folder is entered with inode 0, so its own inode plays no part when two snapshots
    // are compared. Entries below it keep theirs.
    EXPECT_EQ((*snapshot)[0].inode, 0u);
    EXPECT_EQ((*snapshot)[0].type, S_IFDIR);
    EXPECT_EQ((*snapshot)[4].size, 2);
    EXPECT_NE((*snapshot)[4].inode, 0u);
    EXPECT_EQ((*snapshot)[5].type, S_IFLNK) << "a link is described, never followed";

    const auto link = ArchiveTreeNode::snapshot(top / "link");
    ASSERT_TRUE(link);
    // The link points to a folder with content, yet there is a single node, so a link given as the
    // top is not followed either.
    EXPECT_EQ(link->size(), 1u);
}

TEST(ArchiveTreeNode, FirstProblemInDepthFirstOrderIsReported)
{
    test::TempDir tmp;
    const auto top = tmp.makeDir("top");
    tmp.makeDir("top/a");
    // A named pipe is neither file, folder nor link, so it cannot be archived. One lies deep under
    // "a" and one directly in the top as "b".
    ASSERT_EQ(::mkfifo((top / "a/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((top / "b").c_str(), 0600), 0);
    // A shallower problem later in name order does not win over a deeper one earlier in it.
    EXPECT_EQ(ArchiveTreeNode::snapshot(top).error(), error(ArchiveError::Kind::unsupportedFile, top / "a/pipe"));
    ::unlink((top / "a/pipe").c_str());
    EXPECT_EQ(ArchiveTreeNode::snapshot(top).error(), error(ArchiveError::Kind::unsupportedFile, top / "b"));
}

TEST(ArchiveTreeNode, ChangesBelowMakeSnapshotsDiffer)
{
    test::TempDir tmp;
    const auto top = tmp.makeDir("top");
    const auto file = tmp.writeFile("top/f", "content");
    const auto before = ArchiveTreeNode::snapshot(top);
    ASSERT_TRUE(before);
    EXPECT_EQ(ArchiveTreeNode::snapshot(top), before);

    // Changes the time but not the content, which is enough to make the snapshots differ.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 1}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto touched = ArchiveTreeNode::snapshot(top);
    EXPECT_NE(touched, before);

    struct stat st {};
    ::lstat(file.c_str(), &st);
    // The old file still exists while the copy is made, so the two cannot share an inode number.
    // With bytes and time equal, the inode is the only difference left after the rename.
    fs::copy_file(file, tmp.path() / "copy");
    const timespec same[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::utimensat(AT_FDCWD, (tmp.path() / "copy").c_str(), same, 0);
    fs::rename(tmp.path() / "copy", file);
    EXPECT_NE(ArchiveTreeNode::snapshot(top), touched) << "a copy with a new inode";
}

TEST(ArchiveTreeNode, UnsupportedAndUnreadableEntries)
{
    test::TempDir tmp;
    const auto top = tmp.makeDir("top");
    ASSERT_EQ(::mkfifo((top / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(ArchiveTreeNode::snapshot(top).error(), error(ArchiveError::Kind::unsupportedFile, top / "pipe"));
    EXPECT_EQ(ArchiveTreeNode::snapshot(tmp / "missing").error(),
              error(ArchiveError::Kind::sourceUnreadable, tmp / "missing"));

    // Lists nothing it may not read: as an unprivileged user a folder without permissions is unreadable.
    const auto closed = tmp.makeDir("closed");
    tmp.writeFile("closed/x");
    // The other user must be able to pass through the temporary folder. Otherwise the test would
    // not show that the closed folder itself is what cannot be read.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    // Permissions do not hold root back, and dropping to another user cannot be undone, so this
    // happens in a child. It leaves with _exit, which skips the exit handlers inherited from the
    // test program. Status 2 means that the change of user failed, 1 a wrong answer and 0 the
    // expected error.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test::dropToNobody())
            ::_exit(2);
        const auto result = ArchiveTreeNode::snapshot(closed);
        ::_exit(!result && result.error() == error(ArchiveError::Kind::sourceUnreadable, closed) ? 0 : 1);
    }
    int status = 0;
    // Waits before the permissions are restored, since the child could otherwise find the folder
    // open again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(closed.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
