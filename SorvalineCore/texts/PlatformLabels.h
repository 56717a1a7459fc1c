#pragma once
// The catalogue's texts that name the Mac, macOS, Finder or a System Settings pane, each with what a Linux
// desktop has instead (this computer, the system, the file manager, the desktop's settings). The catalogue
// keeps the Mac's text as the key; every text not in this table shows as written. A text whose step has no
// Linux counterpart has no entry: the window never reaches it here.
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
