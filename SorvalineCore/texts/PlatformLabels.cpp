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
    // Xcode and the simulators have nothing here; the sources developer mode adds that find something do.
    {u"Adds coding agents, worktrees, Xcode, simulators, package caches and Docker. Applies to the next scan.",
     u"Adds coding agents, worktrees, package caches, build artifacts, editor caches, Android emulators and Docker. "
     u"Applies to the next scan."},
    // Here the coding tools' processes are known by the command paths of Claude Code and Codex alone.
    {u"A running Claude Code, Codex, Cursor or Xcode process is using this worktree. Close it to clean this up.",
     u"A running Claude Code or Codex process is using this worktree. Close it to clean this up."},
    {u"See what is filling your Mac", u"See what is filling your computer"},
    {u"The scan only reads sizes. Nothing leaves this Mac.", u"The scan only reads sizes. Nothing leaves this computer."},
    {u"The server runs on this Mac and talks only through standard input and output.",
     u"The server runs on this computer and talks only through standard input and output."},
    {u"Uses your own gh login. Branch names and commit IDs are sent to GitHub; nothing else leaves this Mac.",
     u"Uses your own gh login. Branch names and commit IDs are sent to GitHub; nothing else leaves this computer."},
    {u"Your email app opens with your Mac\u2019s version details filled in. You see everything before it is sent. "
     u"Replies come from %@.",
     u"Your email app opens with your computer\u2019s version details filled in. You see everything before it is "
     u"sent. Replies come from %@."},
    {u"If %@ crashes, a report helps us find the cause. Paths are replaced before anything leaves this Mac. Reports "
     u"go only to %@, the crash-report server this build is set up with.",
     u"If %@ crashes, a report helps us find the cause. Paths are replaced before anything leaves this computer. "
     u"Reports go only to %@, the crash-report server this build is set up with."},
    {u"If %@ crashes, a report helps us find the cause. Paths are replaced before anything leaves this Mac. Reports "
     u"go only to the crash-report server this build is set up with.",
     u"If %@ crashes, a report helps us find the cause. Paths are replaced before anything leaves this computer. "
     u"Reports go only to the crash-report server this build is set up with."},
    // The crash page's picture of a report: its system line as a report from here reads.
    {u"macOS 26.0 \u00B7 Apple silicon", u"Linux 6.1 \u00B7 x86-64"},
    // No access gate here: the first launch asks for no permission, so none has a screen.
    {u"Each permission gets its own short screen, so you know which macOS windows to expect.",
     u"No permission screens: the first launch opens on a welcome screen, and no system window asks for access."},
    // Alerts live in the tray icon's menu, which a desktop without a tray does not show.
    {u"Notifications are off for %@. Alerts still appear in the menu bar.",
     u"Notifications are off for %@. Alerts still appear in its tray icon\u2019s menu, on desktops that show a tray."},
    {u"Help \u203A Report a Problem and Suggest a Feature open your email app with your Mac\u2019s details filled in.",
     u"Help \u203A Report a Problem and Suggest a Feature open your email app with your computer\u2019s details "
     u"filled in."},
    {u"Shows what can be freed on this Mac. Scanning only reads; cleaning needs --apply.",
     u"Shows what can be freed on this computer. Scanning only reads; cleaning needs --apply."},
    {u"macOS clears this itself when space runs low. If you remove it now, it comes back right away.",
     u"The system clears this itself when space runs low. If you remove it now, it comes back right away."},
    {u"macOS did not allow this to be removed. Nothing was removed.",
     u"The system did not allow this to be removed. Nothing was removed."},
    // No switch here gives an app more to read, so the step is left out.
    {u"Some files here could not be read. Grant Full Disk Access to include it.", u"Some files here could not be read."},
    {u"Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it.",
     u"Some files here could not be read, so the size is partial."},
    // The places named are where the tools keep them here (the platform layout's tool places).
    {u"Log files that an app or macOS writes to your Library/Logs folder.",
     u"Log files that an app or a tool writes to a logs folder of its own, such as one in ~/.local/state."},
    {u"Temporary files that an app keeps in your Library/Caches folder.",
     u"Temporary files that an app keeps in your ~/.cache folder."},
    {u"Temporary files that a sandboxed app keeps in its own container.",
     u"Temporary files that a Flatpak or Snap app keeps in its own cache folder."},
    {u"Files that a developer tool keeps in your Library/Caches folder, such as environments, test browsers or models.",
     u"Files that a developer tool keeps in your ~/.cache folder, such as environments, test browsers or models."},
    {u"Settings, databases and downloaded content that apps keep in your Library/Application Support folder.",
     u"Settings, databases and downloaded content that apps keep in your ~/.config and ~/.local/share folders."},
    {u"Apps and macOS start new log files the next time they need them.",
     u"Apps and the system start new log files the next time they need them."},
    {u"macOS caches", u"System caches"},
    {u"macOS manages these and clears them when space is low.",
     u"The system manages these and clears them when space is low."},
    {u"iPhone and iPad backups that Finder made on this Mac.", u"iPhone and iPad backups made on this computer."},
    {u"Temporary files that apps and macOS leave in your temporary folder.",
     u"Temporary files that apps and the system leave in your temporary folder."},
    {u"A model that Ollama downloaded to run on this Mac.", u"A model that Ollama downloaded to run on this computer."},
    {u"A model that LM Studio downloaded to run on this Mac.",
     u"A model that LM Studio downloaded to run on this computer."},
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
