#pragma once
// The few window labels that send the user to a place of the Mac (Finder, a System Settings pane, "this
// Mac"), each with the place a Linux desktop has instead. The catalogue keeps the Mac's text as the key;
// every text not in this table shows as written, item descriptions included.
#include <QString>
#include <QStringView>

#include <span>

namespace sorvaline::PlatformLabels {

struct Counterpart {
    QStringView catalogued;
    QStringView here;
};

// On macOS every label names its own place: an empty table.
std::span<const Counterpart> macOS();
std::span<const Counterpart> linuxDesktop();
// The table of the platform this program was built for.
std::span<const Counterpart> current();

// The key shown for `key` where `table` applies: its counterpart, else `key` itself.
QString keyHere(const QString& key, std::span<const Counterpart> table = current());

} // namespace sorvaline::PlatformLabels
