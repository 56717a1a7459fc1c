/*
 * Fills a table of system paths for macOS or Linux from a home folder and a root. forMacOS() and
 * forLinux() only join paths and never look at the disk, so either can be built on either system;
 * current() picks one at compile time and, outside macOS, lets the environment move the settings
 * folder.
 */
#include "platform/PlatformLayout.h"

#include <cstdlib>

namespace sorvaline {

namespace {

// Joining with an absolute right-hand path would discard the root: /tmp/t joined with /opt is
// /opt. relative_path() strips the leading slash first, giving /tmp/t/opt.
std::filesystem::path under(const std::filesystem::path& root, const std::filesystem::path& absolute)
{
    return root / absolute.relative_path();
}

} // namespace

PlatformLayout PlatformLayout::forMacOS(const std::filesystem::path& home, const std::filesystem::path& root)
{
    PlatformLayout layout;
    layout.kind = Kind::macOS;
    layout.volumeMountFolders = {under(root, "/Volumes")};
    layout.applicationFolders = {under(root, "/Applications")};
    layout.usersFolder = under(root, "/Users");
    // Home is used as given, not placed under root, so a caller with another root must pass a home
    // that already lies inside it.
    layout.settingsFolder = home / "Library" / "Preferences";
    layout.dockerCandidates = {under(root, "/usr/local/bin/docker"), under(root, "/opt/homebrew/bin/docker"),
                               under(root, "/Applications/Docker.app/Contents/Resources/bin/docker")};
    layout.ghCandidates = {under(root, "/opt/homebrew/bin/gh"), under(root, "/usr/local/bin/gh")};
    layout.lsofCandidates = {under(root, "/usr/sbin/lsof")};
    return layout;
}

PlatformLayout PlatformLayout::forLinux(const std::filesystem::path& home, const std::filesystem::path& root)
{
    PlatformLayout layout;
    layout.kind = Kind::linuxDesktop;
    layout.volumeMountFolders = {under(root, "/media"), under(root, "/run/media"), under(root, "/mnt")};
    layout.applicationFolders = {under(root, "/usr/share/applications"), under(root, "/opt")};
    layout.usersFolder = under(root, "/home");
    layout.settingsFolder = home / ".config";
    layout.dockerCandidates = {under(root, "/usr/bin/docker"), under(root, "/usr/local/bin/docker")};
    layout.ghCandidates = {under(root, "/usr/bin/gh"), under(root, "/usr/local/bin/gh")};
    layout.lsofCandidates = {under(root, "/usr/bin/lsof"), under(root, "/usr/sbin/lsof")};
    return layout;
}

PlatformLayout PlatformLayout::current(const std::filesystem::path& home)
{
#if defined(__APPLE__)
    return forMacOS(home);
#else
    // Any system other than Apple's gets the Linux layout.
    PlatformLayout layout = forLinux(home);
    // XDG_CONFIG_HOME only counts when it is absolute, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        layout.settingsFolder = xdg;
    return layout;
#endif
}

} // namespace sorvaline
