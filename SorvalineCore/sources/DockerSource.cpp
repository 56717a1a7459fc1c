/*
 * Turns the Docker client's reports into items that each carry the command line to remove them,
 * and sets OrbStack's data folder beside them. The work is in scanToCheck: it measures OrbStack,
 * locates the client, asks for disk usage, asks for the image list if there are images, and hands
 * the parsed reports to dockerItems. Each of its returns goes through withOrbStack, so OrbStack's
 * part is kept whatever Docker answers. The state carried from one scan to the next is answered_,
 * which decides whether a failing engine gets a note.
 */
#include "sources/DockerSource.h"

#include "model/DockerValues.h"
#include "scan/ScanItemBuilder.h"
#include "sources/SourceHelpers.h"
#include "texts/CopyDeveloperSources.h"

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

// Images, volumes and build cache all go through here, so they share one safety level and one kind
// of action. An empty lock leaves the item unlocked.
ScanItem commandItem(QString id, QString title, std::int64_t size, QStringList command, Explanation explanation,
                     std::optional<QString> lock)
{
    return ScanItemBuilder(SourceID::docker, std::move(id), std::move(title))
        .size(size)
        .safety(SafetyLevel::yellow)
        .action(ActionKind::command(std::move(command)), true)
        .explanation(std::move(explanation))
        .lockedBecause(std::move(lock))
        .build();
}

// The first that applies: listed twice, an unknown count, or some container using it.
std::optional<QString> useLock(bool listedMoreThanOnce, const std::optional<QString>& count, const QString& unknown,
                               const QString& used)
{
    // Tested first, so a record listed twice is locked even when its count reads as zero.
    if (listedMoreThanOnce)
        return Copy::dockerListedNotOffered();
    // A count that cannot be read locks the item instead of passing for zero; only a parsed count
    // below 1 leaves it free.
    const auto parsed = parseDockerCount(count);
    if (!parsed)
        return unknown;
    if (*parsed >= 1)
        return used;
    return std::nullopt;
}

// Text order, but a run of digits compares as the number it reads: many:2 before many:10.
bool readsBefore(const QString& a, const QString& b)
{
    // For many:2 and many:10 the five leading characters match, then the runs "2" and "10" are cut
    // out; one digit against two puts many:2 first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            // Leading zeros aside, the longer run is the larger number.
            QStringView x = QStringView(a).mid(startA, i - startA), y = QStringView(b).mid(startB, j - startB);
            // Stops at one character, so "000" becomes "0" and not an empty run.
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            // With equal lengths, text order of the digits is also their numeric order.
            if (const int order = x.compare(y); order != 0)
                return order < 0;
            // The numbers are equal, and both indices already stand past their runs.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with less left goes first: "app" before
    // "app2".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // equal as read ("1" and "01"): text order keeps the sort total
}

// The tags an image goes by, the report's name first and the others in order, whatever order the
// client lists them in; none when the list does not know the image.
QStringList tagsOf(const DockerImageRecord& image, const DockerImageTags& tags)
{
    // An id the list does not know yields an empty list, which dockerItems treats like a single
    // tag: the image is removed by its id.
    QStringList listed = tags.byID.value(image.id);
    std::ranges::sort(listed, readsBefore);
    const QString name = dockerImageDisplayName(image);
    // Removing before prepending moves the name to the front without repeating it. A name absent
    // from the list is not added, since every entry returned may end up in the removal command.
    if (listed.removeAll(name) > 0)
        listed.prepend(name);
    return listed;
}

} // namespace

const QStringList& DockerSource::diskUsageArguments()
{
    // The template, not the format name "json": clients before 23 print that name back literally.
    static const QStringList arguments{u"system"_s, u"df"_s, u"-v"_s, u"--format"_s, u"{{json .}}"_s};
    return arguments;
}

