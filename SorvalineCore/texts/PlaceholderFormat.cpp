/*
 * Scans text for percent sequences and either lists the placeholders or fills them in. The
 * scanning functions all go through readToken, which classifies one sequence and gives its length,
 * so checking and substitution agree on what a placeholder is. They differ on a malformed
 * sequence: parse rejects the whole text, while hasPlaceholder and substitute step past the
 * percent sign and go on. Plain placeholders take their index from a running counter, positional
 * ones from the number written.
 */
#include "texts/PlaceholderFormat.h"

#include <QString>

#include <set>

namespace sorvaline::PlaceholderFormat {
namespace {

struct Token {
    enum class Kind { percent, placeholder, invalid } kind = Kind::invalid;
    // A length of 1 lets a caller that meets an invalid token skip the percent sign alone and read
    // on from the next character.
    qsizetype length = 1;
    int position = 0; // 1-based for "%n$", 0 for a plain placeholder
    Type type = Type::string;
};

// Reads the conversion after "%" (and after "n$" for a positional one).
bool readConversion(QStringView text, qsizetype at, Token& token)
{
    const QStringView rest = text.mid(at);
    if (rest.startsWith(u'@')) {
        token.type = Type::string;
        token.length = at + 1;
    } else if (rest.startsWith(u"lld")) {
        token.type = Type::int64;
        // Lengths count from the percent sign, so a position is covered too: in "%2$lld" the
        // conversion starts at 3 and the length is 6.
        token.length = at + 3;
    } else if (rest.startsWith(u'd')) {
        token.type = Type::int32;
        token.length = at + 1;
    } else {
        return false;
    }
    token.kind = Token::Kind::placeholder;
    return true;
}

// text starts with "%".
Token readToken(QStringView text)
{
    Token token;
    if (text.size() > 1 && text[1] == u'%') {
        token.kind = Token::Kind::percent;
        token.length = 2;
        return token;
    }
    qsizetype at = 1;
    int position = 0;
    // isDigit also accepts digits of other scripts, which the subtraction would misread. The bound
    // prevents overflow: position can reach 9999 at most, and a further digit then fails the check
    // for "$".
    while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128 && position < 1000) {
        position = position * 10 + (text[at].unicode() - u'0');
        ++at;
    }
    if (at > 1) {
        if (at >= text.size() || text[at] != u'$' || position == 0)
            return {};
        token.position = position;
        ++at;
    }
    if (!readConversion(text, at, token))
        return {};
    return token;
}

QString argumentText(const LocalizationValue::Argument& argument)
{
    if (const auto* text = std::get_if<QString>(&argument))
        return *text;
    if (const auto* value = std::get_if<qint64>(&argument))
        return QString::number(*value);
    return QString::number(std::get<qint32>(argument));
}

} // namespace

std::optional<std::vector<Placeholder>> parse(QStringView format)
{
    std::vector<Placeholder> out;
    bool positional = false;
    bool plain = false;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        const Token token = readToken(format.mid(i));
        if (token.kind == Token::Kind::invalid)
            return std::nullopt;
        if (token.kind == Token::Kind::placeholder) {
            if (token.position > 0) {
                positional = true;
                out.push_back({token.position - 1, token.type});
            } else {
                plain = true;
                out.push_back({next++, token.type});
            }
        }
        // The loop's own increment adds the last step, so "%%" advances by 2 and its second sign
        // starts no new sequence.
        i += token.length - 1;
    }
    if (positional && plain)
        return std::nullopt;
    return out;
}

bool sameArguments(QStringView key, QStringView translation)
{
    const auto expected = parse(key);
    const auto given = parse(translation);
    if (!expected || !given)
        return false;
    // A set, so that a translation may repeat an argument. For the key "%@ %lld", "%2$lld %1$@"
    // gives the indexes 1 and 0, and both are used; "%1$@ %1$@" leaves one unused and fails.
    std::set<int> used;
    for (const Placeholder& p : *given) {
        if (p.index >= int(expected->size()) || (*expected)[size_t(p.index)].type != p.type)
            return false;
        used.insert(p.index);
    }
    return used.size() == expected->size();
}

bool hasPlaceholder(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        const Token token = readToken(text.mid(i));
        if (token.kind == Token::Kind::placeholder)
            return true;
        if (token.kind == Token::Kind::percent)
            ++i;
    }
    return false;
}

QString substitute(QStringView format, const std::vector<LocalizationValue::Argument>& arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            out += format.mid(i);
            break;
        }
        out += format.mid(i, percent - i);
        const Token token = readToken(format.mid(percent));
        if (token.kind == Token::Kind::percent) {
            out += u'%';
        } else if (token.kind == Token::Kind::placeholder) {
            // Only plain placeholders advance the counter.
            const size_t index = token.position > 0 ? size_t(token.position - 1) : next++;
            if (index < arguments.size())
                out += argumentText(arguments[index]);
            else
                out += format.mid(percent, token.length);
        } else {
            out += u'%';
        }
        i = percent + token.length;
    }
    return out;
}

} // namespace sorvaline::PlaceholderFormat
