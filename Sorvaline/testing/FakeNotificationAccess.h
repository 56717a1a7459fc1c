#pragma once
// A notifier for the settings tests: every permission reading and authorization request waits until
// the test answers it, oldest first. Posting records the alert and returns.
#include "monitor/Notifying.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <deque>
#include <memory>

namespace sorvaline::testing {

class FakeNotificationAccess : public Notifying {
public:
    int permissionReads = 0;
    int authorizationRequests = 0;
    int posts = 0;

    QCoro::Task<> post(RoutedAlert) override
    {
        ++posts;
        co_return;
    }
    QCoro::Task<NotificationPermission> permission() override
    {
        ++permissionReads;
        auto promise = std::make_shared<QPromise<NotificationPermission>>();
        promise->start();
        pendingReads.push_back(promise);
        QFuture<NotificationPermission> answer = promise->future();
        // A reading dropped unanswered (the fake going away) reads as undecided.
        auto finished = QFuture<void>(answer);
        co_await finished;
        co_return answer.resultCount() > 0 ? answer.result() : NotificationPermission::notDetermined;
    }
    QCoro::Task<AuthorizationAnswer> requestAuthorization() override
    {
        ++authorizationRequests;
        auto promise = std::make_shared<QPromise<AuthorizationAnswer>>();
        promise->start();
        pendingRequests.push_back(promise);
        QFuture<AuthorizationAnswer> answer = promise->future();
        auto finished = QFuture<void>(answer);
        co_await finished;
        co_return answer.resultCount() > 0 ? answer.result() : AuthorizationAnswer{false, QStringLiteral("dropped")};
    }

    bool answerRead(NotificationPermission permission)
    {
        if (pendingReads.empty())
            return false;
        auto promise = pendingReads.front();
        pendingReads.pop_front();
        promise->addResult(permission);
        promise->finish();
        return true;
    }
    bool answerRequest(AuthorizationAnswer answer = {true, std::nullopt})
    {
        if (pendingRequests.empty())
            return false;
        auto promise = pendingRequests.front();
        pendingRequests.pop_front();
        promise->addResult(std::move(answer));
        promise->finish();
        return true;
    }

    std::deque<std::shared_ptr<QPromise<NotificationPermission>>> pendingReads;
    std::deque<std::shared_ptr<QPromise<AuthorizationAnswer>>> pendingRequests;
};

} // namespace sorvaline::testing
