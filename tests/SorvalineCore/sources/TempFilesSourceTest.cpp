/*
 * Puts files, folders, links and sockets with chosen ages on a real disk and checks which
 * temporary items come out, under which ids, locks and dates. TempRootListing::read sorts a root's
 * direct children into entries and leftovers, and TempFileItems::make turns two such listings, the
 * user's and Claude's, into a ScanResult using the time, home and reader in its Context.
 * TempFilesSource::scan does both steps from the roots in a ScanContext. AgedReader supplies the
 * ages, so its maps have to be filled before reader() is called. Faults from a FaultPlan hold only
 * while the scope returned by install() is alive.
 */
#include "EverydayFixtures.h"

#include "sources/ClaudeProjectFolderName.h"
#include "sources/TempFileItems.h"
#include "sources/TempFilesSource.h"
#include "sources/TempRootListing.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// The age limit is inclusive: an entry last changed exactly 259,200 seconds ago is offered, one
// changed 259,199 seconds ago is held back.
constexpr qint64 threeDays = 3 * 86'400;

// The live reader with chosen change times (status changes cannot be set back on a real disk) and
// chosen devices; a path not named keeps a change time `defaultAge` seconds before now.
struct AgedReader {
    // Keyed by full native path. An age covers that one path and not what lies below it, so a
    // folder and a file in it can differ.
    std::map<std::string, qint64> ageSeconds;
    std::map<std::string, std::int64_t> devices;
    // Ten times the three-day limit, so a path that no test names counts as old.
    qint64 defaultAge = 30 * 86'400;

    // The lambda holds its own copies of the maps and the default age. The reader therefore
    // outlives this object safely as far as those go, but an age or device added after the call
    // does not reach it.
    TreeReader reader() const
    {
        const TreeReader live = TreeReader::live();
        return TreeReader{[live, ages = ageSeconds, devices = devices, fallback = defaultAge](const fs::path& path) {
                              // A failed inspection is handed on unchanged, so read errors look
                              // the same as with the live reader.
                              auto stat = live.inspect(path);
                              if (!stat)
                                  return stat;
                              const auto age = ages.find(path.native());
                              // Ages count back from the fixed test time: an age of 60 gives
                              // fixtureNow minus 60 seconds, whatever date the file has on disk.
                              stat->modified = fixtureNow.addSecs(-(age == ages.end() ? fallback : age->second));
                              // Only a named path changes device. Giving a folder a number of its
                              // own makes it look like a mount point without mounting anything.
                              if (const auto device = devices.find(path.native()); device != devices.end())
                                  stat->identity.device = device->second;
                              return stat;
                          },
                          live.list};
    }
};

// Returns an open descriptor that the caller has to close, or -1 when the socket could not be made
// or bound. Binding creates the socket file at the path.
int bindSocket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The address was zeroed above and at most size minus one bytes are copied, so the path stays
    // null-terminated. It has to fit in sun_path to name the intended file.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The folder name keeps letters and digits and puts one hyphen for each other UTF-16 code unit.
// The reverse helper cuts the mapped home and its hyphen off the front, to leave a readable
// project name.
TEST(ClaudeProjectFolderName, MapsEveryOtherCodeUnitToHyphen)
{
    EXPECT_EQ(claudeProjectFolderName("/Users/ann/my_app"), "-Users-ann-my-app");
    // The accent is a separate code point here, yet the result equals that of the single-character
    // spelling below: the pair is composed first, otherwise the name would end in "Cafe-".
    EXPECT_EQ(claudeProjectFolderName(QString::fromUtf8("/Users/ann/Cafe\u0301")), "-Users-ann-Caf-");
    EXPECT_EQ(claudeProjectFolderName(QString::fromUtf8("/Users/ann/Caf\u00e9")), "-Users-ann-Caf-");
    // This character lies outside the basic plane and takes two UTF-16 code units, hence two
    // hyphens.
    EXPECT_EQ(claudeProjectFolderName(QString::fromUtf8("a\U0001F600b")), "a--b");

    EXPECT_EQ(claudeTempProjectName("-Users-ann-code-site", "/Users/ann"), "code-site");
    // Nothing would remain after the home prefix, so the whole name is kept instead of an empty
    // title.
    EXPECT_EQ(claudeTempProjectName("-Users-ann-", "/Users/ann"), "-Users-ann-");
    EXPECT_EQ(claudeTempProjectName("-opt-tools", "/Users/ann"), "-opt-tools");
    // The home prefix has to end at a hyphen: "-Users-ann" also starts "-Users-annex-x", but that
    // folder belongs to another path.
    EXPECT_EQ(claudeTempProjectName("-Users-annex-x", "/Users/ann"), "-Users-annex-x");
}

