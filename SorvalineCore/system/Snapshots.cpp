/*
 * Runs tmutil to list and delete local snapshots and turns its output into records. list hands the
 * output to parse, which keeps the lines dateText recognises; remove puts the name through the
 * same dateText before the administrator runner is asked. dateInZone reads characters at fixed
 * offsets, so isValidDate has to accept a text first. A runner's own error is passed on, while a
 * non-zero exit becomes a SnapshotError.
 */
#include "system/Snapshots.h"

#include "model/FileURL.h"
#include "system/ProcessText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace sorvaline::Snapshots {

namespace {

const QString tool = QStringLiteral("/usr/bin/tmutil");
const QString namePrefix = QStringLiteral("com.apple.TimeMachine.");
const QString nameSuffix = QStringLiteral(".local");
constexpr int maxDetailLength = 120;

QStringList splitLines(const QString& text)
{
    // CR LF stands first in the pattern so that the pair counts as one break and leaves no empty
    // line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    return text.split(breaks);
}

// Checks nothing: the range must lie inside the text and hold ASCII digits.
int digits(const QString& text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

QString firstCharacters(const QString& text, int count)
{
    // Counting graphemes keeps the cut from splitting a surrogate pair or parting a letter from
    // its accent. When the text runs out first, the position becomes -1 and the whole text is
    // returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    return finder.position() < 0 ? text : text.first(finder.position());
}

} // namespace

std::expected<std::vector<LocalSnapshot>, SnapshotFailure> list(const ShellRunning& shell, const QTimeZone& timeZone,
                                                                 const PlatformLayout& layout)
{
    if (!layout.hasLocalSnapshots)
        return std::vector<LocalSnapshot>{};
    const auto outcome = shell.run(tool, {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")});
    if (!outcome)
        return std::unexpected(SnapshotFailure(outcome.error()));
    if (outcome->status != 0)
        return std::unexpected(SnapshotFailure(SnapshotError::listFailed(outcome->status, outcome->stderr_)));
    return parse(outcome->stdout_, timeZone);
}

std::expected<ShellResult, SnapshotFailure> remove(const LocalSnapshot& snapshot, const AdminRunning& admin)
{
    const auto date = dateText(snapshot.name);
    if (!date)
        return std::unexpected(SnapshotFailure(SnapshotError::invalidName(snapshot.name)));
    // Just the date is passed on: 2024-03-05-142233 for
    // com.apple.TimeMachine.2024-03-05-142233.local.
    auto outcome = admin.run(tool, {QStringLiteral("deletelocalsnapshots"), *date});
    if (!outcome)
        return std::unexpected(SnapshotFailure(outcome.error()));
    if (outcome->status != 0)
        return std::unexpected(SnapshotFailure(SnapshotError::deleteFailed(outcome->status, outcome->stderr_)));
    return *outcome;
}

// A valid date text read in the zone, rejecting values that name no moment (month 13, a local time
// skipped by a clock change).
std::optional<QDateTime> dateInZone(const QString& text, const QTimeZone& timeZone)
{
    // 2024-03-05-142233 is read as 2024, 3, 5 and then 14, 22, 33.
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    const QTime time(digits(text, 11, 2), digits(text, 13, 2), digits(text, 15, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time, timeZone);
    // Qt can move a local time skipped by a clock change to a neighbouring one and still call it
    // valid, so the date and time are compared with what was asked for.
    if (!moment.isValid() || moment.date() != date || moment.time() != time || !isWritableDate(moment))
        return std::nullopt;
    return moment.toUTC();
}

std::vector<LocalSnapshot> parse(const QString& output, const QTimeZone& timeZone)
{
    std::vector<LocalSnapshot> snapshots;
    for (const auto& raw : splitLines(output)) {
        const QString line = ProcessText::trimmed(raw);
        const auto date = dateText(line);
        if (!date)
            continue;
        // A line with the right layout but an impossible date, such as month 13, stays in the list
        // without a moment.
        snapshots.push_back({line, dateInZone(*date, timeZone)});
    }
    return snapshots;
}

std::optional<QString> dateText(const QString& name)
{
    if (!name.startsWith(namePrefix) || !name.endsWith(nameSuffix))
        return std::nullopt;
    QString rest = name.sliced(namePrefix.size());
    // The prefix ends and the suffix begins with a dot, so com.apple.TimeMachine.local passes both
    // tests by sharing one. That leaves 5 characters for a suffix of 6, and the empty rest is then
    // rejected.
    rest.chop(std::min(nameSuffix.size(), rest.size()));
    if (!isValidDate(rest))
        return std::nullopt;
    return rest;
}

bool isValidDate(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // 17 bytes that all prove to be ASCII are also 17 QString characters, which keeps the offsets
    // in dateInZone within the text.
    if (bytes.size() != 17)
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (i == 4 || i == 7 || i == 10) {
            if (c != '-')
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

QString failureDetail(const SnapshotFailure& failure)
{
    const auto* error = std::get_if<SnapshotError>(&failure);
    if (!error || error->kind != SnapshotError::Kind::listFailed)
        return QStringLiteral("could not start tmutil");

    // Stays empty when the output has nothing but blank lines; the exit status is then shown
    // alone.
    QString first;
    for (const auto& raw : splitLines(error->message)) {
        first = ProcessText::trimmed(raw);
        if (!first.isEmpty())
            break;
    }
    QStringList words = first.split(u' ', Qt::SkipEmptyParts);
    // A path can name the user; it is left out of what is shown.
    for (auto& word : words)
        if (word.contains(u'/') || word.startsWith(u'~'))
            word = QStringLiteral("\u2026");
    const QString detail = firstCharacters(words.join(u' '), maxDetailLength);
    const QString status = QStringLiteral("exit ") + QString::number(error->status);
    return detail.isEmpty() ? status : status + QStringLiteral(": ") + detail;
}

} // namespace sorvaline::Snapshots
