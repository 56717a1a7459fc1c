// Docker's own clients, Debian's and the newest on the machine, against a real engine: the Docker source
// lists exactly what the engine holds, with its sizes, and each removal the executor runs is gone from
// the engine afterwards, while what containers use stays.
#include "DockerEngine.h"
#include "FakeProcessInspector.h"

#include "actions/ActionExecutor.h"
#include "actions/ItemRevalidator.h"
#include "model/DockerValues.h"
#include "scan/ScanContext.h"
#include "sources/DockerSource.h"
#include "system/PlatformLayout.h"
#include "system/ProcessShellRunner.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

using namespace sorvaline;
using namespace sorvaline::test;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace sorvaline {
// A failure names the refusal in words.
void PrintTo(const ActionError& error, std::ostream* out)
{
    *out << "kind " << int(error.kind) << ": " << error.description().toStdString();
}
} // namespace sorvaline

namespace {

class NoAdmin : public AdminRunning {
public:
    std::expected<ShellResult, AdminError> run(const QString&, const QStringList&) const override
    {
        return std::unexpected(AdminError::failed(QStringLiteral("no administrator here")));
    }
};

// Clients print sizes with three or four significant figures.
void expectPrintedSize(std::int64_t shown, std::int64_t exact, const std::string& what)
{
    EXPECT_LE(std::llabs(shown - exact), exact / 200 + 1) << what << ": shown " << shown << ", exact " << exact;
}

std::set<QString> setOf(const QStringList& list) { return {list.begin(), list.end()}; }

constexpr std::int64_t volumeBytes = 1234567;
constexpr std::int64_t blobBytes = 300000;

class EngineDocker : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        client = QString::fromLatin1(GetParam());
        if (!QFileInfo(client).isExecutable())
            GTEST_SKIP() << "no docker client at " << GetParam();
        engine = std::make_unique<DockerEngine>();
        ASSERT_TRUE(engine->failure().empty()) << engine->failure();
        if (!engine->running())
            GTEST_SKIP() << engine->skipReason();
        home = engine->folder() / "home";
        fs::create_directories(home);
        ASSERT_NO_FATAL_FAILURE(fill());
    }

    void TearDown() override
    {
        if (engine && engine->running()) {
            EXPECT_EQ(engine->stop(), "");
        }
        engine.reset();
    }

    // An image imported from a root file system of busybox alone, a container made from it that uses a
    // named volume, a second volume with data, and an image built from a local context, which leaves
    // build cache. Nothing comes from a registry; nothing runs.
    void fill()
    {
        const QString debian = QString::fromLatin1(DockerEngine::debianClient);
        const fs::path root = engine->folder() / "rootfs";
        fs::create_directories(root / "bin");
        ASSERT_TRUE(fs::exists("/bin/busybox")) << "busybox-static is missing; scripts/setup.sh installs it";
        fs::copy_file("/bin/busybox", root / "bin/busybox");
        fs::create_symlink("busybox", root / "bin/sh");
        const QString tarball = QString::fromStdString((engine->folder() / "rootfs.tar").string());
        run(QStringLiteral("tar"), {QStringLiteral("-C"), QString::fromStdString(root.string()), QStringLiteral("-cf"), tarball,
                                    QStringLiteral(".")});
        run(debian, {QStringLiteral("import"), tarball, QStringLiteral("sorvaline-base:1")});
        run(debian, {QStringLiteral("create"), QStringLiteral("--name"), QStringLiteral("sorvaline-user"), QStringLiteral("-v"),
                     QStringLiteral("sorvaline-used:/data"), QStringLiteral("sorvaline-base:1"), QStringLiteral("/bin/sh")});
        run(debian, {QStringLiteral("volume"), QStringLiteral("create"), QStringLiteral("sorvaline-data")});
        const QString mountpoint =
            run(debian, {QStringLiteral("volume"), QStringLiteral("inspect"), QStringLiteral("--format"),
                         QStringLiteral("{{.Mountpoint}}"), QStringLiteral("sorvaline-data")}).trimmed();
        std::ofstream(fs::path(mountpoint.toStdString()) / "data.bin") << std::string(volumeBytes, 'v');

        const fs::path context = engine->folder() / "context";
        fs::create_directories(context);
        std::ofstream(context / "Dockerfile") << "FROM scratch\nCOPY blob /blob\n";
        std::ofstream(context / "blob") << std::string(blobBytes, 'b');
        // Only BuildKit keeps build cache; Debian's client asks for it by this variable.
        const auto built = ProcessShellRunner::withoutTimeout().runWithEnvironment(
            debian, {QStringLiteral("build"), QStringLiteral("-t"), QStringLiteral("sorvaline-built:1"),
                     QString::fromStdString(context.string())},
            EnvironmentChange{{}, {}, {{"DOCKER_BUILDKIT", "1"}}});
        ASSERT_TRUE(built && built->status == 0) << (built ? built->stderr_.toStdString() : "build did not start");
        // A version and latest, as images are often tagged; the report names each by one tag only.
        run(debian, {QStringLiteral("tag"), QStringLiteral("sorvaline-built:1"), QStringLiteral("sorvaline-built:latest")});
        run(debian, {QStringLiteral("tag"), QStringLiteral("sorvaline-base:1"), QStringLiteral("sorvaline-base:2")});
        usedImage = imageID(QStringLiteral("sorvaline-base:1"));
        freeImage = imageID(QStringLiteral("sorvaline-built:1"));
    }

    QString run(const QString& program, const QStringList& arguments)
    {
        const auto answer = engine->client(program, arguments);
        EXPECT_TRUE(answer && answer->status == 0)
            << arguments.join(u' ').toStdString() << ": " << (answer ? answer->stderr_ : answer.error().detail).toStdString();
        return answer ? answer->stdout_ : QString();
    }

    QString imageID(const QString& name)
    {
        return run(client, {QStringLiteral("image"), QStringLiteral("inspect"), QStringLiteral("--format"),
                            QStringLiteral("{{.Id}}"), name}).trimmed();
    }

    std::int64_t imageBytes(const QString& id)
    {
        return run(client, {QStringLiteral("image"), QStringLiteral("inspect"), QStringLiteral("--format"),
                            QStringLiteral("{{.Size}}"), id}).trimmed().toLongLong();
    }

    // What the client's own summary counts as reclaimable build cache.
    std::optional<std::int64_t> reclaimableBuildCache()
    {
        for (const QString& line : engine->lines(client, {QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"),
                                                          QStringLiteral("{{.Type}}={{.Reclaimable}}")}))
            if (line.startsWith(QLatin1String("Build Cache=")))
                return parseDockerSize(line.section(u'=', 1));
        return std::nullopt;
    }

    // The engine's own lists, asked by other commands than the one the source runs.
    std::set<QString> images()
    {
        return setOf(engine->lines(client, {QStringLiteral("image"), QStringLiteral("ls"), QStringLiteral("-a"),
                                            QStringLiteral("--no-trunc"), QStringLiteral("--format"), QStringLiteral("{{.ID}}")}));
    }
    std::set<QString> volumes()
    {
        return setOf(engine->lines(client, {QStringLiteral("volume"), QStringLiteral("ls"), QStringLiteral("--format"),
                                            QStringLiteral("{{.Name}}")}));
    }

    ScanContext context() const
    {
        PlatformLayout layout = PlatformLayout::forLinux(home);
        layout.dockerCandidates = {client.toStdString()};
        return ScanContext::make(home, std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard()),
                                 std::make_shared<FakeProcessInspector>(), QDateTime::currentDateTimeUtc(), true,
                                 ScanOptions::standard(), RegenerableRoots{home, std::nullopt, std::nullopt}, layout);
    }

    ScanResult scan() const { return DockerSource(SourceID::docker, true, isExecutableFile).scan(context()); }

    // The executor as the application builds it: the check before each action runs a source of its own.
    std::unique_ptr<ActionExecutor> executor(ActionExecutor::Revalidate revalidate = {}) const
    {
        return std::make_unique<ActionExecutor>(
            nullptr, nullptr, DeletionLog{home / "deletions.jsonl"},
            std::make_shared<ProcessShellRunner>(ProcessShellRunner::withoutTimeout()), std::make_shared<NoAdmin>(),
            std::make_shared<FakeProcessInspector>(), [] { return QDateTime::currentDateTimeUtc(); }, home,
            [] { return ScanOptions::standard(); }, ToolLocator{}, std::move(revalidate),
            RegenerableRoots{home, std::nullopt, std::nullopt});
    }

    std::vector<DeletionRecord> logged() const
    {
        const auto contents = DeletionLog{home / "deletions.jsonl"}.read();
        return contents ? contents->records : std::vector<DeletionRecord>{};
    }

    // A further image of the busybox root, tagged as given; its id.
    QString importImage(const QStringList& tags)
    {
        const QString tarball = QString::fromStdString((engine->folder() / "rootfs.tar").string());
        run(client, {QStringLiteral("import"), QStringLiteral("--change"), QStringLiteral("LABEL name=") + tags.value(0),
                     tarball, tags.value(0)});
        for (const QString& tag : tags.mid(1))
            run(client, {QStringLiteral("tag"), tags.value(0), tag});
        return imageID(tags.value(0));
    }

    // The tags the engine holds for an image, as it lists them.
    std::set<QString> tagsOf(const QString& id)
    {
        std::set<QString> tags;
        for (const QString& line : engine->lines(client, {QStringLiteral("image"), QStringLiteral("ls"), QStringLiteral("--no-trunc"),
                                                          QStringLiteral("--format"), QStringLiteral("{{.ID}} {{.Repository}}:{{.Tag}}")}))
            if (line.section(u' ', 0, 0) == id)
                tags.insert(line.section(u' ', 1));
        return tags;
    }

    static QStringList commandTags(const ScanItem& item)
    {
        const auto* command = item.action.get<ActionKind::Command>();
        return command ? command->arguments.mid(3) : QStringList{};
    }

    static std::map<QString, ScanItem> byID(const ScanResult& result)
    {
        std::map<QString, ScanItem> items;
        for (const ScanItem& item : result.items)
            items[item.id] = item;
        return items;
    }

    QString client;
    std::unique_ptr<DockerEngine> engine;
    fs::path home;
    QString usedImage;
    QString freeImage;
};

