/*
 * Replaces the process's statx with one that tallies calls by the last path component while a
 * StatusReads lives, then forwards them to the kernel by raw syscall. The constructor empties the
 * shared map and raises the flag, and the destructor lowers it; the mutex guards the map, since
 * reads may come from several threads.
 */
#include "StatusReads.h"

#include "files/FileStatus.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string_view>

namespace {

std::atomic<bool> counting{false};
std::mutex mutex;
std::map<std::string, int>& counts()
{
    static std::map<std::string, int> byName;
    return byName;
}

} // namespace

// Stands in for the C library's statx in this test program, so that every call the core makes passes here.
extern "C" int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* buffer) noexcept
{
    if (counting.load(std::memory_order_acquire) && path[0] != '\0') {
        std::string_view name(path);
        // "/a/b/c.txt" is counted under "c.txt"; a path without a slash is its own key.
        if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        std::lock_guard lock(mutex);
        ++counts()[std::string(name)];
    }
    return int(::syscall(SYS_statx, folder, path, flags, mask, buffer));
}

namespace sorvaline::test {

StatusReads::StatusReads()
{
    std::lock_guard lock(mutex);
    counts().clear();
    counting.store(true, std::memory_order_release);
}

StatusReads::~StatusReads()
{
    counting.store(false, std::memory_order_release);
}

int StatusReads::of(const std::string& name) const
{
    std::lock_guard lock(mutex);
    const auto found = counts().find(name);
    return found == counts().end() ? 0 : found->second;
}

bool StatusReads::countable(const std::filesystem::path& existing)
{
    const StatusReads reads;
    // The left operand must run first: it makes the read that of() then looks up.
    return statusOf(existing, FollowLinks::no) && reads.of(existing.filename().string()) > 0;
}

} // namespace sorvaline::test
