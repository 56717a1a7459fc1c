#pragma once
// The error of the deletion log.
#include <QString>

#include <cstdint>
#include <utility>

namespace sorvaline {

struct DeletionLogError {
    enum class Kind { invalidKind, corruptLine, unreadable, writeFailed };

    Kind kind = Kind::unreadable;
    QString recordKind; // invalidKind: the kind that was refused
    qint64 line = 0;    // corruptLine: the line number

    DeletionLogError() = default;
    explicit DeletionLogError(Kind kind) : kind(kind) {}
    static DeletionLogError invalidKind(QString recordKind)
    {
        DeletionLogError error(Kind::invalidKind);
        error.recordKind = std::move(recordKind);
        return error;
    }
    static DeletionLogError corruptLine(qint64 line)
    {
        DeletionLogError error(Kind::corruptLine);
        error.line = line;
        return error;
    }

    // The user-facing sentence of the case, in the user's language.
    QString description() const;

    bool operator==(const DeletionLogError&) const = default;
};

} // namespace sorvaline
