/*
 * Takes paths and account names out of a crash event along two routes. Free text goes through
 * scrubPaths, which rewrites the home folder, then replaces quoted paths, then bare ones; frame
 * and image paths go through scrubAccountName, which keeps the rest of the path readable.
 * scrubValue and scrubPathValues call each other to reach text nested in maps and lists.
 * scrubEvent applies both routes across the event and clears the fields that are dropped whole.
 */
#include "services/CrashScrubbing.h"

#include <QRegularExpression>
#include <QVariantList>

#include <vector>

namespace sorvaline::CrashScrubbing {

namespace {

// A quote mark leads a path as well: what directly follows a quoted text, or an opening quote that
// nothing closes, would otherwise leave the machine whole.
const QRegularExpression& barePathPattern()
{
    // Group 1 keeps the character before the path, so "open(/etc/a.conf)" becomes "open(<path>)"
    // and "and/or" is left alone. At least one character must follow the slash, so a lone "/"
    // stays. The colon is a leading character too, so a web address loses everything after its
    // scheme's colon.
    static const QRegularExpression pattern(
        QStringLiteral("(^|[\\s<>(\\[=:,;\"'`\u201C\u201D\u2018\u2019])(?:file://|~)?/[^\\s\"'`<>)\\],;\u201C\u201D\u2018\u2019]+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& accountPattern()
{
    // Not anchored to the start, so the folder pair is found anywhere in a path. The name ends at
    // the next slash: "/home/ann/app" becomes "/home/_/app".
    static const QRegularExpression pattern(QStringLiteral("/(Users|home)/[^/\\s\"'`<>]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString normalizedHome(const QString& home)
{
    // Trailing slashes go because the pattern in rewriteHome expects the separator after the
    // prefix. "/home/ann//" gives "/home/ann"; "/" and an empty home give an empty string, which
    // callers take as no home.
    QString trimmed = home;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return (trimmed.isEmpty() || trimmed == QLatin1String("/")) ? QString() : trimmed;
}

// The home folder's literal text, only where it stands as a whole path of its own (not inside a
// longer name), with a "file://" before it taken along.
QString rewriteHome(const QString& text, const QString& home)
{
    const QString prefix = normalizedHome(home);
    if (prefix.isEmpty() || !text.contains(prefix))
        return text;
    // With home "/home/ann", "/home/ann/x" becomes "~/x", while "/home/anna/x" fails the lookahead
    // and stays. The prefix is escaped because a folder name may hold characters that mean
    // something in a pattern.
    const QRegularExpression pattern(QStringLiteral("(?<![\\w.~/-])(?:file://)?") +
                                         QRegularExpression::escape(prefix) +
                                         QStringLiteral("(?=$|[/\\s\"'`<>)\\],;\u201C\u201D\u2018\u2019])"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    result.replace(pattern, QStringLiteral("~"));
    return result;
}

// A quoted path: an opener, an optional "file://" or "~", a slash, and everything up to the first
// closer. The body stops at the first closer, so the next closer after each position decides the
// match; scanning with that table keeps a long text without closers linear, where a backtracking
// search would start over at every opener.
QString replaceQuotedPaths(const QString& text, QChar straight, QChar curlyOpen, QChar curlyClose)
{
    const qsizetype n = text.size();
    // nextCloser[p] is the index of the first closer at or after p, or n when there is none. The
    // extra last entry makes the lookup at slash + 1 valid even when the slash is the final
    // character.
    std::vector<qsizetype> nextCloser(std::size_t(n) + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        nextCloser[std::size_t(i)] = (c == straight || c == curlyClose) ? i : nextCloser[std::size_t(i) + 1];
    }
    static const QString fileScheme = QStringLiteral("file://");
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != straight && c != curlyOpen) {
            ++i;
            continue;
        }
        const qsizetype k = i + 1;
        qsizetype slash = -1;
        if (QStringView(text).sliced(k).startsWith(fileScheme) && k + 7 < n && text.at(k + 7) == QLatin1Char('/'))
            slash = k + 7;
        else if (k + 1 < n && text.at(k) == QLatin1Char('~') && text.at(k + 1) == QLatin1Char('/'))
            slash = k + 1;
        else if (k < n && text.at(k) == QLatin1Char('/'))
            slash = k;
        // Moving on by one character means the quote that ends ordinary quoted text is itself
        // tried as an opener next.
        if (slash < 0 || nextCloser[std::size_t(slash) + 1] >= n) {
            ++i;
            continue;
        }
        const qsizetype closer = nextCloser[std::size_t(slash) + 1];
        // Copies the untouched text up to and including the opener. In 'open "/a b/c" now' the
        // opener is at 5 and the closer at 12, which gives 'open "<path>" now' with copying
        // resumed at 13. Resuming behind the closer keeps it from being read as another opener.
        result += QStringView(text).sliced(copiedUpTo, i + 1 - copiedUpTo);
        result += QStringLiteral("<path>");
        result += text.at(closer);
        copiedUpTo = closer + 1;
        i = closer + 1;
    }
    // A replacement always moves copiedUpTo past its closer, so 0 means nothing matched.
    if (copiedUpTo == 0)
        return text;
    result += QStringView(text).sliced(copiedUpTo);
    return result;
}

void scrubFrames(std::optional<CrashStackTrace>& trace, const QString& home)
{
    if (!trace)
        return;
    for (CrashFrame& frame : trace->frames) {
        if (frame.package)
            frame.package = scrubAccountName(*frame.package, home);
        if (frame.fileName)
            frame.fileName = scrubAccountName(*frame.fileName, home);
    }
}

} // namespace

QString scrubPaths(const QString& text, const QString& home)
{
    // Each pattern below needs a slash, so text without one is returned as it came.
    if (!text.contains(QLatin1Char('/')))
        return text;
    // The order matters. A bare path ends at whitespace, so with home "/home/a b" the text
    // "/home/a b/x" would leave " b/x" behind if it were not first turned into "~/x". Quoted paths
    // may hold spaces as well, so they go before the bare pass, which would cut them at the first
    // space.
    QString result = rewriteHome(text, home);
    result = replaceQuotedPaths(result, QLatin1Char('"'), QChar(0x201C), QChar(0x201D));
    result = replaceQuotedPaths(result, QLatin1Char('\''), QChar(0x2018), QChar(0x2019));
    result.replace(barePathPattern(), QStringLiteral("\\1<path>"));
    return result;
}

QVariant scrubValue(const QVariant& value, const QString& home)
{
    // Types without a case here, such as numbers and booleans, pass through unchanged, so a new
    // kind of value that carries text needs its own case.
    switch (value.typeId()) {
    case QMetaType::QString:
        return scrubPaths(value.toString(), home);
    case QMetaType::QVariantMap:
        return scrubPathValues(value.toMap(), home);
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant& element : list)
            element = scrubValue(element, home);
        return list;
    }
    case QMetaType::QStringList: {
        QStringList list = value.toStringList();
        for (QString& element : list)
            element = scrubPaths(element, home);
        return list;
    }
    default:
        return value;
    }
}

QVariantMap scrubPathValues(const QVariantMap& values, const QString& home)
{
    // Only values are scrubbed; keys are copied as they are.
    QVariantMap result;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.insert(it.key(), scrubValue(it.value(), home));
    return result;
}

CrashException& scrubException(CrashException& exception, const QString& home)
{
    // Covers the exception's text only. scrubEvent handles its stack trace separately, with the
    // account name rule.
    if (exception.value)
        exception.value = scrubPaths(*exception.value, home);
    if (exception.mechanism) {
        if (exception.mechanism->data)
            exception.mechanism->data = scrubPathValues(*exception.mechanism->data, home);
        if (exception.mechanism->description)
            exception.mechanism->description = scrubPaths(*exception.mechanism->description, home);
    }
    return exception;
}

QString scrubAccountName(const QString& path, const QString& home)
{
    // The home folder goes first, so the user's own paths become "~/..." and the account pattern
    // is left with other accounts' folders.
    QString result = rewriteHome(path, home);
    result.replace(accountPattern(), QStringLiteral("/\\1/_"));
    return result;
}

CrashEvent& scrubEvent(CrashEvent& event, const QString& home)
{
    // The message is rebuilt from its formatted text alone, so any other member of CrashMessage
    // returns to its default and does not leave with the report.
    if (event.message) {
        CrashMessage scrubbed;
        if (event.message->formatted)
            scrubbed.formatted = scrubPaths(*event.message->formatted, home);
        event.message = scrubbed;
    }
    event.user.reset();
    event.request.reset();
    event.serverName.reset();
    if (event.contexts)
        for (auto& [name, values] : *event.contexts)
            values = scrubPathValues(values, home);
    if (event.exceptions)
        for (CrashException& exception : *event.exceptions)
            scrubException(exception, home);
    if (event.breadcrumbs)
        for (CrashBreadcrumb& crumb : *event.breadcrumbs) {
            if (crumb.message)
                crumb.message = scrubPaths(*crumb.message, home);
            if (crumb.data)
                crumb.data = scrubPathValues(*crumb.data, home);
        }
    if (event.extra)
        event.extra = scrubPathValues(*event.extra, home);
    if (event.tags)
        for (auto& [name, value] : *event.tags)
            value = scrubPaths(value, home);
    // Frames get scrubAccountName and not scrubPaths, which would reduce each module and source
    // path to "<path>".
    if (event.threads)
        for (CrashThread& thread : *event.threads)
            scrubFrames(thread.stacktrace, home);
    if (event.exceptions)
        for (CrashException& exception : *event.exceptions)
            scrubFrames(exception.stacktrace, home);
    if (event.debugImages)
        for (CrashDebugImage& image : *event.debugImages)
            if (image.codeFile)
                image.codeFile = scrubAccountName(*image.codeFile, home);
    return event;
}

} // namespace sorvaline::CrashScrubbing