TEST(TempRootListing, KeepsFoldersAndFilesAndLeftoversByName)
{
    TempDir dir;
    const fs::path root = dir.makeDir("T");
    dir.makeDir("T/b-folder");
    dir.writeFile("T/A-file", "x");
    dir.makeDir("T/.hidden");
    // This name starts with a dot as well, but its prefix marks a leftover of an earlier removal,
    // so it is listed apart and not dropped with the hidden folder.
    dir.makeDir("T/.sorvaline-removing-42");
    // The target is a plain file that is listed itself, so the link is left out for being a link.
    fs::create_symlink(root / "A-file", root / "link");
    const int socketFd = bindSocket(root / "sock");

    const TempRootListing listing = TempRootListing::read(root);
    EXPECT_EQ(listing.entries, (std::vector<fs::path>{root / "A-file", root / "b-folder"}));
    EXPECT_EQ(listing.leftovers, (std::vector<fs::path>{root / ".sorvaline-removing-42"}));
    EXPECT_EQ(listing.failure, std::nullopt);
    if (socketFd >= 0)
        ::close(socketFd);

    // No root, a missing root and a root that is a symbolic link all give the empty listing, with
    // no failure recorded. The link is not followed even though its target has entries.
    EXPECT_EQ(TempRootListing::read(std::nullopt), TempRootListing::empty());
    EXPECT_EQ(TempRootListing::read(dir / "missing"), TempRootListing::empty());
    fs::create_directory_symlink(root, dir / "linked");
    EXPECT_EQ(TempRootListing::read(dir / "linked"), TempRootListing::empty());

    FaultPlan plan;
    // Refused permission is kept as a failure, which lets the scan tell an unreadable root from an
    // empty one.
    plan.refuse(root, EACCES);
    {
        const auto scope = plan.install();
        EXPECT_EQ(TempRootListing::read(root), (TempRootListing{{}, {}, ListingFailure::permission}));
    }
    // A root that turns out not to exist when it is listed is the same as no root, so ENOENT
    // leaves no failure behind.
    plan.refuse(root, ENOENT);
    const auto scope = plan.install();
    EXPECT_EQ(TempRootListing::read(root), TempRootListing::empty());
}

