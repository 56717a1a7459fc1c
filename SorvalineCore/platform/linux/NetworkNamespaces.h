#pragma once
// Entering another process's network namespace, to ask the kernel of the sockets made there.
#include "files/FileDescriptor.h"

namespace sorvaline::inuse {

// A diagnostics socket made in the network namespace `space` (a descriptor of it) by a short-lived thread
// that enters it; none where it cannot.
FileDescriptor diagnosticsByThread(int space);

// The same made by a forked child that joins the namespace's user namespace first, where that is a user
// namespace of the caller's own (the user's rootless container), which a process of several threads may
// not join. None elsewhere, or where it cannot be entered.
FileDescriptor diagnosticsByChild(int space);

} // namespace sorvaline::inuse
