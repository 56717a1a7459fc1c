/*
 * Surveys and measures every entry of the two temporary roots and builds items from the verdicts.
 * Each root is handled alone first: entries that occupy nothing are dropped, and the rest become
 * items of their own, join one item for old leftovers, or are held back. The held entries of both
 * roots then share a single show-only item. The partial flag and the error are derived from all
 * judged entries, not just from those with their own item.
 */
#include "sources/TempFileItems.h"

#include "model/FileURL.h"
#include "model/ByteCount.h"
#include "rules/RegenerablePaths.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ClaudeProjectFolderName.h"
#include "sources/ItemOrder.h"
#include "sources/SourceHelpers.h"
#include "system/SizeMeasurer.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"

namespace sorvaline {

namespace {

constexpr qint64 secondsPerDay = 86'400;

// One id with three uses: it finds the catalogue's minimum age in judge, names the removal action,
// and starts the ids of the entry items.
QString patternID(bool isUserRoot)
{
    return isUserRoot ? QStringLiteral("tempFiles.user") : QStringLiteral("tempFiles.claude");
}

std::vector<std::filesystem::path> urlsOf(const std::vector<TempFileItems::Judged>& entries)
{
    std::vector<std::filesystem::path> urls;
    for (const auto& entry : entries)
        urls.push_back(entry.url);
    return urls;
}

// A fully read entry of 0 bytes is dropped. A partial one stays even at 0 bytes, because its real
// size is unknown and make has to count the failed reading.
bool isKept(const TempFileItems::Judged& judged)
{
    return judged.stats.partial || judged.stats.allocatedBytes > 0;
}

ScanItem entryItem(const TempFileItems::Judged& judged, bool isUserRoot, const TempFileItems::Context& context)
{
    const QString name = QString::fromStdString(judged.url.filename().native());
    // lockReason gives an old entry no reason when its reading was partial for something other
    // than permission; the fallback below locks that case too.
    auto reason = TempFileItems::lockReason(judged);
    if (!reason && judged.stats.partial)
        reason = Copy::filesCouldNotRead();
    // The root's prefix keeps ids apart when both roots hold the same name: tempFiles.user.x and
    // tempFiles.claude.x. The date judged by the survey is preferred, and the measured one is used
    // when the age has none.
    return ScanItemBuilder(SourceID::tempFiles, patternID(isUserRoot) + QLatin1Char('.') + pathIDText(judged.url.filename()),
                           isUserRoot ? name : Copy::claudeTempFilesTitle(claudeTempProjectName(name, context.home)))
        .urls({judged.url})
        .size(judged.stats.allocatedBytes)
        .lastTouched(judged.age.dated() ? judged.age.dated() : judged.stats.newestModification)
        .action(ActionKind::removeRegenerable(patternID(isUserRoot)))
        .explanation(isUserRoot
                         ? Explanation{Copy::temporaryFilesAppsMacOS(), Copy::appsCreateNewTemporary(), std::nullopt}
                         : Explanation{Copy::temporaryFilesClaudeCode(), Copy::claudeCodeCreatesNew(), std::nullopt})
        .lockedBecause(std::move(reason))
        .build();
}

} // namespace

std::optional<QDateTime> TempFileItems::Age::dated() const
{
    // The other two kinds carry an empty date; returning none lets callers fall back to the
    // measured date instead.
    if (kind == Kind::old || kind == Kind::recent)
        return date;
    return std::nullopt;
}

TempFileItems::Judged TempFileItems::judge(const std::filesystem::path& url, const QString& patternID,
                                           const Context& context)
{
    SizeMeasurer::Options measuring = SizeMeasurer::Options::stoppingOn(context.stop);
    measuring.pool = context.pool;
    measuring.cache = context.cache;
    // The survey decides the age, the measurement gives the size and the partial flags.
    const auto [survey, stats] = context.reader.surveyAndMeasure(url, measuring);
    // The starting value also covers every survey outcome not named below, so an unexpected one
    // locks the entry instead of offering it.
    Age age = Age::unreadable();
    if (const SurveyResult* result = survey.result()) {
        const auto pattern = RegenerableCatalog::pattern(patternID);
        // Without a pattern or a minimum age there is no limit to be older than, so the entry
        // counts as recent and stays locked.
        if (!pattern || !pattern->minimumAgeDays) {
            age = Age::recent(result->newest);
        } else {
            // The limit itself counts as old. With a minimum of 3 days and now at noon on the
            // 10th, the cutoff is noon on the 7th: a newest change at exactly that time is old,
            // one second later is recent.
            const QDateTime cutoff = context.now.addSecs(-qint64(*pattern->minimumAgeDays) * secondsPerDay);
            age = result->newest <= cutoff ? Age::old(result->newest) : Age::recent(result->newest);
        }
    } else if (survey.is<TreeSurvey::ForeignDevice>()) {
        age = Age::otherVolume();
    } else if (survey.is<TreeSurvey::LiveEndpoint>()) {
        age = Age::recent(context.now);
    }
    return Judged{url, age, stats};
}

std::optional<QString> TempFileItems::lockReason(const Judged& judged)
{
    switch (judged.age.kind) {
    case Age::Kind::old:
        if (judged.stats.partial && judged.stats.permissionDenied)
            return Copy::filesCouldNotReadSize();
        return std::nullopt;
    case Age::Kind::recent:
        // This text takes no number, while judge reads the limit from the catalogue, so a change
        // of minimumAgeDays means checking the wording as well.
        return Copy::usedInLast3Days();
    case Age::Kind::unreadable:
        return judged.stats.permissionDenied ? Copy::filesCouldNotReadSize() : Copy::filesCouldNotRead();
    case Age::Kind::otherVolume:
        return Copy::folderHoldsAnotherDisk();
    }
    return std::nullopt;
}

DirectoryStats TempFileItems::combinedStats(const std::vector<Judged>& judged)
{
    DirectoryStats total;
    bool anyPartial = false;
    // Starts true and is lowered only by a partial entry that was not refused permission. It is
    // still true when nothing was partial, which is why the result below also requires anyPartial.
    // One denied and one otherwise failed entry give partial without permissionDenied.
    bool allPartialDenied = true;
    for (const Judged& entry : judged) {
        // Saturating, so a huge total stops at the limit instead of overflowing.
        total.allocatedBytes = saturatingAdd(total.allocatedBytes, entry.stats.allocatedBytes);
        const auto date = entry.age.dated() ? entry.age.dated() : entry.stats.newestModification;
        if (date && (!total.newestModification || *date > *total.newestModification))
            total.newestModification = date;
        if (entry.stats.partial) {
            anyPartial = true;
            allPartialDenied = allPartialDenied && entry.stats.permissionDenied;
        }
    }
    total.partial = anyPartial;
    total.permissionDenied = anyPartial && allPartialDenied;
    return total;
}

std::optional<ScanItem> TempFileItems::inUseItem(const std::vector<Judged>& held)
{
    if (held.empty())
        return std::nullopt;
    const DirectoryStats stats = combinedStats(held);
    return ScanItemBuilder(SourceID::tempFiles, QStringLiteral("tempFiles.inUse"), Copy::temporaryFilesInUseTitle())
        .urls(urlsOf(held))
        .measured(stats)
        .action(ActionKind::showOnly())
        .explanation(Copy::temporaryFilesChangedLast(), Copy::showsSizeOnlyNote())
        .lockedBecause(Copy::shownForInformation())
        .build();
}

std::optional<ScanItem> TempFileItems::leftoversItem(const std::vector<Judged>& oldLeftovers, bool isUserRoot)
{
    if (oldLeftovers.empty())
        return std::nullopt;
    const DirectoryStats stats = combinedStats(oldLeftovers);
    std::optional<QString> reason;
    // Everything in this group is already judged old, so only an incomplete reading can lock it.
    // The leftovers are removed as one item, so a single partly read one locks them all.
    if (stats.partial)
        reason = stats.permissionDenied ? Copy::filesCouldNotReadSize() : Copy::filesCouldNotRead();
    return ScanItemBuilder(SourceID::tempFiles,
                           isUserRoot ? QStringLiteral("tempFiles.leftovers.user")
                                      : QStringLiteral("tempFiles.leftovers.claude"),
                           Copy::leftoversTitle())
        .urls(urlsOf(oldLeftovers))
        .measured(stats)
        .action(ActionKind::removeRegenerable(patternID(isUserRoot)))
        .explanation(Copy::filesEarlierCleanupMoved(), Copy::removedNowNothingElse())
        .lockedBecause(std::move(reason))
        .build();
}

TempFileItems::Part TempFileItems::part(bool isUserRoot, const TempRootListing& listing, const Context& context)
{
    const QString id = patternID(isUserRoot);
    Part out;
    out.failure = listing.failure;

    std::vector<Judged> chosen;
    for (const auto& url : listing.entries) {
        // Entries judged before the stop still become items; make reads the token again and marks
        // the result partial.
        if (context.stop.stop_requested())
            break;
        Judged judged = judge(url, id, context);
        if (!isKept(judged))
            continue;
        // Copied before the moves below, which leave judged without its contents.
        out.judged.push_back(judged);
        // The user root gives an item only to old entries and holds the others back for the shared
        // one. The other root gives every kept entry its own item, and entryItem locks those that
        // are not old.
        if (!isUserRoot || judged.age.kind == Age::Kind::old)
            chosen.push_back(std::move(judged));
        else
            out.held.push_back(std::move(judged));
    }

    // Leftovers are split by age alone under both roots: the old ones share one removable item,
    // the others are held.
    std::vector<Judged> oldLeftovers;
    for (const auto& url : listing.leftovers) {
        if (context.stop.stop_requested())
            break;
        Judged judged = judge(url, id, context);
        if (!isKept(judged))
            continue;
        out.judged.push_back(judged);
        if (judged.age.kind == Age::Kind::old)
            oldLeftovers.push_back(std::move(judged));
        else
            out.held.push_back(std::move(judged));
    }

    for (const Judged& judged : chosen)
        out.items.push_back(entryItem(judged, isUserRoot, context));
    if (auto item = leftoversItem(oldLeftovers, isUserRoot))
        out.items.push_back(std::move(*item));
    return out;
}

ScanResult TempFileItems::make(const TempRootListing& user, const TempRootListing& claude, const Context& context)
{
    Part userPart = part(true, user, context);
    Part claudePart = part(false, claude, context);

    std::vector<Judged> held = std::move(userPart.held);
    held.insert(held.end(), claudePart.held.begin(), claudePart.held.end());

    ScanResult result;
    result.items = std::move(userPart.items);
    result.items.insert(result.items.end(), claudePart.items.begin(), claudePart.items.end());
    if (auto item = inUseItem(held))
        result.items.push_back(std::move(*item));
    // Sorted after the in-use item is added, so that it takes its place by id among the others.
    sortByID(result.items);

    std::vector<Judged> judged = std::move(userPart.judged);
    judged.insert(judged.end(), claudePart.judged.begin(), claudePart.judged.end());
    // Only items, held and judged were moved out of userPart; failure is still intact here.
    const std::vector<std::optional<TempRootListing::Failure>> failures{userPart.failure, claudePart.failure};

    bool anyProblem = false;
    bool anyOtherProblem = false;
    for (const Judged& entry : judged) {
        // An unreadable age is a problem even when the measuring was complete. A recent entry or
        // one on another volume is not, unless its reading was partial.
        const bool problem = entry.stats.partial || entry.age.kind == Age::Kind::unreadable;
        anyProblem = anyProblem || problem;
        // Refused permission makes the result partial but adds no error. A denied entry alone
        // gives no message; together with one that failed otherwise it gives one.
        anyOtherProblem = anyOtherProblem || (problem && !entry.stats.permissionDenied);
    }
    result.partial = userPart.failure || claudePart.failure || anyProblem || context.stop.stop_requested();
    if (combined(failures) == ListingFailure::other || anyOtherProblem)
        result.errors.push_back(someFoldersCouldNotBeRead);
    return result;
}

} // namespace sorvaline
