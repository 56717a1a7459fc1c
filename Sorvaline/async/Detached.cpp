#include "async/Detached.h"

#include <exception>

namespace sorvaline {

Q_LOGGING_CATEGORY(detachedTaskLog, "sorvaline.tasks")

namespace {

// The frame owns the task; dropping the returned handle lets the frame free itself when it ends.
QCoro::Task<> awaitAndLog(QCoro::Task<> task, QString context)
{
    try {
        co_await task;
    } catch (const std::exception& error) {
        qCWarning(detachedTaskLog).noquote() << context << "failed:" << error.what();
    } catch (...) {
        qCWarning(detachedTaskLog).noquote() << context << "failed";
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const char* what)
{
    auto owner = awaitAndLog(std::move(task), QString::fromUtf8(what));
    (void)owner;
}

} // namespace sorvaline