TEST(TempFileItems, UserRootOffersEntriesAtLeastThreeDaysOldAndHoldsTheRest)
{
    TempDir dir;
    const fs::path root = dir.makeDir("T");
    dir.writeFile("T/exactly-three-days/a", "x");
    dir.writeFile("T/one-second-younger/a", "x");
    dir.writeFile("T/deep-change/old", "x");
    dir.writeFile("T/deep-change/sub/new", "x");
    dir.makeDir("T/empty-folder");
    dir.writeFile("T/empty-file", "");
    dir.writeFile("T/.sorvaline-removing-old/a", "x");
    dir.writeFile("T/.sorvaline-removing-new/a", "x");

    AgedReader aged;
    for (const char* p : {"T/exactly-three-days", "T/exactly-three-days/a"})
        aged.ageSeconds[(dir / p).native()] = threeDays;
    for (const char* p : {"T/one-second-younger", "T/one-second-younger/a"})
        aged.ageSeconds[(dir / p).native()] = threeDays - 1;
    // The newest change anywhere in the tree decides. The folder itself is 30 days old by default,
    // but this file two levels down is one hour old, so all of deep-change is held.
    aged.ageSeconds[(dir / "T/deep-change/sub/new").native()] = 3600;
    aged.ageSeconds[(dir / "T/empty-folder").native()] = 60;
    // Leftovers follow the same age rule. Only the file inside is recent, and that is enough to
    // move the folder from the leftovers item to the one in use.
    aged.ageSeconds[(dir / "T/.sorvaline-removing-new/a").native()] = 60;

    const TempFileItems::Context context{fixtureNow, dir.path(), aged.reader()};
    const ScanResult result = TempFileItems::make(TempRootListing::read(root), TempRootListing::empty(), context);

    // Seven entries give three items: one old entry, one group of old leftovers and one group of
    // three held entries. The empty folder and the empty file appear in none of them, whatever
    // their age.
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"tempFiles.inUse", "tempFiles.leftovers.user",
                                                         "tempFiles.user.exactly-three-days"}));
    const ScanItem* old = findItem(result.items, "tempFiles.user.exactly-three-days");
    EXPECT_EQ(old->safety, SafetyLevel::green);
    EXPECT_EQ(old->lastTouched, fixtureNow.addSecs(-threeDays));
    EXPECT_EQ(old->action, ActionKind::removeRegenerable("tempFiles.user"));
    EXPECT_EQ(old->title, "exactly-three-days");

    const ScanItem* inUse = findItem(result.items, "tempFiles.inUse");
    // Ordinary entries come first and held leftovers after them.
    EXPECT_EQ(inUse->urls, (std::vector<fs::path>{root / "deep-change", root / "one-second-younger",
                                                  root / ".sorvaline-removing-new"}));
    EXPECT_EQ(inUse->action, ActionKind::showOnly());
    EXPECT_EQ(inUse->safety, SafetyLevel::locked);
    // A group takes the date of its newest member: of the ages 3,600, 259,199 and 60 seconds, the
    // last one wins.
    EXPECT_EQ(inUse->lastTouched, fixtureNow.addSecs(-60));
    EXPECT_EQ(inUse->lockReason, "Shown for information. Sorvaline does not remove it.");

    const ScanItem* leftovers = findItem(result.items, "tempFiles.leftovers.user");
    EXPECT_EQ(leftovers->urls, (std::vector<fs::path>{root / ".sorvaline-removing-old"}));
    EXPECT_EQ(leftovers->action, ActionKind::removeRegenerable("tempFiles.user"));
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(TempFileItems, ClaudeRootShowsEveryProjectAndLocksWhatIsNotRemovable)
{
    TempDir dir;
    const fs::path home = dir.makeDir("Users/ann");
    const fs::path root = dir.makeDir("claude-0");
    // The home lies inside the temporary directory, so its mapped name changes from run to run and
    // the expected ids have to be built from it.
    const QString prefix = claudeProjectFolderName(QString::fromStdString(home.native()));
    const std::string old = (prefix + "-old-project").toStdString();
    const std::string recent = (prefix + "-site").toStdString();
    dir.writeFile(fs::path("claude-0") / old / "out.txt", "x");
    dir.writeFile(fs::path("claude-0") / recent / "out.txt", "x");
    dir.writeFile("claude-0/mounted/data", "x");
    const fs::path socketFolder = dir.makeDir("claude-0/live");
    dir.writeFile("claude-0/live/data", "x");
    const int socketFd = bindSocket(socketFolder / "s");
    ASSERT_GE(socketFd, 0);

    AgedReader aged;
    for (const std::string& p : {recent, recent + "/out.txt"})
        aged.ageSeconds[(root / p).native()] = 86'400;
    // Only the folder gets this device. The file in it and the root keep the real one, so the
    // folder looks like another disk below the root.
    aged.devices[(root / "mounted").native()] = 999;

    const TempFileItems::Context context{fixtureNow, home, aged.reader()};
    // The scan runs while the socket is still bound. The descriptor is closed before the first
    // check, so a fatal failure further down does not leave it open.
    const ScanResult result = TempFileItems::make(TempRootListing::empty(), TempRootListing::read(root), context);
    ::close(socketFd);

    const QString base = QStringLiteral("tempFiles.claude.");
    const ScanItem* oldItem = findItem(result.items, base + QString::fromStdString(old));
    ASSERT_TRUE(oldItem);
    EXPECT_EQ(oldItem->title, "Claude Code temporary files (old-project)");
    EXPECT_EQ(oldItem->safety, SafetyLevel::green);
    const ScanItem* recentItem = findItem(result.items, base + QString::fromStdString(recent));
    EXPECT_EQ(recentItem->title, "Claude Code temporary files (site)");
    EXPECT_EQ(recentItem->lockReason, "Used in the last 3 days");
    // A lock does not change the action: the item still says how it would be removed once it is
    // old enough.
    EXPECT_EQ(recentItem->action, ActionKind::removeRegenerable("tempFiles.claude"));
    const ScanItem* live = findItem(result.items, base + "live");
    // Every file here is 30 days old by the reader. The bound socket alone makes the folder count
    // as in use, with the scan time as its last use.
    EXPECT_EQ(live->lockReason, "Used in the last 3 days");
    EXPECT_EQ(live->lastTouched, fixtureNow);
    EXPECT_EQ(findItem(result.items, base + "mounted")->lockReason,
              "This folder is on, or holds, another disk. Nothing was removed.");
    // Recent entries of this root stay separate locked items and are not gathered into one group,
    // as those of the user root are.
    EXPECT_EQ(findItem(result.items, "tempFiles.inUse"), nullptr);
}

