#pragma once
// A local Time Machine snapshot: its full name and the moment its name encodes.
#include <QDateTime>
#include <QString>

#include <optional>

namespace sorvaline {

struct LocalSnapshot {
    QString name;
    std::optional<QDateTime> date; // none when the date text is not a real moment

    bool operator==(const LocalSnapshot&) const = default;
};

} // namespace sorvaline
