#pragma once
// An application whose running state can lock scan items: its display name and how to recognise it.
#include <QString>
#include <QStringList>

namespace sorvaline {

struct AgentApp {
    QString name;                 // shown in lock texts
    QStringList processFragments; // substrings of a command path that mark its processes
    QStringList bundleIDs;        // its entries among the running applications

    bool operator==(const AgentApp&) const = default;
};

} // namespace sorvaline
