#pragma once
// A catalogue text before localization: the English key with printf-style placeholders and the
// values that go into them, in order.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <variant>
#include <vector>

namespace sorvaline {

class LocalizationValue {
public:
    // QString fills "%@", qint64 fills "%lld", qint32 fills "%d".
    using Argument = std::variant<QString, qint64, qint32>;

    LocalizationValue() = default;
    // A ready key, written as it stands in the catalogue (percent signs already doubled where the
    // key has arguments).
    explicit LocalizationValue(QString key, std::vector<Argument> arguments = {});

    // Builder: literal pieces have their percent signs doubled once a value is inserted; a value
    // adds its placeholder to the key and itself to the arguments.
    LocalizationValue& appendLiteral(QStringView text);
    LocalizationValue& appendString(const QString& value);
    LocalizationValue& appendInt64(qint64 value);
    LocalizationValue& appendInt32(qint32 value);

    // A text without inserted values is its own key, taken unchanged.
    QString key() const { return arguments_.empty() ? plain_ : key_; }
    const std::vector<Argument>& arguments() const { return arguments_; }

    bool operator==(const LocalizationValue& other) const
    {
        return key() == other.key() && arguments_ == other.arguments_;
    }

private:
    QString key_;   // with placeholders and doubled percent signs
    QString plain_; // the literal pieces as written, for a value without arguments
    std::vector<Argument> arguments_;
};

} // namespace sorvaline
