#pragma once
// Why the growth log could not be written or read.
#include <QtGlobal>

namespace sorvaline {

struct GrowthStoreError {
    enum class Kind { writeFailed, unreadable, corruptLine };

    Kind kind = Kind::writeFailed;
    // The system error number, or for corruptLine the line number counted from 1.
    qint64 value = 0;

    static GrowthStoreError writeFailed(int error) { return {Kind::writeFailed, error}; }
    static GrowthStoreError unreadable(int error) { return {Kind::unreadable, error}; }
    static GrowthStoreError corruptLine(qint64 line) { return {Kind::corruptLine, line}; }

    bool operator==(const GrowthStoreError&) const = default;
};

} // namespace sorvaline