const QStringList& DockerSource::imageListArguments()
{
    static const QStringList arguments{u"image"_s, u"ls"_s, u"--no-trunc"_s, u"--format"_s, u"{{json .}}"_s};
    return arguments;
}

std::vector<ScanItem> DockerSource::buildCacheItems(const std::vector<DockerBuildCacheRecord>& records,
                                                    const std::filesystem::path& dockerPath)
{
    // Nothing reclaimable means no item at all. Records that could not be read are not reported
    // from here; dockerItems checks for them separately.
    const std::int64_t size = reclaimableBuildCacheBytes(records);
    if (size < 1)
        return {};
    const QString docker = QString::fromStdString(dockerPath.string());
    return {commandItem(u"docker.buildCache"_s, Copy::dockerBuildCache(), size,
                        {docker, u"builder"_s, u"prune"_s, u"--all"_s, u"--force"_s},
                        Explanation{Copy::layersDockerSavedEarlier(), Copy::dockerBuilderPruneForce(),
                                    Copy::dockerRebuildsLayersNext()},
                        std::nullopt)};
}

DockerSource::DockerItems DockerSource::dockerItems(const DockerDiskUsage& usage,
                                                    const std::optional<DockerImageTags>& tags,
                                                    const std::filesystem::path& dockerPath)
{
    const QString docker = QString::fromStdString(dockerPath.string());
    DockerItems out;
    // Shared by images and volumes: however many sizes fail to parse, the result gets a single
    // note.
    bool unreadable = false;

    std::vector<DockerImageRecord> images;
    // Filtering comes before the search for duplicates, so a record with an unusable id cannot
    // mark another as listed twice.
    for (const DockerImageRecord& image : usage.images)
        if (isDockerImageReference(image.id))
            images.push_back(image);
    for (const auto& [image, twice] : uniqueImages(images)) {
        // An item without a readable size is dropped, not shown as zero, and the flag makes the
        // result partial.
        const auto size = parseDockerSize(image.uniqueSize);
        if (!size) {
            unreadable = true;
            continue;
        }
        QString name = dockerImageDisplayName(image);
        QStringList command{docker, u"image"_s, u"rm"_s, image.id};
        std::optional<QString> lock =
            useLock(twice, image.containers, Copy::dockerNotReportContainers(), Copy::containersUseImageRemove());
        // Without the list there is no telling whether a tagged image has further tags, so it is
        // locked. A lock already set by useLock keeps its own reason.
        if (!tags) {
            if (isDockerName(image.repository) && !lock)
                lock = Copy::dockerNotReportTags();
        } else if (const QStringList all = tagsOf(image, *tags); all.size() >= 2) {
            // By its id Docker refuses an image with several tags; removing each tag removes it with the last.
            if (!std::ranges::all_of(all, isDockerTagReference))
                continue;
            // Reached only when every tag is fit for a command. An image tagged app:1 and app:2 is
            // titled "app:1, app:2" and removed by one command naming both, while its item id
            // still comes from the image id.
            name = all.join(u", "_s);
            command = QStringList{docker, u"image"_s, u"rm"_s} + all;
        }
        out.items.push_back(commandItem(
            u"docker.image."_s + image.id, Copy::dockerImageTitlePrefix(name), *size, std::move(command),
            Explanation{Copy::dockerImageWhat(name), Copy::dockerImageRmDeletes(), Copy::dockerPullsDockerPull()},
            std::move(lock)));
    }

    std::vector<DockerVolumeRecord> volumes;
    for (const DockerVolumeRecord& volume : usage.volumes)
        if (isDockerVolumeName(volume.name))
            volumes.push_back(volume);
    for (const auto& [volume, twice] : uniqueVolumes(volumes)) {
        const auto size = parseDockerSize(volume.size);
        if (!size) {
            unreadable = true;
            continue;
        }
        out.items.push_back(commandItem(
            u"docker.volume."_s + volume.name, Copy::dockerVolumeTitlePrefix(volume.name), *size,
            {docker, u"volume"_s, u"rm"_s, volume.name},
            Explanation{Copy::dockerVolumeWhat(volume.name), Copy::dockerVolumeRmDeletes(), Copy::dataVolumeNotCome()},
            useLock(twice, volume.links, Copy::dockerNotReportContainersUse(), Copy::containersUseVolumeRemove())));
    }

    for (ScanItem& item : buildCacheItems(usage.buildCache, dockerPath))
        out.items.push_back(std::move(item));
    // The build cache is checked apart because buildCacheItems returns items only, with no word on
    // records it could not read.
    if (unreadable || hasUnreadableBuildCacheRecord(usage.buildCache)) {
        out.partial = true;
        out.errors.push_back(Copy::dockerReportedSizeCould());
    }
    return out;
}

