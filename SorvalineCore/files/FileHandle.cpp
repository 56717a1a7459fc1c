/*
 * Turns an open file into a kernel handle and opens that handle through another mount, on Linux
 * only; a failure of either call yields a closed descriptor.
 */
#include "files/FileHandle.h"

#include <fcntl.h>

#include <cstddef>

namespace sorvaline {

FileDescriptor reopenThrough(int file, int mount)
{
#if defined(__linux__)
    alignas(file_handle) std::byte storage[sizeof(file_handle) + MAX_HANDLE_SZ] {};
    auto* handle = reinterpret_cast<file_handle*>(storage);
    // The kernel reads this as the room behind the header and refuses when it is too small.
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountID = 0;
    if (::name_to_handle_at(file, "", handle, &mountID, AT_EMPTY_PATH) != 0)
        return FileDescriptor();
    return FileDescriptor(::open_by_handle_at(mount, handle, O_PATH | O_CLOEXEC));
#else
    (void)file;
    (void)mount;
    return FileDescriptor();
#endif
}

} // namespace sorvaline
