/*
 * Checks where quarantined items are put: a root folder for each volume, then a folder for the
 * day, one for the entry's UUID, and in it names made of an index and the original name. The tests
 * cover both directions, from a location to its root and names, and from a stored path back to its
 * entry folder. Most work on real folders in a TempDir. The one that needs other volumes mounts
 * them in a child process and hands its verdict back as text.
 */
#include "actions/QuarantineLayout.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/mount.h>

#include <filesystem>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// The same UUID in two forms. The folder name is upper case without braces, and that spelling
// matters, because a lower-case folder is refused further down.
const QUuid entryID = QUuid::fromString(QStringLiteral("6E0C7F39-6A1B-4D52-9E33-2F7E0B7A1C55"));
const std::string entryFolder = "6E0C7F39-6A1B-4D52-9E33-2F7E0B7A1C55";

QuarantineError rootUnavailable(const fs::path& p)
{
    return QuarantineError{QuarantineError::Kind::rootUnavailable, QString::fromStdString(p.native())};
}

} // namespace

TEST(QuarantineLayout, TheHomeVolumeRootLiesInTheHomeFolderAsGiven)
{
    test::TempDir tmp;
    const auto home = tmp.makeDir("home");
    fs::create_directory_symlink(home, tmp / "home-link");
    const auto rootOf = QuarantineLayout::makeQuarantineRoot(tmp / "home-link");
    // A location far from the home folder, on the same volume.
    const auto root = rootOf(tmp.makeDir("elsewhere/deep") / "item");
    ASSERT_TRUE(root);
    // The root keeps the link in its path instead of the resolved home folder. The item itself was
    // never created, so its existing parent is enough to find the volume.
    EXPECT_EQ(*root, tmp / "home-link" / ".Sorvaline-Quarantine");
    // One dot, nine letters, a hyphen and ten letters make 21.
    EXPECT_EQ(QuarantineLayout::rootFolderName().size(), 21);

    // Here the parent is missing too, so there is no folder from which to tell the volume.
    const auto missing = rootOf(tmp / "missing" / "item");
    ASSERT_FALSE(missing);
    // The error is a variant, and std::get throws if it holds the other alternative, so this also
    // checks which kind of failure was reported.
    EXPECT_EQ(std::get<QuarantineError>(missing.error()), rootUnavailable(tmp / "missing" / "item"));
}

