/*
 * Grows two spellings of one text side by side, because whether percent signs must be doubled is
 * known only once a value is appended.
 */
#include "texts/LocalizationValue.h"

#include <utility>

namespace sorvaline {

// key_ is declared before plain_, so it copies the parameter before plain_ moves from it.
LocalizationValue::LocalizationValue(QString key, std::vector<Argument> arguments)
    : key_(key), plain_(std::move(key)), arguments_(std::move(arguments))
{
}

LocalizationValue& LocalizationValue::appendLiteral(QStringView text)
{
    plain_ += text;
    for (QChar c : text) {
        key_ += c;
        if (c == u'%')
            key_ += c;
    }
    return *this;
}

LocalizationValue& LocalizationValue::appendString(const QString& value)
{
    key_ += u"%@";
    arguments_.emplace_back(value);
    return *this;
}

LocalizationValue& LocalizationValue::appendInt64(qint64 value)
{
    key_ += u"%lld";
    arguments_.emplace_back(value);
    return *this;
}

LocalizationValue& LocalizationValue::appendInt32(qint32 value)
{
    key_ += u"%d";
    arguments_.emplace_back(value);
    return *this;
}

} // namespace sorvaline
