#pragma once
// The texts shown with an item: what it is, what removing it does, how to get it back.
#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

namespace sorvaline {

struct Explanation {
    QString what;
    QString ifRemoved;
    std::optional<QString> howToRegain;

    QJsonObject toJson() const;
    static std::expected<Explanation, QString> fromJson(const QJsonValue& json);

    bool operator==(const Explanation&) const = default;
};

} // namespace sorvaline
