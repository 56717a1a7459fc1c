/*
 * Runs the Docker scan against canned command output and checks the items, lock reasons, notes and
 * removal commands that come back. The usual path is a DockerHome whose report() scripts the
 * replies to two docker calls, followed by scan(), which runs a newly built source over the
 * temporary home. The test about an engine that falls silent instead keeps one source across
 * several scans, because what it checks depends on what an earlier scan saw. The last two tests
 * cover OrbStack's data folder, first through the same scan and then with hand-made directory
 * statistics.
 */
#include "EverydayFixtures.h"

#include "sources/DockerSource.h"
#include "texts/PlatformLabels.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Reads a recorded reply as UTF-8. It uses EXPECT because gtest's ASSERT macros need a function
// returning void, so a file that does not open marks the test as failed and the caller goes on
// with empty text.
QString recorded(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/sources/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

QString recordedReport() { return recorded("docker-system-df-v.json"); }

// The docker path is initialised from the temporary home, so home has to stay declared before it.
// The shell is shared with each context that scan() builds, so replies can be set after
// construction and the calls counted afterwards.
struct DockerHome {
    TempDir home;
    fs::path docker = home / ".docker/bin/docker";
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();

    // Only the home folder's Docker is executable.
    DockerSource source(bool installed = true) const
    {
        // Copied so that the lambda holds its own path rather than a pointer to this DockerHome.
        const fs::path path = docker;
        return DockerSource(SourceID::docker, true, [path, installed](const fs::path& candidate) {
            return installed && candidate == path;
        });
    }
    // The image list, unless told otherwise, knows no tags.
    void report(const QString& text, int status = 0, const QString& imageList = {}, int listStatus = 0)
    {
        // Both replies are keyed by the argument lists DockerSource itself publishes, so the
        // fixture follows a change to those arguments.
        shell->on(QString::fromStdString(docker.string()), DockerSource::diskUsageArguments(),
                  FakeShell::result(text, {}, status));
        // The two exit statuses are separate, so a test can let the usage report succeed while the
        // image list fails.
        shell->on(QString::fromStdString(docker.string()), DockerSource::imageListArguments(),
                  FakeShell::result(imageList, {}, listStatus));
    }
    // Builds a new source on each call, so nothing learned in one scan reaches the next. A test
    // about remembered state must call source() once and reuse the result.
    ScanResult scan(bool installed = true) const
    {
        return source(installed).scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    }
};

// The container count goes into the JSON as given, so callers supply the quotes of a string value
// themselves, as in "\"0\"", while id and size are quoted here.
QString image(const QString& id, const QString& containers, const QString& size)
{
    return QStringLiteral(R"({"ID":"%1","Repository":"r","Tag":"t","Containers":%2,"UniqueSize":"%3"})")
        .arg(id, containers, size);
}

// The build cache argument is a complete JSON array, unlike the images, which are joined into one
// here. The volume list stays present but empty, because a report without its lists counts as
// unreadable.
QString reportOf(const QStringList& images, const QString& buildCache = QStringLiteral("[]"))
{
    return QStringLiteral(R"({"Images":[%1],"Volumes":[],"BuildCache":%2})").arg(images.join(','), buildCache);
}

// 64 characters is the full length of a SHA-256 digest in hex; the 12-character ids elsewhere have
// the length of Docker's short form.
const QString hexID = QString(64, 'a');

} // namespace

TEST(DockerSource, NoDockerNoOrbStackAndAStoppedEngineAreQuiet)
{
    DockerHome setup;
    EXPECT_EQ(setup.scan(false), ScanResult::empty());
    // With no docker executable the source must not start a process at all, which the empty result
    // alone would not show.
    EXPECT_EQ(setup.shell->callCount(), 0u);
    // A failing status from an engine that has not answered before gives no item and no note.
    setup.report("", 1);
    EXPECT_EQ(setup.scan(), ScanResult::empty());
}

