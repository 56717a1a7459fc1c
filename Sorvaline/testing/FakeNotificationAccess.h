#pragma once
// A notifier for the settings tests: every permission reading and authorization request waits until
// the test answers it, oldest first. Posting records the alert and returns.
#include "monitor/Notifying.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <deque>
#include <memory>
#include <utility>

namespace sorvaline::testing {

class FakeNotificationAccess : public Notifying {
public:
    int permissionReads = 0;
    int authorizationRequests = 0;
    int posts = 0;
    // Readings and requests whose coroutines have not ended yet, answered or not.
    int waiting = 0;

    QCoro::Task<> post(RoutedAlert) override
    {
        ++posts;
        co_return;
    }
    QCoro::Task<NotificationPermission> permission() override
    {
        ++permissionReads;
        const Waiting counted{waiting};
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
        const Waiting counted{waiting};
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

    // Ends every unanswered reading and request without an answer (read as undecided and refused),
    // once the event loop delivers its future's end.
    void dropPending()
    {
        for (const auto& promise : std::exchange(pendingReads, {}))
            promise->finish();
        for (const auto& promise : std::exchange(pendingRequests, {}))
            promise->finish();
    }

    std::deque<std::shared_ptr<QPromise<NotificationPermission>>> pendingReads;
    std::deque<std::shared_ptr<QPromise<AuthorizationAnswer>>> pendingRequests;

private:
    struct Waiting {
        int& count;
        explicit Waiting(int& c) : count(c) { ++count; }
        ~Waiting() { --count; }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    };
};

} // namespace sorvaline::testing
