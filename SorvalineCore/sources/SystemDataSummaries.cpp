/*
 * Measures a fixed table of folders below the home, and the installer files found in Downloads,
 * and wraps each result as a locked, show-only item. The folders of all rows are resolved before
 * any is measured, because the trash folders, found by the last row, have to be taken out of the
 * earlier ones. Each row's outcome carries its own partial flag and optional error; these are
 * folded into one result with at most one error message.
 */
#include "sources/SystemDataSummaries.h"

#include "files/PathRelations.h"
#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/FolderNames.h"
#include "sources/ListingFailure.h"
#include "sources/PlaceFolders.h"
#include "sources/PlainDirectoryPath.h"
#include "sources/SourceHelpers.h"
#include "system/ChildNames.h"
#include "system/NameOrder.h"
#include "system/SizeMeasurer.h"
#include "texts/Copy.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"

#include <QSet>

#include <algorithm>

namespace sorvaline {

namespace {

const QSet<QString>& installerExtensions()
{
    // Lower case and without the dot, because the lookup lowers the extension first: Setup.DMG is
    // found as dmg.
    static const QSet<QString> extensions{QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("zip")};
    return extensions;
}

// The text after the last "." of a name that does not begin with it, as a path extension reads.
QString pathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1, a name like ".zip" gives 0, and a trailing dot sits at the last position;
    // all three count as having no extension. "archive.tar.gz" gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

SystemDataSummaries::Built builtFor(const SystemDataSummaries::Summary& row, std::vector<std::filesystem::path> urls,
                                    const DirectoryStats& stats)
{
    // The note splits a failed reading in two: the lock reason stays on the item, while the error
    // goes up to make. The partial flag is passed on separately, so a refused permission still
    // marks the scan partial without adding an error.
    const auto note = sizeOnlyNote(stats);
    ScanItem item = ScanItemBuilder(SourceID::systemData, QStringLiteral("systemData.") + row.id, row.title)
                        .urls(std::move(urls))
                        .measured(stats)
                        .action(ActionKind::showOnly())
                        .explanation(row.what, Copy::showsSizeOnlyNote())
                        .lockedBecause(note.lockReason)
                        .build();
    return SystemDataSummaries::Built{std::move(item), stats.partial, note.error};
}

// Each folder once: one inside another of the same row is counted with it.
std::vector<std::filesystem::path> withoutNested(std::vector<std::filesystem::path> urls)
{
    // Sorting puts a folder ahead of what lies inside it, so comparing with the paths already kept
    // is enough. Of /a, /a/b and /c, the second is dropped as inside /a; a repeated path is
    // dropped too.
    std::sort(urls.begin(), urls.end());
    std::vector<std::filesystem::path> kept;
    for (std::filesystem::path& url : urls)
        if (std::none_of(kept.begin(), kept.end(), [&](const auto& outer) { return pathIsSameOrInside(url, outer); }))
            kept.push_back(std::move(url));
    return kept;
}

// The paths less the folders of `leftOut`: a path that holds one stands for its files and folders but that
// one, down to it (links are left out, as a place never follows one).
std::vector<std::filesystem::path> withoutFolders(const std::vector<std::filesystem::path>& urls,
                                                  const std::vector<std::filesystem::path>& leftOut, bool& unreadable)
{
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& url : urls) {
        // A path that is a left-out folder, or lies inside one, vanishes whole.
        if (std::any_of(leftOut.begin(), leftOut.end(), [&](const auto& folder) { return pathIsSameOrInside(url, folder); }))
            continue;
        // Nothing to leave out below this path, so it stays one path and is not opened. This ends
        // the recursion, and an empty leftOut returns the paths unchanged.
        if (std::none_of(leftOut.begin(), leftOut.end(), [&](const auto& folder) { return pathIsInside(folder, url); })) {
            out.push_back(url);
            continue;
        }
        // Only a path holding a left-out folder is split. With /h/L/T left out, /h/L containing A,
        // B and T comes back as /h/L/A and /h/L/B.
        ChildNames listing = childNames(url);
        // The flag is raised but never cleared here, so a failed listing at any depth reaches the
        // caller, while the names that were read are still used.
        unreadable = unreadable || listing.unreadable;
        std::vector<std::string>& names = listing.names;
        sortNames(names);
        std::vector<std::filesystem::path> entries;
        for (const std::string& name : names) {
            const EntryKind kind = entryKind(url / name);
            if (kind == EntryKind::file || kind == EntryKind::directory)
                entries.push_back(url / name);
        }
        for (std::filesystem::path& entry : withoutFolders(entries, leftOut, unreadable))
            out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

const std::vector<SystemDataSummaries::Summary>& SystemDataSummaries::summaries()
{
    // The ids are used in code: make looks up the row "trash" and uses its index, so that row must
    // exist. Each id also forms the item's id and the key given to the layout.
    static const std::vector<Summary> rows{
        {QStringLiteral("appSupport"), Copy::applicationSupport(), QStringLiteral("Library/Application Support"),
         Copy::settingsDatabasesDownloadedContent()},
        {QStringLiteral("messages"), Copy::messagesAttachments(), QStringLiteral("Library/Messages/Attachments"),
         Copy::photosVideosFilesSent()},
        {QStringLiteral("deviceBackups"), Copy::iPhoneIPadBackups(),
         QStringLiteral("Library/Application Support/MobileSync/Backup"), Copy::iPhoneIPadBackupsFinder()},
        {QStringLiteral("mailDownloads"), Copy::mailDownloads(),
         QStringLiteral("Library/Containers/com.apple.mail/Data/Library/Mail Downloads"),
         Copy::attachmentsMailOpenedMessages()},
        {QStringLiteral("trash"), Copy::trash(), QStringLiteral(".Trash"), Copy::itemsMovedTrash()},
    };
    return rows;
}

const SystemDataSummaries::Summary& SystemDataSummaries::downloads()
{
    // Kept out of summaries() because this folder is not measured whole: only entries with a
    // matching extension count.
    static const Summary row{QStringLiteral("downloads"), Copy::installersArchivesDownloads(),
                             QStringLiteral("Downloads"), Copy::diskImagesInstallersArchives()};
    return row;
}

std::expected<std::vector<std::string>, SystemCallError> SystemDataSummaries::folderNames(const std::filesystem::path& folder)
{
    return readFolderNames(folder);
}

std::optional<SystemDataSummaries::Built> SystemDataSummaries::downloadsItem(const ScanContext& context)
{
    const Summary& row = downloads();
    if (!isPlainDirectoryPath(row.path.toStdString(), context.home))
        return std::nullopt;
    const std::filesystem::path folder = context.home / row.path.toStdString();
    auto names = folderNames(folder);
    if (!names) {
        // No error code counts as a missing folder here: the folder was just seen.
        DirectoryStats stats;
        // The item is still shown, with the folder itself as its path and no bytes, so that the
        // failed reading is visible and marks the scan partial.
        stats.partial = true;
        stats.permissionDenied = names.error().isPermissionDenied();
        return builtFor(row, {folder}, stats);
    }
    std::vector<std::string> kept;
    // Hidden names go first, so ".old.zip" is not counted although its extension would match.
    for (auto& name : *names)
        if (!name.starts_with('.'))
            kept.push_back(std::move(name));
    sortNames(kept);

    std::vector<std::filesystem::path> urls;
    for (const std::string& name : kept) {
        // The paths gathered so far are still used; make reads the same token afterwards and marks
        // the result partial.
        if (context.stopToken.stop_requested())
            break;
        if (!installerExtensions().contains(pathExtension(QString::fromStdString(name)).toLower()))
            continue;
        const std::filesystem::path url = folder / name;
        // Directories count as well, since an installer package can be a folder.
        const EntryKind kind = entryKind(url);
        if (kind == EntryKind::file || kind == EntryKind::directory)
            urls.push_back(url);
    }
    if (urls.empty())
        return std::nullopt;
    const DirectoryStats stats = measureItem(urls, context);
    return builtFor(row, std::move(urls), stats);
}

ScanResult SystemDataSummaries::make(const ScanContext& context)
{
    std::vector<std::vector<std::filesystem::path>> found;
    for (const Summary& row : summaries())
        found.push_back(withoutNested(PlaceFolders::urls(
            context.layout.places(QStringLiteral("systemData.") + row.id, row.path, context.home), context.home)));
    // The trash row counts the trash; where another row's folder holds it (the data folder here), that row
    // leaves it out.
    const auto trashRow = std::find_if(summaries().begin(), summaries().end(),
                                       [](const Summary& row) { return row.id == QLatin1String("trash"); });
    // A reference into found, which must not grow from here on. The trash row also has to stay
    // last in the table: its paths are moved into its item when its turn comes, and a later row
    // would then find nothing to leave out.
    const std::vector<std::filesystem::path>& trash = found[std::size_t(trashRow - summaries().begin())];

    std::vector<Built> built;
    for (std::size_t i = 0; i < summaries().size(); ++i) {
        if (context.stopToken.stop_requested())
            break;
        std::vector<std::filesystem::path>& urls = found[i];
        bool unreadable = false;
        // Compared by address to skip the trash row itself, which would otherwise lose all its own
        // folders.
        if (&urls != &trash)
            urls = withoutFolders(urls, trash, unreadable);
        if (urls.empty())
            continue;
        DirectoryStats stats = urls.size() == 1 ? measurePath(urls.front(), context) : measureItem(urls, context);
        // A listing that failed while the row was split is unknown to the measurement, so it is
        // added here.
        stats.partial = stats.partial || unreadable;
        built.push_back(builtFor(summaries()[i], std::move(urls), stats));
    }
    if (auto item = downloadsItem(context))
        built.push_back(std::move(*item));

    ScanResult result;
    // Read after all the measuring, so a stop during any step above marks the result partial.
    result.partial = context.stopToken.stop_requested();
    bool anyError = false;
    for (Built& b : built) {
        result.partial = result.partial || b.partial;
        anyError = anyError || b.error.has_value();
        result.items.push_back(std::move(b.item));
    }
    // One message however many rows failed.
    if (anyError)
        result.errors.push_back(someFoldersCouldNotBeRead);
    return result;
}

} // namespace sorvaline