TEST(TempFileItems, UnreadableEntriesAndRootsMakeThePartialResult)
{
    TempDir dir;
    const fs::path root = dir.makeDir("T");
    dir.writeFile("T/refused/inner/a", "x");
    dir.writeFile("T/broken/inner/a", "x");
    const fs::path claudeRoot = dir.makeDir("claude");

    AgedReader aged;
    const TempFileItems::Context context{fixtureNow, dir.path(), aged.reader()};
    FaultPlan plan;
    // The plan acts beneath the live reader, so it reaches both the root listing and the walk
    // through AgedReader, though neither is handed the plan.
    plan.refuse(root / "refused/inner", EACCES);
    plan.refuse(claudeRoot, EACCES);
    {
        const auto scope = plan.install();
        const ScanResult result =
            TempFileItems::make(TempRootListing::read(root), TempRootListing::read(claudeRoot), context);
        const ScanItem* refused = findItem(result.items, "tempFiles.user.refused");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->lockReason,
                  PlatformLabels::keyHere(QStringLiteral("Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it.")));
        // Refused permission makes the result partial but adds no error text. The item is still
        // shown, locked, with the size that could be read.
        EXPECT_TRUE(result.partial);
        EXPECT_TRUE(result.errors.empty());
    }
    // An input/output error is not a matter of permission: it gives the item a different lock text
    // and adds the general message to the errors.
    plan.refuse(root / "broken/inner", EIO);
    const auto scope = plan.install();
    const ScanResult result =
        TempFileItems::make(TempRootListing::read(root), TempRootListing::read(claudeRoot), context);
    EXPECT_EQ(findItem(result.items, "tempFiles.user.broken")->lockReason,
              PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")));
    EXPECT_EQ(result.errors, (std::vector<QString>{"Some folders could not be read."}));
}

TEST(TempFilesSource, ScansTheContextsRootsWithItsReader)
{
    TempDir dir;
    const fs::path userRoot = dir.makeDir("folders/xy/abc/T");
    dir.writeFile("folders/xy/abc/T/old-download/file", "x");
    AgedReader aged;
    // The reader makes the file just written look 30 days old, so it is offered as an item of its
    // own.
    const TempFilesSource source(SourceID::tempFiles, false, aged.reader());
    const ScanContext context = contextFor(dir.path(), std::make_shared<FakeProcessInspector>(),
                                           std::make_shared<FakeShell>(),
                                           RegenerableRoots{dir.path(), userRoot, std::nullopt});
    const ScanResult result = source.scan(context);
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"tempFiles.user.old-download"}));
}

TEST(TempFilesSource, AHomeGivenWithATrailingSlashKeepsTheProjectTitles)
{
    TempDir dir;
    const fs::path home = dir.makeDir("Users/ann");
    const fs::path claudeRoot = dir.makeDir("claude-0");
    const QString folder = claudeProjectFolderName(QString::fromStdString(home.native())) + "-old-project";
    dir.writeFile(fs::path("claude-0") / folder.toStdString() / "out.txt", "x");
    AgedReader aged;
    const TempFilesSource source(SourceID::tempFiles, false, aged.reader());
    // A slash kept at the end would itself become a hyphen, so the mapped home would end in
    // "-ann-" and no longer fit in front of "-old-project". The title would then show the full
    // folder name.
    for (const fs::path& given : {home, fs::path(home.native() + "/"), fs::path(home.native() + "//")}) {
        const ScanContext context = contextFor(given, std::make_shared<FakeProcessInspector>(),
                                               std::make_shared<FakeShell>(),
                                               RegenerableRoots{home, std::nullopt, claudeRoot});
        // Path comparison tells "/a/" from "/a", so this does check that the slashes were cut off.
        EXPECT_EQ(context.home, home) << given;
        const auto result = source.scan(context);
        const ScanItem* item = findItem(result.items, "tempFiles.claude." + folder);
        ASSERT_TRUE(item) << given;
        EXPECT_EQ(item->title, "Claude Code temporary files (old-project)") << given;
    }
}
