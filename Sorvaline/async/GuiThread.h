#pragma once
// Posting a closure to the thread of a context object (the GUI thread for view models). The closure
// is dropped when the context is destroyed before it runs.
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace sorvaline {

template <typename F>
void postTo(QObject* context, F&& closure)
{
    QMetaObject::invokeMethod(context, std::forward<F>(closure), Qt::QueuedConnection);
}

} // namespace sorvaline
