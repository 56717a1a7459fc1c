#pragma once
// The error of an action on a scan item.
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace sorvaline {

struct ActionOutcome;

struct ActionError {
    enum class Kind { locked, commandFailed, logFailed, partiallyRemoved, irreversibleNotConfirmed, keptByDocker };

    Kind kind = Kind::locked;
    QString reason;        // locked, keptByDocker: a complete, already localized sentence
    qint32 status = 0;     // commandFailed
    QString standardError; // commandFailed; never part of the sentence
    std::shared_ptr<const ActionOutcome> outcome; // logFailed: the finished action, shared and never changed
    qint64 bytes = 0;      // partiallyRemoved: bytes removed before the failure
    bool tagsRemoved = false; // keptByDocker: the image stayed, but some of its tags went

    ActionError() = default;
    explicit ActionError(Kind kind) : kind(kind) {}

    static ActionError locked(QString reason)
    {
        ActionError error(Kind::locked);
        error.reason = std::move(reason);
        return error;
    }
    static ActionError commandFailed(qint32 status, QString standardError)
    {
        ActionError error(Kind::commandFailed);
        error.status = status;
        error.standardError = std::move(standardError);
        return error;
    }
    static ActionError logFailed(std::shared_ptr<const ActionOutcome> outcome)
    {
        ActionError error(Kind::logFailed);
        error.outcome = std::move(outcome);
        return error;
    }
    static ActionError logFailed(const ActionOutcome& outcome);
    static ActionError partiallyRemoved(qint64 bytes)
    {
        ActionError error(Kind::partiallyRemoved);
        error.bytes = bytes;
        return error;
    }
    // Docker ran the removal and the image is still there; `reason` says what went and what stayed.
    static ActionError keptByDocker(QString reason, bool tagsRemoved)
    {
        ActionError error(Kind::keptByDocker);
        error.reason = std::move(reason);
        error.tagsRemoved = tagsRemoved;
        return error;
    }
    static ActionError irreversibleNotConfirmed() { return ActionError(Kind::irreversibleNotConfirmed); }

    // The user-facing sentence of the case, in the user's language.
    QString description() const;

    // Equal in case and payload; the outcomes of two logFailed errors compare by value.
    bool operator==(const ActionError& other) const;
};

} // namespace sorvaline
