#pragma once
// The byte count 0 as the interface shows it.
#include <QString>

namespace sorvaline {

class ZeroSize {
public:
    ZeroSize() = delete;
    static QString text();
};

} // namespace sorvaline