TEST_P(EngineDocker, TheSourceListsWhatTheEngineHolds)
{
    const ScanResult result = scan();
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front().toStdString();

    std::set<QString> expected{QStringLiteral("docker.buildCache")};
    for (const QString& id : images())
        expected.insert(QStringLiteral("docker.image.") + id);
    for (const QString& name : volumes())
        expected.insert(QStringLiteral("docker.volume.") + name);
    EXPECT_EQ(expected.size(), 5u);
    const auto items = byID(result);
    std::set<QString> listed;
    for (const auto& [id, item] : items)
        listed.insert(id);
    EXPECT_EQ(listed, expected);

    for (const auto& [id, item] : items) {
        const auto* command = item.action.get<ActionKind::Command>();
        ASSERT_TRUE(command) << id.toStdString();
        EXPECT_EQ(command->arguments.value(0), client) << "every removal runs the client that listed it";
        EXPECT_TRUE(item.irreversible);
    }
    const ScanItem& used = items.at(QStringLiteral("docker.image.") + usedImage);
    EXPECT_EQ(used.lockReason, Copy::containersUseImageRemove());
    expectPrintedSize(used.size, imageBytes(usedImage), "imported image");
    const ScanItem& free = items.at(QStringLiteral("docker.image.") + freeImage);
    EXPECT_EQ(free.lockReason, std::nullopt);
    EXPECT_EQ(free.title, QStringLiteral("Docker image sorvaline-built:1, sorvaline-built:latest"));
    EXPECT_EQ(free.action, ActionKind::command({client, QStringLiteral("image"), QStringLiteral("rm"), QStringLiteral("sorvaline-built:1"),
                                                QStringLiteral("sorvaline-built:latest")}));
    expectPrintedSize(free.size, imageBytes(freeImage), "built image");
    EXPECT_EQ(items.at(QStringLiteral("docker.volume.sorvaline-used")).lockReason, Copy::containersUseVolumeRemove());
    const ScanItem& data = items.at(QStringLiteral("docker.volume.sorvaline-data"));
    EXPECT_EQ(data.lockReason, std::nullopt);
    expectPrintedSize(data.size, volumeBytes, "volume");
    // As the client counts it: the records the built image shares hold its layer, and pruning frees none.
    const auto reclaimable = reclaimableBuildCache();
    ASSERT_TRUE(reclaimable);
    EXPECT_GE(*reclaimable, blobBytes);
    expectPrintedSize(items.at(QStringLiteral("docker.buildCache")).size, *reclaimable, "build cache");
}

