#pragma once
// A failed system call: which call, and the errno it left. Typed errors of a domain are built above it.
#include <string>
#include <system_error>

namespace sorvaline {

struct SystemCallError {
    const char* call = ""; // a literal: the name of the call
    int error = 0;

    // From the current errno (EIO when the call left none).
    static SystemCallError fromErrno(const char* call);

    std::error_code code() const { return {error, std::generic_category()}; }
    bool isPermissionDenied() const;
    bool isMissing() const; // ENOENT or ENOTDIR: nothing there
    bool isNoSpace() const; // ENOSPC or EDQUOT: the disk, or the user's share of it, is full
    static bool isNoSpace(int error);
    std::string describe() const;

    bool operator==(const SystemCallError& other) const;
};

} // namespace sorvaline
