/*
 * Each started task lives in a coroutine frame of its own, which shares one state with the owner:
 * the stop flag and the count of running tasks.
 */
#include "async/OwnedTasks.h"

namespace sorvaline {

Q_LOGGING_CATEGORY(ownedTaskLog, "sorvaline.tasks")

OwnedTasks::OwnedTasks() : state_(std::make_shared<State>()) {}

OwnedTasks::~OwnedTasks()
{
    state_->stop.request_stop();
}

void OwnedTasks::start(QCoro::Task<> task, const char* what)
{
    ++state_->running;
    // The frame holds the task and frees itself when the task ends.
    auto owner = own(state_, std::move(task), what);
    (void)owner;
}

QCoro::Task<> OwnedTasks::own(std::shared_ptr<State> state, QCoro::Task<> task, const char* what)
{
    try {
        co_await task;
    } catch (const TaskStopped&) {
    } catch (const std::exception& error) {
        qCWarning(ownedTaskLog).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(ownedTaskLog).noquote() << what << "failed";
    }
    // The frame holds its own share of the state, so the count is valid even after the owner has
    // gone.
    --state->running;
}

} // namespace sorvaline
