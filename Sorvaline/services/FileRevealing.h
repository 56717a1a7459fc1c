#pragma once
// Shows files in the desktop's file manager, selected, without opening them.
#include <QFuture>

#include <filesystem>
#include <vector>

namespace sorvaline {

class FileRevealing {
public:
    virtual ~FileRevealing() = default;
    // Does not wait for the file manager; the future tells whether anything showed them.
    virtual QFuture<bool> reveal(const std::vector<std::filesystem::path>& paths) = 0;
};

} // namespace sorvaline
