#pragma once
// The store operation lock was not obtained in time.
#include <QString>

namespace sorvaline {

struct StoreOperationError {
    enum class Kind { busy };
    Kind kind = Kind::busy;

    static StoreOperationError busy() { return {Kind::busy}; }

    QString errorDescription() const;

    bool operator==(const StoreOperationError&) const = default;
};

} // namespace sorvaline