TEST_P(EngineDocker, EachRemovalIsGoneFromTheEngineAndWhatContainersUseStays)
{
    const auto executor = this->executor();
    const auto items = byID(scan());
    ASSERT_EQ(items.size(), 5u);
    for (const auto& [id, item] : items) {
        const auto outcome = executor->run(item, true);
        if (item.lockReason) {
            EXPECT_FALSE(outcome) << id.toStdString() << " is in use and was removed";
            continue;
        }
        const auto* refused = outcome ? nullptr : std::get_if<ActionError>(&outcome.error());
        ASSERT_TRUE(outcome) << id.toStdString() << ": " << (refused ? refused->description().toStdString() : "");
        // An image is judged by what Docker printed: it went, with its size.
        if (id.startsWith(QLatin1String("docker.image.")))
            EXPECT_EQ(*outcome, ActionOutcome{ActionOutcome::Deleted{item.size}}) << id.toStdString();
        else
            EXPECT_TRUE(outcome->get<ActionOutcome::CommandRan>()) << id.toStdString();
    }
    // A container that came after the scan, with the check before the command left out: the removal by
    // every tag goes without force, so the engine keeps the image it uses, and the refusal says that the
    // first tag went.
    ScanItem used = items.at(QStringLiteral("docker.image.") + usedImage);
    const QStringList usedCommand = used.action.get<ActionKind::Command>()->arguments;
    EXPECT_EQ(usedCommand.mid(1), (QStringList{QStringLiteral("image"), QStringLiteral("rm"), QStringLiteral("sorvaline-base:1"),
                                               QStringLiteral("sorvaline-base:2")}));
    used.lockReason.reset();
    used.safety = SafetyLevel::yellow;
    const auto kept = executor->run(used, true);
    ASSERT_FALSE(kept) << "the engine removed an image a container uses";
    EXPECT_EQ(std::get<ActionError>(kept.error()),
              ActionError::keptByDocker(QStringLiteral("Docker removed the tag sorvaline-base:1. Docker kept sorvaline-base:2: a container uses it."),
                                        true));

    EXPECT_EQ(images(), std::set<QString>{usedImage});
    EXPECT_EQ(volumes(), std::set<QString>{QStringLiteral("sorvaline-used")});
    const ScanResult after = scan();
    std::set<QString> listed;
    for (const ScanItem& item : after.items)
        listed.insert(item.id);
    EXPECT_EQ(listed, (std::set<QString>{QStringLiteral("docker.image.") + usedImage, QStringLiteral("docker.volume.sorvaline-used")}));
    EXPECT_FALSE(after.partial);
}

