#pragma once
// The part of a support message's body that the mail fallback sheet shows.
#include <QString>

namespace sorvaline::MailFallbackText {

// The text after the last line that holds only "--"; the whole body when there is none.
inline QString diagnosticsPart(const QString& body)
{
    static const QString separator = QStringLiteral("\n--\n");
    const qsizetype at = body.lastIndexOf(separator);
    return at < 0 ? body : body.mid(at + separator.size());
}

} // namespace sorvaline::MailFallbackText
