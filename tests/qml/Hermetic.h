#pragma once
// Keeps a test process away from the real home folder, settings and desktop session.
#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

// The home, settings, cache (where Qt keeps compiled QML) and runtime folders, on any display.
inline void useScratchFolders(const QTemporaryDir& scratch)
{
    const QByteArray home = scratch.path().toUtf8();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.constData(), 1);
    // The desktop's own appearance must not leak into what the tests see.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

inline void useScratchHome(const QTemporaryDir& scratch)
{
    useScratchFolders(scratch);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