TEST(QuarantineLayout, OtherVolumesHaveTheirRootAtTheirMountPoint)
{
    test::TempDir tmp;
    const auto home = tmp.makeDir("home");
    const auto disk = tmp.makeDir("media/disk");
    const auto bound = tmp.makeDir("bound");
    const auto readOnly = tmp.makeDir("media/ro");
    // Failures are returned as strings, because an EXPECT that fails in a forked child is recorded
    // only in the child's copy of the test state.
    const auto verdict = test::runInChild(
        [&]() -> std::string {
            if (::mount("none", disk.c_str(), "tmpfs", 0, nullptr) != 0
                || ::mount(tmp.makeDir("home/projects").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0
                || ::mount("none", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
                return "mount failed";
            fs::create_directories(disk / "a/b");
            const auto rootOf = QuarantineLayout::makeQuarantineRoot(home);
            const auto onDisk = rootOf(disk / "a/b/item");
            if (!onDisk || *onDisk != disk / ".Sorvaline-Quarantine")
                return "the tmpfs item did not get the tmpfs root";
            // Directly in the mount point: the base folder is the mount point itself.
            const auto top = rootOf(disk / "a");
            if (!top || *top != disk / ".Sorvaline-Quarantine")
                return "an item at the top of the tmpfs did not get its root";
            // The bind mount shows a folder of the home file system, so both have the same device
            // number. Comparing device numbers alone would wrongly choose the home root.
            const auto onBind = rootOf(bound / "item");
            if (!onBind || *onBind != bound / ".Sorvaline-Quarantine")
                return "a bind mount did not get a root of its own";
            const auto onReadOnly = rootOf(readOnly / "item");
            // The error names the root that would have been used, not the item that was asked
            // about.
            if (onReadOnly || std::get<QuarantineError>(onReadOnly.error()) != rootUnavailable(readOnly / ".Sorvaline-Quarantine"))
                return "a read-only volume was accepted";
            return {};
        },
        true);
    // This must come before the check below, since for a skipped run the failure text holds the
    // reason for skipping.
    if (verdict.skipped)
        GTEST_SKIP() << verdict.failure;
    EXPECT_EQ(verdict.failure, "");
}

TEST(QuarantineLayout, ARootMustBeARealWritableFolderOrHaveAWritableParent)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it hands a folder to another user";
    test::TempDir tmp;
    const auto real = tmp.makeDir("real/.Sorvaline-Quarantine");
    EXPECT_TRUE(QuarantineLayout::validateQuarantineRoot(real));

    const auto target = tmp.makeDir("target");
    fs::create_directory_symlink(target, tmp / "linked-root");
    // The target is a real folder, so it is the link in the root's own place that causes the
    // refusal.
    EXPECT_EQ(QuarantineLayout::validateQuarantineRoot(tmp / "linked-root"),
              std::unexpected(rootUnavailable(tmp / "linked-root")));
    const auto file = tmp.writeFile("file-root");
    EXPECT_EQ(QuarantineLayout::validateQuarantineRoot(file), std::unexpected(rootUnavailable(file)));
    const auto foreign = tmp.makeDir("shared/.Sorvaline-Quarantine");
    // Root can still write to a folder owned by someone else, so the refusal that follows rests on
    // the owner and not on a failed write check.
    ASSERT_EQ(::chown(foreign.c_str(), ::geteuid() + 1, ::getegid()), 0);
    EXPECT_EQ(QuarantineLayout::validateQuarantineRoot(foreign), std::unexpected(rootUnavailable(foreign)));

    // A missing root may sit below a linked folder: it is created through the link.
    fs::create_directory_symlink(target, tmp / "linked-parent");
    EXPECT_TRUE(QuarantineLayout::validateQuarantineRoot(tmp / "linked-parent" / ".Sorvaline-Quarantine"));
    EXPECT_FALSE(QuarantineLayout::validateQuarantineRoot(tmp / "missing-parent" / ".Sorvaline-Quarantine"));
    // Validation only looks; a root that passed is still not there afterwards.
    EXPECT_FALSE(fs::exists(tmp / "linked-parent" / ".Sorvaline-Quarantine"));
}

TEST(QuarantineLayout, DayFoldersFollowTheLocalCalendarDay)
{
    const QTimeZone pacific("America/Los_Angeles");
    ASSERT_TRUE(pacific.isValid());
    // 23:30 in California is already the next day in UTC.
    const auto lateEvening = QDateTime(QDate(2025, 3, 6), QTime(23, 30), pacific);
    EXPECT_EQ(QuarantineLayout::dayFolderName(lateEvening, pacific), QStringLiteral("2025-03-06"));
    // California is eight hours behind UTC on this date, so 23:30 on the 6th is 07:30 on the 7th.
    // The zone passed in decides the day, not the one stored in the date.
    EXPECT_EQ(QuarantineLayout::dayFolderName(lateEvening, QTimeZone::utc()), QStringLiteral("2025-03-07"));
    // The year is padded to four digits, which keeps the name at the fixed width that
    // isDayFolderName expects.
    EXPECT_EQ(QuarantineLayout::dayFolderName(QDateTime(QDate(987, 1, 2), QTime(12, 0), Qt::UTC), QTimeZone::utc()),
              QStringLiteral("0987-01-02"));

    // Only the shape is checked, not the calendar, so month 99 passes.
    for (const char* good : {"2025-03-07", "0000-99-99"})
        EXPECT_TRUE(QuarantineLayout::isDayFolderName(QString::fromUtf8(good))) << good;
    // Several of these are ten characters long, so length alone does not decide. The wide digits
    // are digits in Unicode, but only ASCII ones are accepted.
    for (const char* bad : {"2025-3-07", "20250307xx", "2025-03-7", "2025/03/07", "2025-03-07 ", "２０２５-03-07", ""})
        EXPECT_FALSE(QuarantineLayout::isDayFolderName(QString::fromUtf8(bad))) << bad;
}

TEST(QuarantineLayout, StoredNamesFitTheNameLimitWithoutSplittingACharacter)
{
    const std::string e = "\xC3\xA9"; // two bytes
    std::string accented;
    while (accented.size() < 254)
        accented += e;
    // The limit of 255 bytes includes the prefix. "12-" takes three and leaves 252 for the name,
    // while "3-" takes two and leaves 253, so a name of 253 bytes is cut in the first case and
    // fits whole in the second. The accented name has two bytes per character, so 253 is rounded
    // down to 252.
    const struct {
        std::size_t index;
        std::string original;
        std::string expected;
    } cases[] = {
        {0, "node_modules", "0-node_modules"},
        {12, std::string(253, 'a'), "12-" + std::string(252, 'a')},
        {3, std::string(253, 'a'), "3-" + std::string(253, 'a')},
        {0, std::string(255, 'b'), "0-" + std::string(253, 'b')},
        {7, accented, "7-" + accented.substr(0, 252)}, // 253 would end inside a character
    };
    for (const auto& c : cases) {
        const auto name = QuarantineLayout::storedName(c.index, c.original);
        EXPECT_EQ(name, c.expected) << c.index;
        EXPECT_LE(name.size(), 255u);
        // Decoding replaces a broken UTF-8 sequence with another character, so a name cut inside a
        // character would not come back with the same bytes.
        EXPECT_TRUE(QString::fromUtf8(name).toUtf8() == QByteArray::fromStdString(name)) << "split character";
    }
}

TEST(QuarantineLayout, StoredEntryFolderChecksTheLayoutByIdentity)
{
    test::TempDir tmp;
    const auto root = tmp.makeDir("home/.Sorvaline-Quarantine");
    const auto entry = tmp.makeDir("home/.Sorvaline-Quarantine/2025-03-07/" + entryFolder);
    const auto stored = entry / "0-node_modules";
    fs::create_directory_symlink(root, tmp / "root-link");

    EXPECT_EQ(QuarantineLayout::storedEntryFolder(stored, entryID, root), entry);
    // The item itself need not exist, and the path may run through a link to the root.
    EXPECT_EQ(QuarantineLayout::storedEntryFolder(tmp / "root-link/2025-03-07" / entryFolder / "1-gone", entryID, root),
              entry);

    // Each of these folders exists and breaks one rule: the case of the UUID, the shape of the day
    // name (twice), the root it lies under, and the depth below the root.
    const auto lower = tmp.makeDir("home/.Sorvaline-Quarantine/2025-03-07/6e0c7f39-6a1b-4d52-9e33-2f7e0b7a1c55");
    const auto shortMonth = tmp.makeDir("home/.Sorvaline-Quarantine/2025-3-07/" + entryFolder);
    const auto noHyphens = tmp.makeDir("home/.Sorvaline-Quarantine/20250307xx/" + entryFolder);
    const auto otherRoot = tmp.makeDir("other/.Sorvaline-Quarantine/2025-03-07/" + entryFolder);
    const auto tooDeep = tmp.makeDir("home/.Sorvaline-Quarantine/x/2025-03-07/" + entryFolder);
    // The last three have no usable item name or no existing entry folder: "." and ".." are not
    // stored items, and the missing folder leaves nothing to compare with the root.
    for (const auto& refused : {lower / "0-a", shortMonth / "0-a", noHyphens / "0-a", otherRoot / "0-a", tooDeep / "0-a",
                                entry / ".", entry / "..", tmp / "home/missing/2025-03-07" / entryFolder / "0-a"})
        EXPECT_EQ(QuarantineLayout::storedEntryFolder(refused, entryID, root), std::nullopt) << refused;
    EXPECT_EQ(QuarantineLayout::storedEntryFolder(stored, entryID, tmp / "missing-root"), std::nullopt);
}
