#pragma once
// Waits for a process the test did not start as its child (a daemon that forked, a container's monitor) to
// end: whatever it writes into must stay until it has.
#include "files/FileDescriptor.h"
#include "files/FileStatus.h"

#include <poll.h>

#include <cerrno>

namespace sorvaline::test {

// Whether it ended within the limit; an invalid handle (no such process) has nothing to wait for.
inline bool waitUntilEnded(const FileDescriptor& handle, int limitMs)
{
    if (!handle.isOpen())
        return true;
    pollfd ended{handle.get(), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, limitMs)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

} // namespace sorvaline::test
