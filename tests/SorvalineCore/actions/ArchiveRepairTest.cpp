// An archive killed half-way, then the store opened again: the repair settles the entry from what is on
// disk, and no file of the item is lost.
#include "actions/ArchiveStore.h"

#include "ArchiveFixture.h"

#include "KilledChild.h"

#include "system/SizeMeasurer.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// The warnings of one logging category, caught while it lives; every other message goes on as before.
class WarningCapture {
public:
    explicit WarningCapture(QByteArray category) : category_(std::move(category))
    {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            WarningCapture* capture = current();
            if (capture && type == QtWarningMsg && context.category && capture->category_ == context.category)
                capture->lines.append(text);
            else if (capture && capture->previous_)
                capture->previous_(type, context, text);
        });
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList lines;

private:
    static WarningCapture*& current()
    {
        static WarningCapture* instance = nullptr;
        return instance;
    }
    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
};

struct ThreeLocations : ArchiveFixture {
    std::vector<fs::path> locations{tmp.writeFile("home/a/1", "1").parent_path(),
                                    tmp.writeFile("home/b/2", "2").parent_path(),
                                    tmp.writeFile("home/c/3", "3").parent_path()};
};

TEST(ArchiveRepair, KilledWhileZippingWithdrawsTheEntryAtNextOpen)
{
    ThreeLocations f;
    test::runUntilKilled([&] {
        int creations = 0;
        f.shell->hook = [&](const QString&, const QStringList& arguments, const ShellRunning&) -> std::optional<ShellOutcome> {
            if (isZipCreation(arguments) && ++creations == 2)
                ::kill(::getpid(), SIGKILL);
            return std::nullopt;
        };
        auto store = f.open();
        (void)store->archive(f.item(f.locations));
    });
    const auto interrupted = f.onDisk();
    ASSERT_EQ(interrupted.size(), 1u);
    ASSERT_EQ(interrupted[0].state, ArchiveEntryState::pending);
    ASSERT_TRUE(somethingAt(interrupted[0].archiveURL / "0-a.zip"));

    auto store = f.open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_FALSE(somethingAt(interrupted[0].archiveURL));
    for (const auto& location : f.locations)
        EXPECT_TRUE(somethingAt(location));
}

// Killed around the moment the new entry is first recorded: the next open leaves no entry and no folder
// in the archive store, and every location where it was.
TEST(ArchiveRepair, KilledAroundTheFirstRecordLeavesNoFolderBehind)
{
    const struct {
        const char* name;
        bool afterTheWrite;
    } cases[] = {{"before the record is written", false}, {"once the record is written", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLocations f;
        test::runUntilKilled([&] {
            ArchiveStore::Seams seams;
            seams.fileSystem = ArchiveFileSystem::live();
            auto write = seams.fileSystem->writeManifest;
            seams.fileSystem->writeManifest = [write, &c](const std::vector<ArchiveEntry>& entries, const fs::path& to) {
                if (!c.afterTheWrite)
                    ::kill(::getpid(), SIGKILL);
                auto written = write(entries, to);
                ::kill(::getpid(), SIGKILL);
                return written;
            };
            auto store = f.open(seams);
            (void)store->archive(f.item(f.locations));
        });

        auto store = f.open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->entries().empty());
        ASSERT_TRUE(somethingAt(f.root));
        EXPECT_TRUE(fs::is_empty(f.root)) << fs::directory_iterator(f.root)->path();
        for (const auto& location : f.locations)
            EXPECT_TRUE(somethingAt(location));
    }
}