TEST(DockerSource, RecordedReportGivesImagesVolumesAndBuildCache)
{
    DockerHome setup;
    setup.report(recordedReport());
    const ScanResult result = setup.scan();
    const QString docker = QString::fromStdString(setup.docker.string());
    // Fixes the order as well as the content: images, then volumes, then one item for the whole
    // build cache. The checks below index by these positions.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"docker.image.sha256:3f57d9401f8d42f986df300f0c69192fc41da28ccc8d797829467780db3dd741",
                                    "docker.image.sha256:9e3a8f1b2c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7",
                                    "docker.image.sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                                    "docker.volume.pgdata", "docker.volume.0f3c9d2b7a6e", "docker.buildCache"}));
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());

    // The image list is empty here, so the title takes its tag from the usage report while the
    // command names the image by its ID.
    const ScanItem& alpine = result.items[0];
    EXPECT_EQ(alpine.title, "Docker image alpine:3.19");
    EXPECT_EQ(alpine.size, 7800000);
    EXPECT_EQ(alpine.safety, SafetyLevel::yellow);
    EXPECT_TRUE(alpine.irreversible);
    // No paths are attached: removal goes through the docker command in the action.
    EXPECT_TRUE(alpine.urls.empty());
    EXPECT_EQ(alpine.action, ActionKind::command({docker, "image", "rm",
                                                  "sha256:3f57d9401f8d42f986df300f0c69192fc41da28ccc8d797829467780db3dd741"}));
    EXPECT_EQ(result.items[1].lockReason, "Containers use this image. Remove those containers first to make it available.");
    // Without a usable tag the title falls back to the first 12 hex digits of the ID, after the
    // "sha256:" prefix: 0123456789abcdef... becomes 0123456789ab.
    EXPECT_EQ(result.items[2].title, "Docker image 0123456789ab");
    // An unknown container count locks the image just as a count above zero does, only with a
    // different reason.
    EXPECT_EQ(result.items[2].lockReason, "Docker did not report which containers use this image, so it is not offered.");
    EXPECT_EQ(result.items[3].lockReason, "Containers use this volume. Remove those containers first to make it available.");
    EXPECT_EQ(result.items[3].action, ActionKind::command({docker, "volume", "rm", "pgdata"}));
    EXPECT_EQ(result.items[4].safety, SafetyLevel::yellow);
    const ScanItem& cache = result.items[5];
    EXPECT_EQ(cache.size, 1500000000); // the 500MB record shared with an image frees nothing
    EXPECT_EQ(cache.title, "Docker build cache");
    EXPECT_EQ(cache.action, ActionKind::command({docker, "builder", "prune", "--all", "--force"}));
}

// Recorded from a real engine with Debian's client and Docker's 28 client (their reports are the same,
// their image lists differ in order): an image tagged three times, one tagged twice whose every layer the
// first shares, and build cache of which some records are shared with the images.
TEST(DockerSource, RecordedTaggedImagesAndSharedBuildCache)
{
    const QString app = u"sha256:cbea0c8925326f202f64c736f9860eac94351423314d0d58a4841d1ff2b263df"_s;
    const QString base = u"sha256:dc8c9a7d01078166849621dc5bd653c6b5be931ba65d5dd676c6d6e2987494d8"_s;
    // Both clients' lists must lead to identical items, so the result cannot depend on the order
    // in which a client prints the tags.
    for (const char* list : {"docker-image-ls-tagged-20.jsonl", "docker-image-ls-tagged-28.jsonl"}) {
        SCOPED_TRACE(list);
        DockerHome setup;
        setup.report(recorded("docker-system-df-v-tagged.json"), 0, recorded(list));
        const ScanResult result = setup.scan();
        const QString docker = QString::fromStdString(setup.docker.string());
        EXPECT_FALSE(result.partial);
        // ASSERT rather than EXPECT, since the lines below index three items and would read past
        // the end of a shorter list.
        ASSERT_EQ(idsOf(result.items), (std::vector<QString>{u"docker.image."_s + app, u"docker.image."_s + base,
                                                            u"docker.buildCache"_s}));
        const ScanItem& tagged = result.items[0];
        EXPECT_EQ(tagged.title, u"Docker image sorv-app:1, sorv-app:latest, sorv-same:1"_s);
        // The command names each tag because Docker refuses a plain removal by ID when several
        // repositories refer to the image. Removing tags one after another deletes the image along
        // with the last of them.
        EXPECT_EQ(tagged.action, ActionKind::command({docker, "image", "rm", "sorv-app:1", "sorv-app:latest", "sorv-same:1"}));
        EXPECT_EQ(tagged.lockReason, std::nullopt);
        EXPECT_EQ(tagged.size, 300000);
        EXPECT_EQ(result.items[1].title, u"Docker image sorv-base:1, sorv-base:2"_s);
        EXPECT_EQ(result.items[1].action, ActionKind::command({docker, "image", "rm", "sorv-base:1", "sorv-base:2"}));
        // An image that would free nothing by itself is still listed, with size 0.
        EXPECT_EQ(result.items[1].size, 0);
        // Docker's own figure: 300kB of unshared records, not the 600kB of all unused ones.
        EXPECT_EQ(result.items[2].size, 300016);
    }
}

