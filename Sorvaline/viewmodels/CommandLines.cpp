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

// How much of `run` a line that already holds `before` takes: up to a "/", "-" or quoted space that fills
// most of what fits, else all that fits, never half a surrogate pair; all of it when not one character past its
// leading spaces fits.
qsizetype pieceThatFits(QStringView run, const QString& before, double width, const CommandLines::Measure& measure)
{
    qsizetype lead = 0;
    while (lead < run.size() && run[lead] == u' ')
        ++lead;
    qsizetype fits = std::min(lead + 1, run.size());
    if (measure(before + run.first(fits).toString()) > width)
        return run.size();
    while (fits < run.size() && measure(before + run.first(fits + 1).toString()) <= width)
        ++fits;
    if (fits < run.size() && run[fits].isLowSurrogate() && fits > lead + 1)
        --fits;
    for (qsizetype at = fits; at > lead + 1; --at) {
        if (run[at - 1] == u'/' || run[at - 1] == u'-' || run[at - 1] == u' ') {
            if (at * 2 > fits)
                return at;
            break;
        }
    }
    return fits;
}

} // namespace

CommandLines::Shown CommandLines::layout(const QString& text, double width, const Measure& measure)
{
    Shown shown;
    shown.text.reserve(text.size());
    shown.source.reserve(std::size_t(text.size()));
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
        // Where each line after the first starts, and whether a space of the text makes way for its break.
        struct Break {
            qsizetype at;
            bool atSpace;
        };
        std::vector<Break> breaks;
        const auto before = [&] { return breaks.empty() ? QString() : indent; };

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
            if (measure(before() + run.toString()) <= width) {
                lastFit = end;
                ++k;
                continue;
            }
            if (lastFit >= 0) {
                breaks.push_back({lastFit, true});
                lineStart = lastFit + 1;
                lastFit = -1;
                continue; // the same word starts the next line
            }
            // One word alone is wider than the box: it is broken here, so that each of its lines keeps
            // the indent, which a break the layout made would not.
            const qsizetype piece = pieceThatFits(run, before(), width, measure);
            if (piece >= run.size()) {
                // Not one character of it fits: it keeps a line of its own, as it is.
                lastFit = end;
                ++k;
                continue;
            }
            lineStart += piece;
            breaks.push_back({lineStart, false});
        }

        qsizetype from = 0;
        const auto copy = [&](qsizetype to) {
            shown.text += paragraph.sliced(from, to - from);
            for (qsizetype i = from; i < to; ++i)
                shown.source.push_back(paragraphStart + i);
        };
        for (const Break& line : breaks) {
            copy(line.at);
            shown.text += u'\n';
            shown.source.push_back(line.atSpace ? paragraphStart + line.at : -1);
            shown.text += indent;
            shown.source.insert(shown.source.end(), std::size_t(indent.size()), -1);
            from = line.at + (line.atSpace ? 1 : 0);
        }
        copy(paragraph.size());
        if (paragraphEnd < text.size()) {
            shown.text += u'\n';
            shown.source.push_back(paragraphEnd);
        }
        paragraphStart = paragraphEnd + 1;
    }
    return shown;
}

QString CommandLines::wrapped(const QString& text, double width, const Measure& measure)
{
    return layout(text, width, measure).text;
}

QString CommandLines::textBetween(const QString& text, double width, const Measure& measure, qsizetype start, qsizetype end)
{
    const Shown shown = layout(text, width, measure);
    const qsizetype to = std::min<qsizetype>(end, qsizetype(shown.source.size()));
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = std::max<qsizetype>(start, 0); i < to; ++i) {
        const qsizetype at = shown.source[std::size_t(i)];
        if (at < 0)
            continue;
        if (first < 0)
            first = at;
        last = at;
    }
    return first < 0 ? QString() : text.mid(first, last - first + 1);
}

} // namespace sorvaline
