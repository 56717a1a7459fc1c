#pragma once
// The whole program from its arguments to its exit status: one instance per user, one window over the
// application model, the tray while monitoring is on, and a quit that waits for a running batch, whether
// it comes from the menu, the tray or SIGTERM. The end-to-end suite runs exactly this start-up and drives
// the window it shows.
#include <functional>

class QQuickWindow;

namespace sorvaline {

// `onWindowShown` runs once the window is shown and launching has finished, before the event loop.
int runProgram(int argc, char** argv, const std::function<void(QQuickWindow&)>& onWindowShown = {});

} // namespace sorvaline
