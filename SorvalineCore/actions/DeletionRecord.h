#pragma once
// One removal as the deletion log keeps it.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace sorvaline {

struct DeletionRecord {
    QDateTime at;
    QString itemID;
    QString title;
    std::int64_t bytes = 0;
    QString kind; // one of acceptedKinds(), exactly
    bool irreversible = false;

    // "quarantine", "archive", "direct", "command".
    static const QStringList& acceptedKinds();

    // One compact JSON object with sorted keys, slashes unescaped, the date in whole seconds; no line feed.
    QByteArray encodedLine() const;
    // Every key required, the date without a fraction; the kind is not checked here.
    static std::optional<DeletionRecord> decodeLine(const QByteArray& line);

    bool operator==(const DeletionRecord&) const = default;
};

} // namespace sorvaline
