#pragma once
// A pending "Empty Now" question: the bytes it names and the entries it covers, both as they were
// when the user asked, so the answer empties what the question showed.
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace sorvaline {

struct EmptyConfirmation {
    QString id;
    std::int64_t bytes = 0;
    QSet<QUuid> entryIDs;

    bool operator==(const EmptyConfirmation&) const = default;
};

} // namespace sorvaline