ScanResult DockerSource::withOrbStack(DockerItems docker, const OrbStackData::Outcome& orbStack)
{
    // Either side being partial makes the whole partial. Docker's items and notes come first,
    // OrbStack's after them.
    ScanResult result{std::move(docker.items), docker.partial || orbStack.partial, std::move(docker.errors)};
    if (orbStack.item)
        result.items.push_back(*orbStack.item);
    result.errors.insert(result.errors.end(), orbStack.errors.begin(), orbStack.errors.end());
    return result;
}

ScanResult DockerSource::scan(const ScanContext& context) const
{
    return scanToCheck(context).result;
}

ScanSource::Recheck DockerSource::scanToCheck(const ScanContext& context) const
{
    // This platform's candidate paths, the same list the action executor checks a command against.
    const ToolLocator locator{context.layout.dockerCandidates, isExecutable_};

    // Measured to the end even when the scan is cancelled, so that the item never shows a cut-off size.
    const std::vector<std::filesystem::path> folders = OrbStackData::folders(context.home);
    const OrbStackData::Outcome orbStack =
        folders.empty() ? OrbStackData::Outcome::none()
                        : OrbStackData::outcome(folders, measureItem(folders, Measuring(std::stop_token(), context.pool)));

    const auto docker = locator.locate();
    if (!docker)
        return {withOrbStack({}, orbStack), std::nullopt};
    // Two failures are told apart below: no result at all, and a client that ran but exited
    // non-zero.
    const ShellOutcome run = context.shell->run(QString::fromStdString(docker->string()), diskUsageArguments());
    if (!run || run->status != 0) {
        // Filled only when the client ran, so that its status and output reach the caller.
        std::optional<ShellResult> unanswered;
        if (run)
            unanswered = *run;
        if (answered_.load())
            return {withOrbStack(DockerItems{{}, true, {Copy::dockerStoppedAnswering()}}, orbStack), std::move(unanswered)};
        return {withOrbStack({}, orbStack), std::move(unanswered)};
    }
    // Set before parsing: an engine whose report cannot be parsed has still answered, and a later
    // silence is then noted.
    answered_.store(true);
    const auto usage = DockerDiskUsage::parse(run->stdout_);
    if (!usage)
        return {withOrbStack(DockerItems{{}, true, {Copy::dockerDiskUsageReport()}}, orbStack), std::nullopt};
    std::optional<DockerImageTags> tags;
    // A failed or unparsable image list leaves tags unset, which makes dockerItems lock the tagged
    // images; the scan itself goes on.
    if (!usage->images.empty()) {
        const ShellOutcome listed = context.shell->run(QString::fromStdString(docker->string()), imageListArguments());
        if (listed && listed->status == 0)
            if (auto parsed = DockerImageTags::parse(listed->stdout_))
                tags = std::move(*parsed);
    } else {
        // An empty set, not an unset one: with no images there is nothing to ask, and the second
        // command is spared.
        tags = DockerImageTags{};
    }
    return {withOrbStack(dockerItems(*usage, tags, *docker), orbStack), std::nullopt};
}

} // namespace sorvaline