// Killed once the entry is out of the manifest and before its folder is removed, by a restore or by a
// withdrawal: the next open removes the folder no entry owns, zips and all.
TEST(ArchiveRepair, KilledBeforeAnEntrysFolderIsRemovedLeavesNoFolderAtNextOpen)
{
    const struct {
        const char* name;
        bool restore;
    } cases[] = {{"a restore", true}, {"a withdrawn archive", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLocations f;
        QUuid restored;
        if (c.restore) {
            const auto entry = f.open()->archive(f.item(f.locations));
            ASSERT_TRUE(entry);
            restored = entry->id;
        } else {
            f.failZipCreation(2);
        }
        test::runUntilKilled([&] {
            ArchiveStore::Seams seams;
            seams.fileSystem = ArchiveFileSystem::live();
            // Nothing else is removed on either way before the entry's folder.
            seams.fileSystem->remove = [](const ItemLocation&) -> std::expected<void, SystemCallError> {
                ::kill(::getpid(), SIGKILL);
                return {};
            };
            auto store = f.open(seams);
            if (c.restore)
                (void)store->restoreEntry(restored);
            else
                (void)store->archive(f.item(f.locations));
        });
        ASSERT_TRUE(f.onDisk().empty());
        ASSERT_FALSE(fs::is_empty(f.root)) << "the kill came before the folder was left behind";

        ASSERT_TRUE(f.open());
        EXPECT_TRUE(f.onDisk().empty());
        EXPECT_TRUE(fs::is_empty(f.root)) << fs::directory_iterator(f.root)->path();
        for (const auto& location : f.locations)
            EXPECT_TRUE(somethingAt(location));
    }
}

// Only folders of the entry-id form that no entry owns go; every other name in the archive root stays,
// and a link of that form is never followed.
TEST(ArchiveRepair, OpeningRemovesOnlyEntryFoldersNoEntryOwns)
{
    ThreeLocations f;
    const auto entry = f.open()->archive(f.item({f.locations[0]}));
    ASSERT_TRUE(entry);
    const auto outside = f.tmp.writeFile("outside/keep", "kept").parent_path();
    const std::string orphan = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
    f.tmp.writeFile(f.root.lexically_relative(f.tmp.path()) / orphan / "0-a.zip", "zip");
    const struct {
        std::string name;
        std::function<void(const fs::path&)> place;
    } kept[] = {
        {"notes", [](const fs::path& p) { fs::create_directory(p); }},
        {"0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9", [](const fs::path& p) { fs::create_directory(p); }},
        {"{1A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", [](const fs::path& p) { fs::create_directory(p); }},
        {"2A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", [](const fs::path& p) { std::ofstream(p) << "file"; }},
        {"3A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", [&](const fs::path& p) { fs::create_directory_symlink(outside, p); }},
    };
    std::set<std::string> expected{entry->idText().toStdString()};
    for (const auto& k : kept) {
        k.place(f.root / k.name);
        expected.insert(k.name);
    }
    const auto namesInRoot = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(f.root))
            names.insert(e.path().filename().native());
        return names;
    };

    // Another process at work on the stores: the folder is left for a later open.
    auto held = StoreOperationLock::besideFile(f.manifest)->tryAcquire();
    ASSERT_TRUE(held && *held);
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(namesInRoot().contains(orphan));
    (*held)->release();

    ASSERT_TRUE(f.open());
    EXPECT_EQ(namesInRoot(), expected);
    EXPECT_EQ(test::fileContents(outside / "keep"), "kept");
    EXPECT_EQ(f.onDisk(), std::vector<ArchiveEntry>{*entry});
}

// A manifest put back from a backup no longer owns the folders of entries archived since: the repair
// removes them, and records each removal, by the folder's name and the space it took, among the
// program's warnings, so that the zips it took can be traced.
TEST(ArchiveRepair, EachFolderNoEntryOwnsIsRecordedAsItGoes)
{
    ThreeLocations f;
    std::string noise(256 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : noise)
        c = char(random());
    f.tmp.writeFile("home/c/noise", noise);
    const auto kept = f.open()->archive(f.item({f.locations[0]}, QStringLiteral("downloads.first")));
    ASSERT_TRUE(kept);
    const auto backup = f.tmp.path() / "archive-manifest-backup.json";
    fs::copy_file(f.manifest, backup);
    std::map<QString, std::int64_t> sizes;
    for (const int at : {1, 2}) {
        const auto entry = f.open()->archive(f.item({f.locations[at]}, QStringLiteral("downloads.%1").arg(at)));
        ASSERT_TRUE(entry);
        sizes[entry->idText()] = SizeMeasurer::measure(entry->archiveURL).allocatedBytes;
        ASSERT_GT(sizes[entry->idText()], 0);
    }
    ASSERT_NE(sizes.begin()->second, sizes.rbegin()->second);
    fs::copy_file(backup, f.manifest, fs::copy_options::overwrite_existing);

    QStringList recorded;
    {
        WarningCapture capture("sorvaline.archive");
        ASSERT_TRUE(f.open());
        recorded = capture.lines;
    }
    EXPECT_EQ(recorded.size(), qsizetype(sizes.size())) << recorded.join(u'\n').toStdString();
    for (const auto& [name, size] : sizes) {
        EXPECT_FALSE(somethingAt(f.root / name.toStdString()));
        const QStringList about = recorded.filter(name);
        ASSERT_EQ(about.size(), 1) << name.toStdString() << " in " << recorded.join(u'\n').toStdString();
        EXPECT_TRUE(about[0].contains(QStringLiteral(" %1 bytes").arg(size))) << about[0].toStdString();
    }
    EXPECT_TRUE(recorded.filter(kept->idText()).isEmpty());
    EXPECT_TRUE(somethingAt(kept->archiveURL));
}

