#pragma once
// Fakes shared by the monitoring tests: a notifier that records, a daily check the test finishes by
// hand, and a capture of the monitoring log.
#include "async/Completion.h"
#include "monitor/DailyChecking.h"
#include "monitor/Notifying.h"

#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <memory>

namespace sorvaline::test {

class RecordingNotifier : public Notifying {
public:
    std::vector<RoutedAlert> posted;

    QCoro::Task<> post(RoutedAlert alert) override
    {
        posted.push_back(std::move(alert));
        co_return;
    }
    QCoro::Task<NotificationPermission> permission() override { co_return NotificationPermission::allowed; }
    QCoro::Task<AuthorizationAnswer> requestAuthorization() override { co_return AuthorizationAnswer{true, {}}; }
};

// A check that runs until the test finishes it; a completed run records `now` as its last run.
class ManualCheck : public DailyChecking {
public:
    std::function<QDateTime()> now;
    std::optional<QDateTime> last;
    bool startable = true;
    int starts = 0;
    int forgets = 0;

    // A run the test left going ends as failed, so the scheduler's waiter on it does not wait forever.
    ~ManualCheck() override
    {
        if (running_)
            finish(false);
    }

    bool isRunning() const override { return running_; }
    std::optional<QDateTime> lastRun() override { return last; }
    const std::vector<RoutedAlert>& current() const override { return current_; }
    std::optional<QCoro::Task<bool>> start() override
    {
        if (running_ || !startable)
            return std::nullopt;
        ++starts;
        running_ = true;
        gate_ = std::make_shared<Completion>();
        return body(gate_);
    }
    void forgetLastRun() override { ++forgets; }

    void finish(bool completed)
    {
        completed_ = completed;
        gate_->complete();
    }

private:
    QCoro::Task<bool> body(std::shared_ptr<Completion> gate)
    {
        Completion& opened = *gate;
        co_await opened;
        running_ = false;
        if (completed_)
            last = now();
        co_return completed_;
    }

    bool running_ = false;
    bool completed_ = true;
    std::shared_ptr<Completion> gate_;
    std::vector<RoutedAlert> current_;
};

// Collects the monitoring log's lines while it lives.
class MonitoringLogCapture {
public:
    MonitoringLogCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (current() && context.category && QByteArray(context.category) == "com.marrowfield.sorvaline.monitoring")
                current()->lines.append(text);
            else if (current() && current()->previous_)
                current()->previous_(type, context, text);
        });
    }
    ~MonitoringLogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    int count(const QString& context) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.startsWith(context + u':');
        return n;
    }

    QStringList lines;

private:
    static MonitoringLogCapture*& current()
    {
        static MonitoringLogCapture* instance = nullptr;
        return instance;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace sorvaline::test
