#pragma once
// Notification permission for tests: every reading and request waits until the test answers it, in
// the order they were made.
#include "viewmodels/NotificationAuthorizing.h"

#include <QPromise>

#include <deque>
#include <memory>

namespace sorvaline::testing {

class FakeNotificationAccess : public NotificationAuthorizing {
public:
    int permissionReads = 0;
    int authorizationRequests = 0;

    QFuture<NotificationPermission> permission() override
    {
        ++permissionReads;
        auto promise = std::make_shared<QPromise<NotificationPermission>>();
        promise->start();
        pendingReads.push_back(promise);
        return promise->future();
    }
    QFuture<std::expected<void, QString>> requestAuthorization() override
    {
        ++authorizationRequests;
        auto promise = std::make_shared<QPromise<std::expected<void, QString>>>();
        promise->start();
        pendingRequests.push_back(promise);
        return promise->future();
    }

    // Answers the oldest waiting reading; false when none waits.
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
    bool answerRequest(std::expected<void, QString> answer = {})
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
    std::deque<std::shared_ptr<QPromise<std::expected<void, QString>>>> pendingRequests;
};

} // namespace sorvaline::testing
