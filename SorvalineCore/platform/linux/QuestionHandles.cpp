/*
 * Keeps one process-wide multiset of descriptor numbers behind one mutex, which add, remove and
 * holds each lock for their whole lookup or change.
 */
#include "platform/linux/QuestionHandles.h"

#include <mutex>
#include <set>

namespace sorvaline::inuse::QuestionHandles {

namespace {

std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

std::multiset<int>& held()
{
    static std::multiset<int> fds;
    return fds;
}

} // namespace

void add(int fd)
{
    if (fd < 0)
        return;
    const std::lock_guard lock(guard());
    held().insert(fd);
}

void remove(int fd)
{
    if (fd < 0)
        return;
    const std::lock_guard lock(guard());
    // Erasing by iterator drops one entry; erasing by value would drop every equal one.
    if (const auto found = held().find(fd); found != held().end())
        held().erase(found);
}

bool holds(int fd)
{
    const std::lock_guard lock(guard());
    return held().contains(fd);
}

} // namespace sorvaline::inuse::QuestionHandles