// What changed between the scan and the command, within the window in which an earlier apply's check
// would have been reused: the image's tags and the containers that use it are read again right before
// the command, and a change refuses the item before anything is touched.
TEST_P(EngineDocker, EachImageCommandActsOnWhatTheEngineHoldsNow)
{
    const QString run = importImage({QStringLiteral("run:1"), QStringLiteral("run:latest")});
    const QString hand = importImage({QStringLiteral("hand:1"), QStringLiteral("hand:2"), QStringLiteral("hand:3")});
    const QString stop = importImage({QStringLiteral("stop:1"), QStringLiteral("stop:2")});
    ItemRevalidator revalidator({std::make_shared<DockerSource>(SourceID::docker, true, isExecutableFile)},
                                [this] { return context(); }, [] { return QDateTime::currentDateTimeUtc(); });
    const auto executor = this->executor([&](const ScanItem& item) { return revalidator.revalidate(item); });
    const auto items = byID(scan());
    // An earlier apply a moment ago, whose check scanned the engine.
    ASSERT_TRUE(executor->run(items.at(QStringLiteral("docker.volume.sorvaline-data")), true));

    const ScanItem runItem = items.at(QStringLiteral("docker.image.") + run);
    const ScanItem handItem = items.at(QStringLiteral("docker.image.") + hand);
    const ScanItem stopItem = items.at(QStringLiteral("docker.image.") + stop);
    this->run(client, {QStringLiteral("create"), QStringLiteral("--name"), QStringLiteral("runner"), QStringLiteral("run:latest"),
                       QStringLiteral("/bin/sh")});
    this->run(client, {QStringLiteral("image"), QStringLiteral("rm"), commandTags(handItem).last()});
    this->run(client, {QStringLiteral("tag"), QStringLiteral("stop:1"), QStringLiteral("stop:prod")});

    const struct {
        const ScanItem& item;
        QString reason;
        std::set<QString> tags;
    } cases[] = {
        {runItem, Copy::containersUseImageRemove(), {QStringLiteral("run:1"), QStringLiteral("run:latest")}},
        {handItem, Copy::itemChangedSinceScan(), {QStringLiteral("hand:1"), QStringLiteral("hand:2"), QStringLiteral("hand:3")}},
        {stopItem, Copy::itemChangedSinceScan(), {QStringLiteral("stop:1"), QStringLiteral("stop:2"), QStringLiteral("stop:prod")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.title.toStdString());
        const auto outcome = executor->run(c.item, true);
        ASSERT_FALSE(outcome) << "the command ran";
        EXPECT_EQ(std::get<ActionError>(outcome.error()), ActionError::locked(c.reason));
    }
    EXPECT_EQ(tagsOf(run), cases[0].tags);
    std::set<QString> handLeft = cases[1].tags;
    handLeft.erase(commandTags(handItem).last());
    EXPECT_EQ(tagsOf(hand), handLeft);
    EXPECT_EQ(tagsOf(stop), cases[2].tags);
    EXPECT_EQ(logged().size(), 1u) << "only the volume went";
}

// The same changes where they come after the check, just before the command: the outcome is what
// Docker did, read from its output. A lost tag is named; an image that went is logged with what it
// freed whatever the exit status; an image still there is never called deleted.
TEST_P(EngineDocker, TheOutcomeIsWhatDockerDid)
{
    const QString run = importImage({QStringLiteral("run:1"), QStringLiteral("run:latest")});
    const QString hand = importImage({QStringLiteral("hand:1"), QStringLiteral("hand:2"), QStringLiteral("hand:3")});
    const QString stop = importImage({QStringLiteral("stop:1"), QStringLiteral("stop:2")});
    const auto items = byID(scan());
    const ScanItem runItem = items.at(QStringLiteral("docker.image.") + run);
    const ScanItem handItem = items.at(QStringLiteral("docker.image.") + hand);
    const ScanItem stopItem = items.at(QStringLiteral("docker.image.") + stop);
    this->run(client, {QStringLiteral("create"), QStringLiteral("--name"), QStringLiteral("runner"), QStringLiteral("run:latest"),
                       QStringLiteral("/bin/sh")});
    const QString handGone = commandTags(handItem).last();
    this->run(client, {QStringLiteral("image"), QStringLiteral("rm"), handGone});
    this->run(client, {QStringLiteral("tag"), QStringLiteral("stop:1"), QStringLiteral("stop:prod")});
    const auto executor = this->executor();

    const QStringList runTags = commandTags(runItem);
    const auto ran = executor->run(runItem, true);
    ASSERT_FALSE(ran);
    EXPECT_EQ(std::get<ActionError>(ran.error()),
              ActionError::keptByDocker(u"Docker removed the tag %1. Docker kept %2: a container uses it."_s.arg(runTags[0], runTags[1]), true));
    EXPECT_EQ(tagsOf(run), std::set<QString>{runTags[1]});

    const auto handed = executor->run(handItem, true);
    ASSERT_TRUE(handed) << std::get<ActionError>(handed.error()).description().toStdString();
    EXPECT_EQ(*handed, ActionOutcome{ActionOutcome::Deleted{handItem.size}});
    EXPECT_FALSE(images().contains(hand));

    const QStringList stopTags = commandTags(stopItem);
    const auto stopped = executor->run(stopItem, true);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(std::get<ActionError>(stopped.error()),
              ActionError::keptByDocker(u"Docker removed the tags %1. The image stays: Docker still holds it under another tag."_s.arg(stopTags.join(u", "_s)),
                                        true));
    EXPECT_EQ(tagsOf(stop), std::set<QString>{QStringLiteral("stop:prod")});

    const auto records = logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].itemID, handItem.id);
    EXPECT_EQ(records[0].bytes, handItem.size);
}

