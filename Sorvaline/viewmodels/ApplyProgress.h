#pragma once
// Progress of a running batch: the current item's position, the batch size and its title.
#include <QString>

namespace sorvaline {

struct ApplyProgress {
    int completed = 0;
    int total = 0;
    QString currentTitle;

    bool operator==(const ApplyProgress&) const = default;
};

} // namespace sorvaline