// A removal that stops part-way has taken zips all the same: the folder, what it held and why it stopped
// are recorded.
TEST(ArchiveRepair, AFolderNoEntryOwnsThatIsRemovedOnlyInPartIsRecorded)
{
    ThreeLocations f;
    ASSERT_TRUE(f.open()->archive(f.item({f.locations[0]}, QStringLiteral("downloads.first"))));
    const auto backup = f.tmp.path() / "archive-manifest-backup.json";
    fs::copy_file(f.manifest, backup);
    const auto unowned = f.open()->archive(f.item({f.locations[1], f.locations[2]}, QStringLiteral("downloads.two")));
    ASSERT_TRUE(unowned);
    const std::int64_t size = SizeMeasurer::measure(unowned->archiveURL).allocatedBytes;
    ASSERT_GT(size, 0);
    fs::copy_file(backup, f.manifest, fs::copy_options::overwrite_existing);

    ArchiveStore::Seams seams;
    seams.fileSystem = ArchiveFileSystem::live();
    // One zip goes, then the removal is refused.
    seams.fileSystem->remove = [](const ItemLocation& location) -> std::expected<void, SystemCallError> {
        for (const auto& entry : fs::directory_iterator(location.path))
            if (entry.path().extension() == ".zip")
                return fs::remove(entry.path()), std::unexpected(SystemCallError{"unlinkat", EBUSY});
        return {};
    };
    QStringList recorded;
    {
        WarningCapture capture("sorvaline.archive");
        ASSERT_TRUE(f.open(seams));
        recorded = capture.lines;
    }
    ASSERT_EQ(recorded.size(), 1) << recorded.join(u'\n').toStdString();
    EXPECT_TRUE(recorded[0].contains(QFile::decodeName(unowned->archiveURL.c_str()))) << recorded[0].toStdString();
    EXPECT_TRUE(recorded[0].contains(QStringLiteral(" %1 bytes").arg(size))) << recorded[0].toStdString();
    EXPECT_TRUE(recorded[0].contains(QString::fromStdString(SystemCallError{"unlinkat", EBUSY}.describe())))
        << recorded[0].toStdString();
}

// Without a manifest there is nothing to tell an owned folder from one no entry owns: its zips may be
// the only copy of what was archived, so it stays.
TEST(ArchiveRepair, WithoutAManifestNoEntryFolderIsRemoved)
{
    ThreeLocations f;
    const auto entry = f.open()->archive(f.item({f.locations[0]}));
    ASSERT_TRUE(entry);
    fs::remove(f.manifest);

    ASSERT_TRUE(f.open());
    EXPECT_TRUE(somethingAt(entry->archiveURL / entry->members[0].zipName.toStdString()));
}

TEST(ArchiveRepair, KilledWhileDeletingCommitsWithTheOriginalsLeft)
{
    ThreeLocations f;
    test::runUntilKilled([&] {
        ArchiveStore::Seams seams;
        seams.fileSystem = ArchiveFileSystem::live();
        auto remove = seams.fileSystem->remove;
        int removals = 0;
        seams.fileSystem->remove = [remove, &removals](const fs::path& p) {
            if (++removals == 2)
                ::kill(::getpid(), SIGKILL);
            return remove(p);
        };
        auto store = f.open(seams);
        (void)store->archive(f.item(f.locations));
    });
    ASSERT_EQ(f.onDisk().size(), 1u);
    ASSERT_EQ(f.onDisk()[0].state, ArchiveEntryState::deleting);

    // Another process at work on the stores: the entry is left for a later open.
    auto held = StoreOperationLock::besideFile(f.manifest)->tryAcquire();
    ASSERT_TRUE(held && *held);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.onDisk()[0].state, ArchiveEntryState::deleting);
    (*held)->release();

    auto store = f.open();
    ASSERT_TRUE(store);
    const auto entries = f.onDisk();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, ArchiveEntryState::committed);
    EXPECT_EQ(entries[0].remainingOriginals, (std::vector<fs::path>{f.locations[1], f.locations[2]}));
    EXPECT_GT(entries[0].bytesAfter, 0);
    EXPECT_FALSE(somethingAt(f.locations[0]));

    // The first location comes back once the others are moved out of the way.
    fs::rename(f.locations[1], f.home / "b-kept");
    fs::rename(f.locations[2], f.home / "c-kept");
    auto restored = store->restoreEntry(entries[0].id);
    ASSERT_TRUE(restored) << archiveErrorOf(restored.error()).description().toStdString();
    EXPECT_TRUE(somethingAt(f.locations[0] / "1"));
}

} // namespace
