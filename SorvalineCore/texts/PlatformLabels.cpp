#include "texts/PlatformLabels.h"

namespace sorvaline::PlatformLabels {
namespace {

// Written as the catalogue reads: the Mac's text, then the Linux desktop's.
constexpr Counterpart linuxTable[] = {
    {u"Show in Finder", u"Show in Folder"},
    {u"Scan this Mac (%@)", u"Scan this computer (%@)"},
    {u"FREE ON THIS MAC", u"FREE ON THIS COMPUTER"},
    {u"Free on this Mac", u"Free on this computer"},
    {u"Your Mac needs this", u"Your computer needs this"},
    {u"Not shown by macOS", u"Not shown by the system"},
    {u"macOS and your apps use this. Shown, never offered.", u"The system and your apps use this. Shown, never offered."},
    {u"Space macOS does not let apps measure.", u"Space the system does not let apps measure."},
    // Launch at login is an XDG autostart entry, which the desktop lists among its startup applications.
    {u"Appears in System Settings > General > Login Items.", u"Appears in your desktop\u2019s startup applications."},
};

} // namespace

std::span<const Counterpart> macOS() { return {}; }

std::span<const Counterpart> linuxDesktop() { return linuxTable; }

std::span<const Counterpart> current()
{
#if defined(__APPLE__)
    return macOS();
#else
    return linuxDesktop();
#endif
}

QString keyHere(const QString& key, std::span<const Counterpart> table)
{
    for (const Counterpart& counterpart : table)
        if (counterpart.catalogued == key)
            return counterpart.here.toString();
    return key;
}

} // namespace sorvaline::PlatformLabels
