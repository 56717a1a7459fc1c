/*
 * Runs tmutil up to twice and reduces its text to three facts: whether the question could be
 * answered, whether a destination exists, and the date of the latest backup. read() asks for
 * destinations first and goes on to the latest backup only when one is configured. The
 * BackupHealth functions parse plain text without running anything, and readLive() decides by
 * platform whether tmutil is asked at all.
 */
#include "monitor/BackupStatus.h"

#include "system/Snapshots.h"

#include <QStringList>

namespace sorvaline {

namespace {

const QString tool = QStringLiteral("/usr/bin/tmutil");

bool isHorizontalSpace(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmedHorizontal(QStringView text)
{
    while (!text.isEmpty() && isHorizontalSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isHorizontalSpace(text.back()))
        text.chop(1);
    return text;
}

} // namespace

// A line such as "Name : Disk" splits at the colon into the key Name and the value Disk, and one
// match is enough. Output with neither the marker nor a filled Name or ID line gives none rather
// than false, so unfamiliar text is not taken for a missing destination.
std::optional<bool> BackupHealth::destinationConfigured(const ShellResult& result)
{
    if (result.status != 0)
        return std::nullopt;
    if (result.stdout_.contains(noDestinationsMarker) || result.stderr_.contains(noDestinationsMarker))
        return false;
    for (const QString& line : result.stdout_.split(u'\n')) {
        if (line.isEmpty())
            continue;
        // The key needs at least one character before its colon.
        const qsizetype colon = line.indexOf(u':', 1);
        if (colon < 0 || colon + 1 >= line.size())
            continue;
        const QStringView key = trimmedHorizontal(QStringView(line).first(colon));
        const QStringView value = trimmedHorizontal(QStringView(line).sliced(colon + 1));
        if ((key == u"Name" || key == u"ID") && !value.isEmpty())
            return true;
    }
    return std::nullopt;
}

std::optional<QDateTime> BackupHealth::latestBackupDate(const QString& output, const QTimeZone& timeZone)
{
    // A copy: the split lines are gone once the loop ends.
    QString last;
    for (const QString& line : output.split(u'\n')) {
        const QStringView trimmed = trimmedHorizontal(line);
        if (!trimmed.isEmpty())
            last = trimmed.toString();
    }
    if (last.isEmpty())
        return std::nullopt;
    const QStringList pieces = last.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString stamp = pieces.last();
    if (stamp.endsWith(u".inprogress"))
        return std::nullopt;
    static const QString prefix = QStringLiteral("com.apple.TimeMachine.");
    static const QString suffix = QStringLiteral(".backup");
    // Both parts are optional: com.apple.TimeMachine.X.backup, X.backup and X all leave X for the
    // date check.
    if (stamp.startsWith(prefix))
        stamp.remove(0, prefix.size());
    if (stamp.endsWith(suffix))
        stamp.chop(suffix.size());
    if (!Snapshots::isValidDate(stamp))
        return std::nullopt;
    return Snapshots::dateInZone(stamp, timeZone);
}

BackupStatus BackupStatus::read(const ShellRunning& shell, const QTimeZone& timeZone)
{
    const ShellOutcome destinations = shell.run(tool, {QStringLiteral("destinationinfo")});
    if (!destinations)
        return notChecked();
    const std::optional<bool> configured = BackupHealth::destinationConfigured(*destinations);
    if (!configured)
        return notChecked();
    if (!*configured)
        return {false, std::nullopt, true};
    const ShellOutcome latest = shell.run(tool, {QStringLiteral("latestbackup")});
    // The destination is known by now, so a failed second query keeps checked true and only leaves
    // the date out.
    if (!latest || latest->status != 0)
        return {true, std::nullopt, true};
    return {true, BackupHealth::latestBackupDate(latest->stdout_, timeZone), true};
}

BackupStatus BackupStatus::readLive(const PlatformLayout& layout, const ShellRunning& shell, const QTimeZone& timeZone)
{
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return read(shell, timeZone);
    case PlatformLayout::Kind::linuxDesktop:
        return notChecked();
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn when a new kind has no case.
    return notChecked();
}

} // namespace sorvaline
