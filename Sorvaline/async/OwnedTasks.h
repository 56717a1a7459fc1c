#pragma once
// The tasks an object has started and nobody else awaits. The owner keeps one as its last member:
// when the owner goes, its tasks are stopped, and each ends at its next guarded resumption (by
// TaskStopped) instead of running on into the gone owner. A failure a task throws is logged.
// Confined to the owner's thread.
#include <QFuture>
#include <QLoggingCategory>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "async/Completion.h"

namespace sorvaline {

Q_DECLARE_LOGGING_CATEGORY(ownedTaskLog)

// Ends a task whose owner has gone; never logged as a failure.
struct TaskStopped : std::exception {
    const char* what() const noexcept override { return "the task's owner has gone"; }
};

class OwnedTasks {
public:
    OwnedTasks();
    // Stops every task in flight; none of them resumes into the owner again.
    ~OwnedTasks();
    OwnedTasks(const OwnedTasks&) = delete;
    OwnedTasks& operator=(const OwnedTasks&) = delete;

    // Keeps an already started task (tasks start eagerly) until it ends.
    void start(QCoro::Task<> task, const char* what);
    // Tasks started here that have not ended yet.
    std::size_t running() const { return state_->running; }
    // Stopped with the owner, for work that can end early.
    std::stop_token stopToken() const { return state_->stop.get_token(); }
    bool isStopped() const { return state_->stop.stop_requested(); }

    // What the awaited work yields, or TaskStopped when the owner went while it was awaited: the
    // one await after which an owner's coroutine may touch the owner again.
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task) const
    {
        return guarded(state_, std::move(task));
    }
    template <typename T>
    QCoro::Task<T> guard(QFuture<T> future) const
    {
        return guarded(state_, awaitFuture(std::move(future)));
    }
    QCoro::Task<> guard(std::shared_ptr<Completion> completion) const
    {
        return guarded(state_, awaitCompletion(std::move(completion)));
    }

private:
    struct State {
        std::stop_source stop;
        std::size_t running = 0;
    };

    template <typename T>
    static QCoro::Task<T> guarded(std::shared_ptr<const State> state, QCoro::Task<T> task)
    {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (state->stop.stop_requested())
                throw TaskStopped();
        } else {
            T value = co_await task;
            if (state->stop.stop_requested())
                throw TaskStopped();
            co_return value;
        }
    }
    template <typename T>
    static QCoro::Task<T> awaitFuture(QFuture<T> future)
    {
        if constexpr (std::is_void_v<T>)
            co_await future;
        else
            co_return co_await future;
    }
    // The completion is held until it completes, whoever else lets go of it.
    static QCoro::Task<> awaitCompletion(std::shared_ptr<Completion> completion) { co_await *completion; }
    static QCoro::Task<> own(std::shared_ptr<State> state, QCoro::Task<> task, const char* what);

    std::shared_ptr<State> state_;
};

} // namespace sorvaline
