// The executor: one action per key, refusals that change nothing, commands judged by their status,
// and a deletion record for every removal, also when an archive ends with some originals gone.
#include "actions/ActionExecutor.h"
#include "actions/QuarantineStore.h"
#include "texts/CopyActions.h"

#include "ArchiveFixture.h"
#include "FakeProcessInspector.h"
#include "FakeShell.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

class FakeAdmin : public AdminRunning {
public:
    std::expected<ShellResult, AdminError> run(const QString&, const QStringList&) const override { return answer; }
    std::expected<ShellResult, AdminError> answer = ShellResult{};
};

struct ExecutorFixture : ArchiveFixture {
    std::shared_ptr<FakeShell> commands = std::make_shared<FakeShell>();
    std::shared_ptr<FakeAdmin> admin = std::make_shared<FakeAdmin>();
    DeletionLog log{support / "deletions.jsonl"};
    ActionExecutor::Revalidate revalidate;
    ArchiveStore::Seams archiveSeams;

    std::unique_ptr<ActionExecutor> make()
    {
        auto quarantine = QuarantineStore::open(support / "quarantine-manifest.json",
                                                QuarantineStore::makeQuarantineRoot(home), home,
                                                [] { return QDateTime::currentDateTimeUtc(); });
        EXPECT_TRUE(quarantine);
        return std::make_unique<ActionExecutor>(
            quarantine ? *quarantine : nullptr, open(archiveSeams), log, commands, admin,
            std::make_shared<FakeProcessInspector>(), [] { return QDateTime(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC); },
            home, [] { return ScanOptions::standard(); }, ToolLocator{}, [this](const ScanItem& item) {
                return revalidate ? revalidate(item) : std::nullopt;
            },
            RegenerableRoots{home, std::nullopt, std::nullopt});
    }

    std::vector<DeletionRecord> logged() const
    {
        auto contents = log.read();
        EXPECT_TRUE(contents);
        EXPECT_TRUE(!contents || contents->unreadableLines.empty());
        return contents ? contents->records : std::vector<DeletionRecord>{};
    }

