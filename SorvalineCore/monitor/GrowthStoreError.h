#pragma once
// Why the growth log could not be written or read.
#include "files/SystemCallError.h"

#include <QtGlobal>

namespace sorvaline {

struct GrowthStoreError {
    enum class Kind { writeFailed, unreadable, corruptLine };

    Kind kind = Kind::writeFailed;
    SystemCallError failure; // writeFailed and unreadable: the call that failed
    qint64 line = 0;         // corruptLine: counted from 1

    static GrowthStoreError writeFailed(SystemCallError failure) { return {Kind::writeFailed, failure, 0}; }
    static GrowthStoreError unreadable(SystemCallError failure) { return {Kind::unreadable, failure, 0}; }
    static GrowthStoreError corruptLine(qint64 line) { return {Kind::corruptLine, {}, line}; }

    // The payload the log shows: the system error number, or the line number.
    qint64 value() const { return kind == Kind::corruptLine ? line : qint64(failure.error); }

    // By case and payload: which call failed is not part of what the error says.
    bool operator==(const GrowthStoreError& other) const { return kind == other.kind && value() == other.value(); }
};

} // namespace sorvaline