// Varies only the image list while the usage report stays the same, to show which images depend on
// it. A failed or unreadable list locks the tagged image alone. The untagged one is already known
// to have no tags, and the used one keeps its container reason, which takes precedence.
TEST(DockerSource, ImageTagsUnknownOrUnusable)
{
    const QString tagged = image(hexID, "\"0\"", "1GB");
    const QString untagged =
        QStringLiteral(R"({"ID":"%1","Repository":"<none>","Tag":"<none>","Containers":"0","UniqueSize":"2GB"})").arg(QString(12, 'c'));
    const QString used = image(QString(12, 'd'), "\"1\"", "3GB");
    // Writes one JSON object per line. Each tag is split at its last colon, so "r:t" gives
    // repository "r" and tag "t".
    const auto listing = [](const QString& id, const QStringList& tags) {
        QString out;
        for (const QString& tag : tags)
            out += QStringLiteral(R"({"ID":"%1","Repository":"%2","Tag":"%3"})").arg(id, tag.section(u':', 0, -2), tag.section(u':', -1)) + u'\n';
        return out;
    };
    struct Case {
        const char* name;
        QString list;
        int status;
        // An empty optional means the item is offered. A vector shorter than three means that an
        // image was left out altogether.
        std::vector<std::optional<QString>> locks; // of the tagged, the untagged and the used image, in order
        std::vector<QString> titles;
    };
    const QString notReported = u"Docker did not report the tags of this image, so it is not offered."_s;
    const QString inUse = u"Containers use this image. Remove those containers first to make it available."_s;
    // In the third case "R:-x" has an uppercase repository and a tag starting with a dash, neither
    // of which Docker accepts in a reference. The tagged image is dropped even though its other
    // tag, "r:t", is usable, since not all its tags could be named in a command. In the last case
    // the list adds "r:u" to the used image's title, but the image stays locked.
    const Case cases[] = {
        {"list fails", {}, 1, {notReported, std::nullopt, inUse}, {u"Docker image r:t"_s, u"Docker image cccccccccccc"_s, u"Docker image r:t"_s}},
        {"list unreadable", u"r:t\n"_s, 0, {notReported, std::nullopt, inUse}, {u"Docker image r:t"_s, u"Docker image cccccccccccc"_s, u"Docker image r:t"_s}},
        {"a tag no command takes", listing(hexID, {u"r:t"_s, u"R:-x"_s}), 0, {std::nullopt, inUse},
         {u"Docker image cccccccccccc"_s, u"Docker image r:t"_s}},
        {"used, two tags", listing(QString(12, 'd'), {u"r:t"_s, u"r:u"_s}), 0, {std::nullopt, std::nullopt, inUse},
         {u"Docker image r:t"_s, u"Docker image cccccccccccc"_s, u"Docker image r:t, r:u"_s}},
    };
    // Each case gets its own DockerHome, so replies do not carry over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockerHome setup;
        setup.report(reportOf({tagged, untagged, used}), 0, c.list, c.status);
        const ScanResult result = setup.scan();
        std::vector<std::optional<QString>> locks;
        std::vector<QString> titles;
        for (const ScanItem& item : result.items) {
            locks.push_back(item.lockReason);
            titles.push_back(item.title);
        }
        EXPECT_EQ(locks, c.locks);
        EXPECT_EQ(titles, c.titles);
        // Trouble with the tag list shows up on the items it concerns and does not make the whole
        // scan partial.
        EXPECT_FALSE(result.partial);
    }
}

