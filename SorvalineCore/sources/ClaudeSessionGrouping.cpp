#include "sources/ClaudeSessionGrouping.h"

#include "model/FileURL.h"
#include "files/FileStatus.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ClaudeProjectFolderName.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/SourceHelpers.h"
#include "system/ChildNames.h"
#include "system/FileTimes.h"
#include "system/MeasureFaults.h"
#include "system/NameOrder.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <QRegularExpression>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvaline::ClaudeSessionGrouping {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 msecsPerDay = 86400LL * 1000;
// Claude Code cuts long project folder names; a longer name is matched on this many characters.
constexpr qsizetype cutNameLength = 200;

const QString memoryName = u"memory"_s;

QString agentName()
{
    return u"Claude Code"_s;
}

QString nameOf(const std::filesystem::path& url)
{
    return QString::fromStdString(url.filename().native());
}

// The name without its last extension; a name without one stays whole.
QString stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

struct Transcript {
    std::filesystem::path url;
    QString month;
};

} // namespace

QString monthKey(const QDateTime& date, const QTimeZone& timeZone)
{
    const QDate day = date.toTimeZone(timeZone).date();
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 0;
    return QString::asprintf("%04d-%02d", year, month);
}

bool isSessionFile(const std::filesystem::path& url)
{
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        u"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"_s));
    const QString name = nameOf(url);
    if (!name.endsWith(u".jsonl"_s))
        return false;
    const QString stem = stemOf(name);
    return stem != memoryName && uuid.match(stem).hasMatch();
}

QString displayName(const QString& projectFolderName)
{
    QStringList pieces = projectFolderName.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() >= 3 && pieces.first() == u"Users"_s)
        pieces.remove(0, 2);
    return pieces.isEmpty() ? projectFolderName : pieces.join(u'-');
}

std::optional<QString> projectLock(const QString& projectFolderName, AppActivity& activity)
{
    const auto& folders = activity.workingDirectories();
    if (folders.isUnknown())
        return Copy::appRunningUnknownLock(agentName());
    for (const std::filesystem::path& folder : *folders.value()) {
        const QString name = claudeProjectFolderName(QString::fromStdString(folder.native()));
        if (name == projectFolderName)
            return Copy::appRunningLock(agentName());
        if (name.size() > cutNameLength && projectFolderName.startsWith(name.left(cutNameLength) + u'-'))
            return Copy::appRunningLock(agentName());
    }
    return std::nullopt;
}

namespace {

// Statuses by path, found from a path's text as it is spelled.
struct PathTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using StatusesRead = std::unordered_map<std::string, FileStatus, PathTextHash, std::equal_to<>>;

// What a project folder holds, read from the disk alone, so that folders can be read side by side.
struct ProjectListing {
    bool hadError = false;
    std::vector<std::filesystem::path> attachments; // in listing order
    std::vector<std::pair<std::filesystem::path, timespec>> transcripts; // with their modification times
    // The statuses of both, so that measuring them does not read them again.
    StatusesRead statuses;
};

// Whether an entry read without following links is a folder; the measuring seam may fail the read.
bool isFolder(const std::filesystem::path& url, const std::expected<FileStatus, SystemCallError>& status)
{
    if (!status)
        return false;
    struct stat st = status->stat;
    if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->statEntry)
        if (faults->statEntry(url, st) != 0)
            return false;
    return S_ISDIR(st.st_mode);
}

ProjectListing readProject(const std::filesystem::path& projectFolder)
{
    ProjectListing listing;
    const ChildNames children = childNames(projectFolder);
    if (children.unreadable) {
        listing.hadError = true;
        return listing;
    }
    for (const std::string& name : children.names) {
        if (name.starts_with('.'))
            continue;
        const std::filesystem::path url = projectFolder / name;
        const QString text = QString::fromStdString(name);
        // One status read tells a folder from a transcript and gives the transcript's date.
        const auto status = statusAt(AT_FDCWD, url.c_str(), FollowLinks::no);
        if (text != memoryName && isFolder(url, status)) {
            listing.statuses.emplace(url.native(), *status);
            listing.attachments.push_back(url);
            continue;
        }
        if (!isSessionFile(url))
            continue;
        if (!status) {
            // Gone since the listing: nothing to count. Anything else hides a transcript from us.
            if (!status.error().isMissing())
                listing.hadError = true;
            continue;
        }
        if (!S_ISREG(status->stat.st_mode))
            continue;
        listing.statuses.emplace(url.native(), *status);
        listing.transcripts.emplace_back(url, status->stat.st_mtim);
    }
    return listing;
}

// Each attachment folder goes to one transcript only, or one folder would land in two archives. Names
// that differ only in letter case are different files here, so the folder of a transcript's exact
// name is its own; a folder matching but for case goes to the first transcript by path that has none
// yet, the later such folder in listing order before an earlier one.
std::map<std::filesystem::path, std::filesystem::path> attachmentOwners(const ProjectListing& listing)
{
    std::map<QString, std::filesystem::path> exact;
    std::map<QString, std::vector<std::filesystem::path>> caseless;
    for (const std::filesystem::path& folder : listing.attachments) {
        exact.emplace(nameOf(folder), folder);
        caseless[nameOf(folder).toLower()].push_back(folder);
    }
    std::vector<std::filesystem::path> transcripts;
    for (const auto& [url, modified] : listing.transcripts)
        transcripts.push_back(url);
    std::sort(transcripts.begin(), transcripts.end());

    std::map<std::filesystem::path, std::filesystem::path> owners; // transcript to folder
    std::set<std::filesystem::path> taken;
    for (const std::filesystem::path& transcript : transcripts)
        if (const auto it = exact.find(stemOf(nameOf(transcript))); it != exact.end()) {
            owners.emplace(transcript, it->second);
            taken.insert(it->second);
        }
    for (const std::filesystem::path& transcript : transcripts) {
        const auto candidates = caseless.find(stemOf(nameOf(transcript)).toLower());
        if (owners.contains(transcript) || candidates == caseless.end())
            continue;
        for (auto folder = candidates->second.rbegin(); folder != candidates->second.rend(); ++folder)
            if (taken.insert(*folder).second) {
                owners.emplace(transcript, *folder);
                break;
            }
    }
    return owners;
}

