#include "viewmodels/ValueAndUnit.h"

namespace sorvaline {

ValueAndUnit splitValueAndUnit(const QString& text)
{
    // Walk back by code point so a surrogate pair is judged as one character.
    for (qsizetype end = text.size(); end > 0;) {
        qsizetype start = end - 1;
        char32_t c = text.at(start).unicode();
        if (text.at(start).isLowSurrogate() && start > 0 && text.at(start - 1).isHighSurrogate()) {
            --start;
            c = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
        }
        if (QChar::isSpace(c))
            return {text.left(start).trimmed(), text.mid(end).trimmed()};
        end = start;
    }
    return {text, {}};
}

} // namespace sorvaline