// An engine stopped after the scan: nothing runs, the item is refused for the stopped engine, in the
// words the removal itself meets, and the next scan says that Docker stopped answering instead of
// dropping its items without a word.
TEST_P(EngineDocker, AStoppedEngineRefusesAndSaysSo)
{
    const auto source = std::make_shared<DockerSource>(SourceID::docker, true, isExecutableFile);
    ItemRevalidator revalidator({source}, [this] { return context(); }, [] { return QDateTime::currentDateTimeUtc(); });
    const auto executor = this->executor([&](const ScanItem& item) { return revalidator.revalidate(item); });
    const auto items = byID(source->scan(context()));
    const ScanItem free = items.at(QStringLiteral("docker.image.") + freeImage);
    ASSERT_EQ(engine->stop(), "");

    const auto outcome = executor->run(free, true);
    ASSERT_FALSE(outcome);
    const ActionError checked = std::get<ActionError>(outcome.error());
    EXPECT_EQ(checked.kind, ActionError::Kind::locked);
    // Without the check, the command fails on its own, in Docker's words.
    const auto unchecked = this->executor()->run(free, true);
    ASSERT_FALSE(unchecked);
    const ActionError kept = std::get<ActionError>(unchecked.error());
    EXPECT_EQ(kept.kind, ActionError::Kind::keptByDocker);
    EXPECT_TRUE(kept.reason.startsWith(QLatin1String("Docker did not remove it: "))) << kept.reason.toStdString();
    EXPECT_TRUE(kept.reason.contains(QLatin1String("daemon running"))) << kept.reason.toStdString();
    // The removal says it once for each command it ran; the check ran one.
    EXPECT_TRUE(checked.reason.startsWith(QLatin1String("Docker did not remove it: "))) << checked.reason.toStdString();
    EXPECT_TRUE(kept.reason.startsWith(checked.reason)) << checked.reason.toStdString();
    EXPECT_TRUE(logged().empty());

    const ScanResult after = source->scan(context());
    EXPECT_TRUE(after.items.empty());
    EXPECT_TRUE(after.partial);
    EXPECT_EQ(after.errors, std::vector<QString>{Copy::dockerStoppedAnswering()});
}

INSTANTIATE_TEST_SUITE_P(Clients, EngineDocker, ::testing::Values("/usr/bin/docker", "/usr/local/bin/docker"),
                         [](const auto& info) { return info.index == 0 ? "Debian" : "Local"; });

} // namespace
