#pragma once
// A monitoring alert as shown: its kind and its already localized title and body.
#include "monitor/AlertKind.h"

#include <QHash>
#include <QString>

namespace sorvaline {

struct Alert {
    AlertKind kind;
    QString title;
    QString body;

    // Words any kind; `titles` names the items of the growth and untouched alerts (the id itself
    // when the map has no entry).
    static Alert forKind(const AlertKind& kind, const QHash<QString, QString>& titles);
    // The alert of a scheduled cleanup; only worth making when something was moved.
    static Alert cleanupMoved(const CleanupTotals& quarantined, const CleanupTotals& archived);

    bool operator==(const Alert&) const = default;
};

} // namespace sorvaline
