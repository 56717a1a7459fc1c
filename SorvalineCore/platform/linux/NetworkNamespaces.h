#pragma once
// Entering another process's network namespace, to ask the kernel of the sockets made there.
#include "files/FileDescriptor.h"

namespace sorvaline::inuse {

// A diagnostics socket made in the network namespace `space` (a descriptor of it): by a short-lived
// thread that enters it, else, where the namespace belongs to a user namespace of the caller's own (the
// user's rootless container), by a forked child that joins both. None where it cannot be entered.
FileDescriptor diagnosticsEntering(int space);

} // namespace sorvaline::inuse
