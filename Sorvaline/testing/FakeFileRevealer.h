#pragma once
// A file revealer for tests: keeps every request.
#include "services/FileRevealing.h"

#include <QFuture>

namespace sorvaline::testing {

class FakeFileRevealer : public FileRevealing {
public:
    std::vector<std::vector<std::filesystem::path>> requests;
    bool shows = true;

    QFuture<bool> reveal(const std::vector<std::filesystem::path>& paths) override
    {
        requests.push_back(paths);
        return QtFuture::makeReadyFuture(shows);
    }
};

} // namespace sorvaline::testing