// Tags come in the order they read, numbers as numbers, wherever the registry is, an IPv6 one too.
TEST(DockerSource, ImageTagsInReadingOrder)
{
    const auto record = [](const QString& id, const QString& repository, const QString& tag) {
        return QStringLiteral(R"({"ID":"%1","Repository":"%2","Tag":"%3","Containers":"0","UniqueSize":"1GB"})").arg(id, repository, tag);
    };
    // Splitting at the last colon keeps an address with a port whole: "[::1]:5000/team/app:2"
    // gives repository "[::1]:5000/team/app" and tag "2".
    const auto listing = [](const QString& id, const QStringList& tags) {
        QString out;
        for (const QString& tag : tags)
            out += QStringLiteral(R"({"ID":"%1","Repository":"%2","Tag":"%3"})").arg(id, tag.section(u':', 0, -2), tag.section(u':', -1)) + u'\n';
        return out;
    };
    // The tags are fed in descending, and v1.10 before v1.9, so the expected order cannot come
    // from merely keeping the input order.
    QStringList many;
    for (int i = 30; i >= 1; --i)
        many.append(u"many:%1"_s.arg(i));
    many.append(u"many:v1.10"_s);
    many.append(u"many:v1.9"_s);
    const QString manyID = QString(12, 'a');
    const QString sixID = QString(12, 'b');
    const QStringList six{u"[::1]:5000/team/app:2"_s, u"[::1]:5000/team/app:1"_s};
    DockerHome setup;
    // The usage report holds a single tag for each image, 7 for the first and 1 for the second;
    // the others come from the image list alone.
    setup.report(reportOf({record(manyID, u"many"_s, u"7"_s), record(sixID, u"[::1]:5000/team/app"_s, u"1"_s)}), 0,
                 listing(manyID, many) + listing(sixID, six));
    const ScanResult result = setup.scan();
    ASSERT_EQ(result.items.size(), 2u);
    // The tag named in the usage report leads, and the rest follow sorted: 7, then 1 to 6, 8 to
    // 30, v1.9, v1.10. A plain text sort would put 10 before 2 and v1.10 before v1.9.
    QStringList expected{u"many:7"_s};
    for (int i = 1; i <= 30; ++i)
        if (i != 7)
            expected.append(u"many:%1"_s.arg(i));
    expected += QStringList{u"many:v1.9"_s, u"many:v1.10"_s};
    const QString docker = QString::fromStdString(setup.docker.string());
    EXPECT_EQ(result.items[0].title, u"Docker image "_s + expected.join(u", "_s));
    // The command takes the tags in the same order as the title, so what is shown matches what is
    // run.
    EXPECT_EQ(result.items[0].action, ActionKind::command(QStringList{docker, u"image"_s, u"rm"_s} + expected));
    EXPECT_EQ(result.items[1].title, u"Docker image [::1]:5000/team/app:1, [::1]:5000/team/app:2"_s);
    EXPECT_EQ(result.items[1].action,
              ActionKind::command({docker, u"image"_s, u"rm"_s, u"[::1]:5000/team/app:1"_s, u"[::1]:5000/team/app:2"_s}));
}

// An engine that answered and no longer does says so; one that never answered stays quiet.
TEST(DockerSource, AnEngineThatStopsAnsweringIsNoted)
{
    DockerHome setup;
    // The first and third scans below receive the same failing reply and must still differ, so
    // they have to share this one source, which remembers that the engine answered in between.
    const DockerSource source = setup.source();
    bool answering = false;
    // Captures by reference, so flipping the flag changes the replies of the shell already in use.
    // Once answering, any call other than the usage report gets empty text, which stands for an
    // image list without tags.
    setup.shell->setHandler([&](const ShellCall& call) -> std::optional<ShellOutcome> {
        if (!answering)
            return FakeShell::result({}, u"Cannot connect to the Docker daemon. Is the docker daemon running?"_s, 1);
        return FakeShell::result(call.arguments == DockerSource::diskUsageArguments() ? recordedReport() : QString());
    });
    const auto scan = [&] { return source.scan(contextFor(setup.home.path(), std::make_shared<FakeProcessInspector>(), setup.shell)); };
    EXPECT_EQ(scan(), ScanResult::empty());
    answering = true;
    EXPECT_EQ(scan().items.size(), 6u);
    answering = false;
    const ScanResult stopped = scan();
    EXPECT_TRUE(stopped.items.empty());
    EXPECT_TRUE(stopped.partial);
    EXPECT_EQ(stopped.errors, std::vector<QString>{u"Docker stopped answering, so its items are not listed."_s});
    EXPECT_TRUE(source.looksAgainForEachAction());
}

TEST(DockerSource, DuplicatesUnreadableSizesAndBuildCacheRecords)
{
    DockerHome setup;
    // The repeated ID yields one locked item with the first record's size, 1GB read as 1000000000
    // bytes. The "N/A" image is left out, and the scan turns partial with a note. Cache record x
    // does not say whether it is in use and y is in use, so no build cache item is expected.
    setup.report(reportOf({image(hexID, "\"0\"", "1GB"), image(hexID, "\"0\"", "2GB"),
                           image(QString(12, 'b'), "\"0\"", "N/A")},
                          R"([{"ID":"x","Size":"1GB"},{"ID":"y","InUse":true,"Size":"5GB"}])"));
    const ScanResult result = setup.scan();
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].lockReason, "Docker listed this more than once, so it is not offered.");
    EXPECT_EQ(result.items[0].size, 1000000000);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.errors,
              std::vector<QString>{"Docker reported a size that could not be read, so some items are not listed."});

    DockerHome inUse;
    inUse.report(reportOf({}, R"([{"ID":"y","InUse":true,"Size":"5GB"}])"));
    EXPECT_EQ(inUse.scan(), ScanResult::empty()); // cache in use only: no item, no note
}

