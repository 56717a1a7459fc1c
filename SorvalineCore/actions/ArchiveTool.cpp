/*
 * Checks, unpacks and packs zip files by running external programs through the injected runner.
 * Paths are first turned into exact text, and a path that has none ends the call before any
 * program starts. Where the names inside a zip matter, the lister prints one a line and the static
 * helpers judge that text alone.
 */
#include "actions/ArchiveTool.h"

#include "model/FileURL.h"

#include <QStringList>

#include <optional>

namespace sorvaline {

namespace {

// Non-empty lines of a listing.
QStringList listedNames(const QString& listing)
{
    return listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool succeeded(const ShellOutcome& outcome)
{
    // The outcome is tested first because a failed launch holds an error and no status to read.
    return outcome && outcome->status == 0;
}

} // namespace

bool ArchiveTool::verify(const std::filesystem::path& zip, std::int64_t expectedEntries) const
{
    const auto zipText = exactPathText(zip);
    if (!zipText || !succeeded(shell->run(pathText(programs.tester), {QStringLiteral("-tq"), *zipText})))
        return false;
    const auto listing = shell->run(pathText(programs.lister), {QStringLiteral("-1"), *zipText});
    if (!succeeded(listing))
        return false;
    // A listing of "a/", "a/b" and "__MACOSX/a/._b" counts as 2, so folder entries must be part of
    // the expected number.
    return countListedEntries(listing->stdout_) == expectedEntries;
}

bool ArchiveTool::extract(const std::filesystem::path& zip, const std::filesystem::path& destination) const
{
    const auto zipText = exactPathText(zip);
    const auto destinationText = exactPathText(destination);
    if (!zipText || !destinationText)
        return false;
    // The names are judged before the archiver starts, so a refused listing leaves the destination
    // untouched.
    const auto listing = shell->run(pathText(programs.lister), {QStringLiteral("-1"), *zipText});
    if (!succeeded(listing) || !listingIsSafe(listing->stdout_))
        return false;
    return succeeded(shell->run(pathText(programs.archiver),
                                {QStringLiteral("-x"), QStringLiteral("-k"), *zipText, *destinationText}));
}

ShellOutcome ArchiveTool::create(const std::filesystem::path& location, const std::filesystem::path& zip) const
{
    const auto locationText = exactPathText(location);
    const auto zipText = exactPathText(zip);
    if (!locationText || !zipText)
        return std::unexpected(ShellError::launchFailed(pathText(programs.archiver)
                                                        + QStringLiteral(": a path is not valid UTF-8")));
    return shell->run(pathText(programs.archiver), {QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--sequesterRsrc"),
                                                    QStringLiteral("--keepParent"), *locationText, *zipText});
}

std::int64_t ArchiveTool::countListedEntries(const QString& listing)
{
    std::int64_t count = 0;
    for (const auto& line : listedNames(listing)) {
        if (!line.startsWith(QStringLiteral("__MACOSX/")))
            ++count;
    }
    return count;
}

bool ArchiveTool::listingIsSafe(const QString& listing)
{
    for (const auto& line : listedNames(listing)) {
        if (line.startsWith(QLatin1Char('/')))
            return false;
        // Whole components are compared: "a/../b" is refused, while "a..b/c" passes. An empty
        // listing has nothing to refuse and passes too.
        if (line.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral("..")))
            return false;
    }
    return true;
}

} // namespace sorvaline
