#pragma once
// A lock file that could not be prepared or locked. Each store turns it into an error of its own.
#include <filesystem>

namespace sorvaline {

struct FileLockError {
    std::filesystem::path path; // the lock file

    bool operator==(const FileLockError&) const = default;
};

} // namespace sorvaline