    ScanItem simulatorErase(QString id = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.erase")) const
    {
        ScanItem item;
        item.id = std::move(id);
        item.source = SourceID::simulators;
        item.title = QStringLiteral("iPhone");
        item.size = 77;
        item.safety = SafetyLevel::yellow;
        item.irreversible = true;
        item.alternativeGroup = QStringLiteral("simulator.AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        item.action = ActionKind::command({QStringLiteral("xcrun"), QStringLiteral("simctl"), QStringLiteral("erase"),
                                           QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")});
        return item;
    }
};

ActionError actionErrorOf(const ActionExecutor::Error& error)
{
    const auto* found = std::get_if<ActionError>(&error);
    EXPECT_TRUE(found) << "not an action error";
    return found ? *found : ActionError{};
}

TEST(ActionExecutor, SecondActionOnTheSameKeyIsRefusedWhileTheFirstRuns)
{
    ExecutorFixture f;
    f.commands->setFallback(FakeShell::result({}));
    auto executor = f.make();
    const auto erase = f.simulatorErase();
    auto remove = f.simulatorErase(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.delete"));
    std::optional<std::expected<ActionOutcome, ActionExecutor::Error>> second;
    f.revalidate = [&](const ScanItem& item) -> std::optional<QString> {
        if (item.id == erase.id && !second)
            second = executor->run(remove, true);
        return std::nullopt;
    };

    auto first = executor->run(erase, true);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second && !*second);
    EXPECT_EQ(actionErrorOf(second->error()),
              ActionError::locked(QStringLiteral("An action for this item is already running. Nothing else was changed.")));
    EXPECT_EQ(f.commands->callCount(), 1u);

    // Once the first has ended the key is free again.
    auto later = executor->run(remove, true);
    EXPECT_TRUE(later);
    EXPECT_EQ(f.logged().size(), 2u);
}

TEST(ActionExecutor, IrreversibleItemWithoutConsentIsRefused)
{
    ExecutorFixture f;
    auto executor = f.make();
    auto result = executor->run(f.simulatorErase(), false);
    ASSERT_FALSE(result);
    EXPECT_EQ(actionErrorOf(result.error()), ActionError::irreversibleNotConfirmed());
    EXPECT_EQ(f.commands->callCount(), 0u);
    EXPECT_TRUE(f.logged().empty());
}

TEST(ActionExecutor, ChangedItemIsRefusedBeforeTheStoreIsCalled)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/Library/Caches/thing/x", "x").parent_path();
    auto executor = f.make();
    for (const auto& action : {ActionKind::quarantine(), ActionKind::archive()}) {
        auto item = f.item({folder, f.home / "gone"});
        item.action = action;
        auto result = executor->run(item, false);
        ASSERT_FALSE(result);
        const auto error = actionErrorOf(result.error());
        EXPECT_EQ(error.kind, ActionError::Kind::locked);
        EXPECT_TRUE(error.description().endsWith(QStringLiteral("Nothing was changed."))) << error.description().toStdString();
        EXPECT_TRUE(somethingAt(folder / "x"));
    }
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_TRUE(f.logged().empty());
}

// Between the scan and the apply, a folder above the item is swapped for a link to a look-alike: the
// action is refused, and neither the item nor the look-alike is taken.
TEST(ActionExecutor, AnItemWhoseFolderBecameALinkIsRefused)
{
    for (const auto& action : {ActionKind::quarantine(), ActionKind::archive()}) {
        for (const char* swapped : {"proj", "proj/sub"}) {
            SCOPED_TRACE(std::string(swapped) + (action == ActionKind::archive() ? " archive" : " quarantine"));
            ExecutorFixture f;
            const auto item = f.tmp.writeFile("home/proj/sub/build/out.o", "mine").parent_path();
            f.tmp.writeFile("outside/proj/sub/build/out.o", "theirs");
            fs::rename(f.home / swapped, f.tmp / "away");
            fs::create_directory_symlink(f.tmp / "outside" / swapped, f.home / swapped);
            auto scanned = f.item({item});
            scanned.action = action;
            auto result = f.make()->run(scanned, false);
            ASSERT_FALSE(result);
            EXPECT_EQ(actionErrorOf(result.error()), ActionError::locked(Copy::itemChangedSinceScan()));
            EXPECT_TRUE(somethingAt(f.tmp / "outside/proj/sub/build/out.o"));
            EXPECT_TRUE(somethingAt(f.tmp / "away" / fs::relative(item, f.home / swapped) / "out.o"));
            EXPECT_TRUE(f.onDisk().empty());
            EXPECT_TRUE(f.logged().empty());
        }
    }
}

TEST(ActionExecutor, RevalidationReasonIsTheRefusalAndFreesTheKey)
{
    ExecutorFixture f;
    f.commands->setFallback(FakeShell::result({}));
    f.revalidate = [](const ScanItem&) { return std::optional<QString>(QStringLiteral("Xcode is running.")); };
    auto executor = f.make();
    auto refused = executor->run(f.simulatorErase(), true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(actionErrorOf(refused.error()), ActionError::locked(QStringLiteral("Xcode is running.")));
    f.revalidate = nullptr;
    EXPECT_TRUE(executor->run(f.simulatorErase(), true));
}

TEST(ActionExecutor, FailedCommandIsNotLogged)
{
    ExecutorFixture f;
    f.commands->setFallback(FakeShell::result({}, QStringLiteral("e"), 3));
    auto executor = f.make();
    auto result = executor->run(f.simulatorErase(), true);
    ASSERT_FALSE(result);
    EXPECT_EQ(actionErrorOf(result.error()), ActionError::commandFailed(3, QStringLiteral("e")));
    EXPECT_EQ(f.commands->calls()[0].program, QStringLiteral("/usr/bin/xcrun"));
    EXPECT_TRUE(f.logged().empty());
}

TEST(ActionExecutor, ArchiveIsLoggedWithTheScannedSize)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/old/report.pdf", "pdf").parent_path();
    auto executor = f.make();
    auto result = executor->run(f.item({folder}), false);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->is<ActionOutcome::Archived>());
    const auto records = f.logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, QStringLiteral("archive"));
    EXPECT_EQ(records[0].bytes, 4242);
}

// When archiving ends after originals may have gone, the removal is logged and the error passed on.
TEST(ActionExecutor, ArchiveFailureAfterDeletingIsStillLogged)
{
    ExecutorFixture f;
    const auto first = f.tmp.writeFile("home/a/1", "1").parent_path();
    const auto second = f.tmp.writeFile("home/b/2", "2").parent_path();
    f.archiveSeams.fileSystem = ArchiveFileSystem::live();
    auto remove = f.archiveSeams.fileSystem->remove;
    f.archiveSeams.fileSystem->remove = [remove, second](const fs::path& p) -> std::expected<void, SystemCallError> {
        if (p == second)
            return std::unexpected(SystemCallError{"unlinkat", EBUSY});
        return remove(p);
    };
    auto executor = f.make();

    auto result = executor->run(f.item({first, second}), false);
    ASSERT_FALSE(result);
    const auto* error = std::get_if<ArchiveError>(&result.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ArchiveError(ArchiveError::Kind::originalsRemain, QStringList{pathText(second)}));
    const auto records = f.logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, QStringLiteral("archive"));
    EXPECT_EQ(records[0].bytes, 4242);
    EXPECT_FALSE(somethingAt(first));
}

TEST(ActionExecutor, ArchiveThatDeletedNothingIsNotLogged)
{
    ExecutorFixture f;
    const auto folder = f.tmp.writeFile("home/kept/1", "1").parent_path();
    f.archiveSeams.fileSystem = ArchiveFileSystem::live();
    f.archiveSeams.fileSystem->remove = [](const fs::path&) -> std::expected<void, SystemCallError> {
        return std::unexpected(SystemCallError{"unlinkat", EBUSY});
    };
    auto executor = f.make();

    auto result = executor->run(f.item({folder}), false);
    ASSERT_FALSE(result);
    const auto* error = std::get_if<ArchiveError>(&result.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ArchiveError::Kind::nothingDeleted);
    EXPECT_TRUE(f.logged().empty());
    EXPECT_TRUE(somethingAt(folder / "1"));
}

} // namespace