TEST(DockerSource, UnreadableReportIsNotedOnce)
{
    // Among them what clients that do not print the report as JSON print: a client before 23 asked for the
    // format name "json" prints the name, podman's docker prints its table.
    for (const char* text : {"", "not json", "{}", "json\n",
                             "Images space usage:\n\nREPOSITORY  TAG  IMAGE ID  CREATED  SIZE  SHARED SIZE  UNIQUE SIZE  CONTAINERS\n"}) {
        DockerHome setup;
        // The status defaults to 0, so the engine counts as having answered and even empty text
        // earns a note. The same empty text with status 1 is quiet. "{}" parses as JSON but has
        // none of the expected lists.
        setup.report(text);
        const ScanResult result = setup.scan();
        EXPECT_TRUE(result.items.empty()) << text;
        EXPECT_TRUE(result.partial);
        EXPECT_EQ(result.errors, std::vector<QString>{"Docker's disk usage report could not be read."});
    }
}

TEST(DockerSource, OrbStackDataIsShownBesideDocker)
{
    DockerHome setup;
    // The file has content so that the measured size is above zero, which the size check below
    // relies on.
    setup.home.writeFile("Library/Group Containers/HUAQ24HBR6.dev.OrbStack/data/disk.img", std::string(5000, 'o'));
    setup.home.makeDir("Library/Group Containers/other.app/data");
    const fs::path elsewhere = setup.home.makeDir("elsewhere/data");
    setup.home.writeFile("elsewhere/data/x", "x");
    // .orbstack/data can be reached here only through a link, and the folder search must not
    // return it.
    fs::create_directory_symlink(setup.home / "elsewhere", setup.home / ".orbstack");
    EXPECT_EQ(OrbStackData::folders(setup.home.path()),
              std::vector<fs::path>{setup.home / "Library/Group Containers/HUAQ24HBR6.dev.OrbStack/data"});

    // Docker is not installed in this scan, which shows that the OrbStack item does not depend on
    // finding docker.
    const ScanResult result = setup.scan(false);
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& orb = result.items[0];
    EXPECT_EQ(orb.id, "docker.orbstack");
    EXPECT_EQ(orb.title, "OrbStack data");
    // The data can be shown but has no removal command, unlike the Docker items.
    EXPECT_EQ(orb.action, ActionKind::showOnly());
    EXPECT_GT(orb.size, 0);
    EXPECT_EQ(orb.safety, SafetyLevel::yellow);

    // Notes: Docker's first, then OrbStack's.
    setup.report("garbage");
    FaultPlan plan;
    setup.home.makeDir("Library/Group Containers/HUAQ24HBR6.dev.OrbStack/data/vm");
    // Refusals have to be planned before install(), which copies them. The scope then has to stay
    // alive while the scan measures the folder.
    plan.refuse(setup.home / "Library/Group Containers/HUAQ24HBR6.dev.OrbStack/data/vm", EIO);
    const auto scope = plan.install();
    const ScanResult partial = setup.scan();
    ASSERT_EQ(partial.items.size(), 1u);
    EXPECT_EQ(partial.items[0].lockReason, PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")));
    EXPECT_EQ(partial.errors, (std::vector<QString>{"Docker's disk usage report could not be read.",
                                                    "Some folders could not be read."}));
}

TEST(DockerSource, OrbStackOutcomes)
{
    const std::vector<fs::path> folders{"/h/.orbstack/data"};
    // Nothing measured and neither flag set gives no item, no note and no partial mark, even
    // though a folder was passed in.
    EXPECT_EQ(OrbStackData::outcome(folders, DirectoryStats{0, std::nullopt, false, false}), OrbStackData::Outcome::none());
    // With both flags set, the 10 bytes that were measured still produce an item. Its lock reason
    // tells the user what is incomplete, so the outcome is partial without an error text.
    const OrbStackData::Outcome denied = OrbStackData::outcome(folders, DirectoryStats{10, std::nullopt, true, true});
    EXPECT_EQ(denied.item->lockReason,
              PlatformLabels::keyHere(QStringLiteral("Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it.")));
    EXPECT_TRUE(denied.partial);
    EXPECT_TRUE(denied.errors.empty());
}
