#include "viewmodels/CommandLines.h"

#include <algorithm>
#include <vector>

namespace sorvaline {

namespace {

// The spaces of one line that lie outside quotes, as a POSIX shell and JSON read them. `quote` is the
// quote still open where the line starts and is left as the one open where it ends: a quoted part may
// span a line break.
std::vector<qsizetype> breakableSpaces(QStringView line, QChar& quote)
{
    std::vector<qsizetype> spaces;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u' ')
                spaces.push_back(i);
        } else if (c == u'\\' && quote == u'"') {
            ++i;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    return spaces;
}

QStringView trimmedEnd(QStringView run)
{
    while (!run.isEmpty() && run.back() == u' ')
        run.chop(1);
    return run;
}

} // namespace

QString CommandLines::wrapped(const QString& text, double width, const Measure& measure)
{
    QString result;
    result.reserve(text.size());
    QChar quote;
    qsizetype paragraphStart = 0;
    while (paragraphStart <= text.size()) {
        qsizetype paragraphEnd = text.indexOf(u'\n', paragraphStart);
        if (paragraphEnd < 0)
            paragraphEnd = text.size();
        const QStringView paragraph = QStringView(text).sliced(paragraphStart, paragraphEnd - paragraphStart);
        std::vector<qsizetype> ends = breakableSpaces(paragraph, quote);
        ends.push_back(paragraph.size());

        qsizetype indentLength = 0;
        while (indentLength < paragraph.size() && paragraph[indentLength] == u' ')
            ++indentLength;
        QString indent(indentLength, u' ');
        if (indentLength == paragraph.size() || measure(indent) * 2 >= width)
            indent.clear();
        std::vector<qsizetype> breaks;
        const auto widthOf = [&](QStringView run) { return breaks.empty() ? measure(run) : measure(indent + run.toString()); };

        qsizetype lineStart = 0;
        qsizetype lastFit = -1; // the last space where the line still fit, none yet
        for (std::size_t k = 0; k < ends.size();) {
            const qsizetype end = ends[k];
            const QStringView run = trimmedEnd(paragraph.sliced(lineStart, end - lineStart));
            // Leading spaces (an indented line) are no place to break. Other blanks are a word of their own.
            if (run.isEmpty()) {
                ++k;
                continue;
            }
            const bool atParagraphEnd = end == paragraph.size();
            if (widthOf(run) <= width) {
                lastFit = end;
                ++k;
                continue;
            }
            if (lastFit >= 0) {
                breaks.push_back(lastFit);
                lineStart = lastFit + 1;
                lastFit = -1;
                continue; // the same word starts the next line
            }
            // One word alone is wider than the box: it keeps a line of its own.
            if (!atParagraphEnd) {
                breaks.push_back(end);
                lineStart = end + 1;
            }
            ++k;
        }

        qsizetype from = 0;
        for (const qsizetype at : breaks) {
            result += paragraph.sliced(from, at - from);
            result += u'\n';
            result += indent;
            from = at + 1;
        }
        result += paragraph.sliced(from);
        if (paragraphEnd < text.size())
            result += u'\n';
        paragraphStart = paragraphEnd + 1;
    }
    return result;
}

QString CommandLines::textBetween(const QString& text, const QString& shown, qsizetype start, qsizetype end)
{
    // The shown text is the text with some spaces turned into breaks, each followed by the spaces of an
    // indent; a break is never followed by a space of the text's own, so those spaces are told apart.
    const auto textPosition = [&](qsizetype shownPosition) {
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < shownPosition && i < shown.size() && j < text.size()) {
            const bool chosenBreak = shown[i] == u'\n' && text[j] == u' ';
            ++i;
            ++j;
            if (chosenBreak)
                while (i < shownPosition && i < shown.size() && shown[i] == u' ' && (j >= text.size() || text[j] != u' '))
                    ++i;
        }
        return j;
    };
    const qsizetype from = textPosition(std::max<qsizetype>(start, 0));
    const qsizetype to = textPosition(std::max(start, end));
    return text.mid(from, to - from);
}

} // namespace sorvaline
