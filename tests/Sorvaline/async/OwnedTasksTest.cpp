// Tasks an owner keeps: they run to their end while it lives, and when it goes, none of them resumes
// into it again, their frames are freed, and their failures are logged rather than lost.
#include "AppTestMain.h"

#include "async/OwnedTasks.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace sorvaline;

namespace {

// Stands for an owner: a coroutine that touches its state after each guarded await.
struct Owner {
    int steps = 0;
    std::optional<OwnedTasks> tasks{std::in_place};

    QCoro::Task<> twoSteps(std::shared_ptr<Completion> first, std::shared_ptr<Completion> second,
                           std::shared_ptr<int> frameLocal)
    {
        auto firstStep = tasks->guard(first);
        co_await firstStep;
        ++steps;
        auto secondStep = tasks->guard(second);
        co_await secondStep;
        ++steps;
        (void)frameLocal;
    }
};

QCoro::Task<int> answerAfter(std::shared_ptr<Completion> gate, int value)
{
    co_await *gate;
    co_return value;
}

QCoro::Task<> throwAfter(std::shared_ptr<Completion> gate)
{
    co_await *gate;
    throw std::runtime_error("disk gone");
}

} // namespace

class OwnedTasksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTaskRunsToItsEndAndIsForgotten()
    {
        Owner owner;
        auto first = std::make_shared<Completion>();
        auto second = std::make_shared<Completion>();
        owner.tasks->start(owner.twoSteps(first, second, nullptr), "two steps");
        QCOMPARE(owner.tasks->running(), std::size_t(1));
        first->complete();
        QCOMPARE(owner.steps, 1);
        second->complete();
        QCOMPARE(owner.steps, 2);
        QCOMPARE(owner.tasks->running(), std::size_t(0));
    }

    // The owner goes while each kind of awaited work is pending: nothing after the await runs, and the
    // task's frame (with what it holds) is freed once the work ends.
    void aGoneOwnersTaskNeverResumesIntoIt()
    {
        Owner owner;
        auto first = std::make_shared<Completion>();
        auto second = std::make_shared<Completion>();
        auto local = std::make_shared<int>(7);
        const std::weak_ptr<int> held = local;
        owner.tasks->start(owner.twoSteps(first, second, std::move(local)), "two steps");
        first->complete();
        QCOMPARE(owner.steps, 1);
        const std::stop_token stop = owner.tasks->stopToken();
        QVERIFY(!stop.stop_requested());

        owner.tasks.reset();
        QVERIFY(stop.stop_requested());
        QVERIFY(!held.expired());
        second->complete();
        QCOMPARE(owner.steps, 1);
        QVERIFY(held.expired());
    }

    void aGuardedValueArrivesWhileTheOwnerLives()
    {
        OwnedTasks tasks;
        auto gate = std::make_shared<Completion>();
        std::optional<int> seen;
        auto reader = [&]() -> QCoro::Task<> {
            auto answering = tasks.guard(answerAfter(gate, 42));
            seen = co_await answering;
        };
        tasks.start(reader(), "reader");
        QVERIFY(!seen);
        gate->complete();
        QCOMPARE(seen, std::optional<int>(42));
    }

    void aFutureFinishingAfterTheOwnerWentResumesNothing()
    {
        QPromise<int> promise;
        QFuture<int> future = promise.future();
        promise.start();
        bool resumed = false;
        std::optional<OwnedTasks> tasks(std::in_place);
        auto reader = [](OwnedTasks& owned, QFuture<int> pending, bool& flag) -> QCoro::Task<> {
            auto waiting = owned.guard(std::move(pending));
            co_await waiting;
            flag = true;
        };
        tasks->start(reader(*tasks, future, resumed), "future");
        tasks.reset();
        promise.addResult(1);
        promise.finish();
        QTest::qWait(50);
        QVERIFY(!resumed);

        OwnedTasks living;
        QFuture<int> ready = QtConcurrent::run([] { return 3; });
        living.start(reader(living, ready, resumed), "future");
        QTRY_VERIFY(resumed);
        QTRY_COMPARE(living.running(), std::size_t(0));
    }

    void aFailureIsLoggedAndTheTaskForgotten()
    {
        OwnedTasks tasks;
        auto gate = std::make_shared<Completion>();
        tasks.start(throwAfter(gate), "reading the disk");
        QTest::ignoreMessage(QtWarningMsg, "reading the disk failed: disk gone");
        gate->complete();
        QCOMPARE(tasks.running(), std::size_t(0));
    }
};

SORVALINE_APP_TEST_MAIN(OwnedTasksTest)
#include "OwnedTasksTest.moc"
