/*
 * Splits, trims and tests text and reads process ids from it, holding no state. Trimming and the
 * blank test share isLineSpace, so they agree on what a space is.
 */
#include "system/ProcessText.h"

#include <limits>

namespace sorvaline::ProcessText {

namespace {

// The tab is named separately because Unicode classes it as a control character, not a space
// separator. A carriage return is not matched, so trimmed keeps it.
bool isLineSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QStringList lines(const QString& output)
{
    return output.split(u'\n', Qt::SkipEmptyParts);
}

QString trimmed(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isLineSpace(line[start]))
        ++start;
    while (end > start && isLineSpace(line[end - 1]))
        --end;
    return line.sliced(start, end - start);
}

bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (!isLineSpace(c) && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != QChar(0x85)
            && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            return false;
    return true;
}

std::optional<std::int32_t> parseProcessID(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The bound is one above the largest id so that "-2147483648" gets through; the check
        // after the sign refuses a plain "2147483648". Stopping here also keeps long digit runs
        // from overflowing.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool containsFragment(const QString& text, const QString& fragment)
{
    // An empty fragment is found in every text.
    return text.normalized(QString::NormalizationForm_C).contains(fragment.normalized(QString::NormalizationForm_C));
}

} // namespace sorvaline::ProcessText