Outcome groupsOf(const std::filesystem::path& projectFolder, const ProjectListing& listing, const QTimeZone& timeZone)
{
    Outcome outcome;
    outcome.hadError = listing.hadError;
    std::map<QString, std::vector<std::filesystem::path>> byMonth;
    for (const auto& [url, modified] : listing.transcripts)
        byMonth[monthKey(dateFromFileTime(modified), timeZone)].push_back(url);

    const auto owners = attachmentOwners(listing);
    // Kept byte for byte: two folders whose names differ only in bytes that are not UTF-8 stay two groups.
    const QString projectName = pathIDText(projectFolder.filename());
    for (auto& [month, transcripts] : byMonth) {
        std::sort(transcripts.begin(), transcripts.end());
        SessionGroup group{projectName, month, transcripts, std::int64_t(transcripts.size())};
        for (const std::filesystem::path& transcript : transcripts)
            if (const auto it = owners.find(transcript); it != owners.end())
                group.urls.push_back(it->second);
        outcome.groups.push_back(std::move(group));
    }
    return outcome;
}

} // namespace

Outcome groups(const std::filesystem::path& projectFolder, const QTimeZone& timeZone)
{
    return groupsOf(projectFolder, readProject(projectFolder), timeZone);
}

ScanResult items(const std::filesystem::path& projectsFolder, const QTimeZone& timeZone, AppActivity& activity,
                 const QDateTime& now, const Measuring& measuring)
{
    const ChildNames listing = childNames(projectsFolder);
    bool hadError = listing.unreadable;
    std::vector<std::string> names;
    for (const std::string& name : listing.names)
        if (!name.starts_with('.'))
            names.push_back(name);
    sortNames(names);

    // The project folders are read and grouped by month side by side, then put together in the folders'
    // name order.
    std::vector<std::optional<Outcome>> outcomes(names.size());
    std::vector<StatusesRead> statuses(names.size());
    measureEach(names.size(), measuring, [&](std::size_t i) {
        if (measuring.stop.stop_requested())
            return;
        const std::filesystem::path folder = projectsFolder / names[i];
        if (entryKind(folder) == EntryKind::directory) {
            ProjectListing listing = readProject(folder);
            outcomes[i] = groupsOf(folder, listing, QTimeZone(timeZone));
            statuses[i] = std::move(listing.statuses);
        }
    });
    StatusesRead read;
    std::vector<SessionGroup> all;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        auto& outcome = outcomes[i];
        read.merge(statuses[i]);
        if (!outcome)
            continue;
        hadError = hadError || outcome->hadError;
        std::move(outcome->groups.begin(), outcome->groups.end(), std::back_inserter(all));
    }

    std::map<QString, QString> newestMonth;
    for (const SessionGroup& group : all) {
        QString& newest = newestMonth[group.projectName];
        newest = std::max(newest, group.month);
    }

    std::vector<DirectoryStats> measured(all.size());
    const KnownStatuses known = [&](std::string_view path) -> const FileStatus* {
        const auto found = read.find(path);
        return found == read.end() ? nullptr : &found->second;
    };
    measureEach(all.size(), measuring, [&](std::size_t i) { measured[i] = measureItem(all[i].urls, measuring, known); });

    // The texts every item shares, looked up once: a home can hold thousands of groups.
    const QString openFilesLock = Copy::appRunningLock(agentName());
    const QString ifRemoved = Copy::pastSessionsMoveArchive();
    const QString howToRegain = Copy::restoreArchiveBringSessions();
    ScanResult result;
    result.partial = measuring.stop.stop_requested();
    result.items.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SessionGroup& group = all[i];
        if (measuring.stop.stop_requested()) {
            result.partial = true;
            break;
        }
        const DirectoryStats& stats = measured[i];
        std::optional<QString> lock = activity.openFilesLockReason(group.urls, openFilesLock);
        if (!lock && newestMonth[group.projectName] == group.month)
            lock = projectLock(group.projectName, activity);
        if (!lock && stats.newestModification && stats.newestModification->msecsTo(now) < msecsPerDay)
            lock = Copy::usedLast24Hours();
        if (!lock && stats.partial)
            lock = Copy::filesCouldNotRead();

        const QString project = displayName(group.projectName);
        result.items.push_back(
            ScanItemBuilder(SourceID::claudeCode, u"claudeCode.projects."_s + group.projectName + u'.' + group.month,
                            project + u" \u00B7 "_s + group.month)
                .urls(std::move(group.urls)) // the group is done with
                .measured(stats)
                .safety(SafetyLevel::yellow)
                .action(ActionKind::archive())
                .explanation(Explanation{Copy::claudeSessionGroupWhat(group.sessionCount, project, group.month),
                                         ifRemoved, howToRegain})
                .lockedBecause(std::move(lock))
                .build());
        result.partial = result.partial || stats.partial;
    }
    if (hadError) {
        result.partial = true;
        result.errors = {someFoldersCouldNotBeRead};
    }
    return result;
}

} // namespace sorvaline::ClaudeSessionGrouping
