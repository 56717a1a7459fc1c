#pragma once
// Fakes for the view models that a test releases step by step: every awaited call waits on a gate
// until the test opens it.
#include "async/Completion.h"
#include "scan/ScanRunner.h"
#include "scan/ScanSource.h"
#include "vocabulary/ActionPerforming.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/ScanViewModel.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace sorvaline::test {

// One pending awaited call with the answer the test gives it.
template <typename T>
struct Gate {
    Completion opened;
    std::optional<T> answer;
    void open(T value)
    {
        answer = std::move(value);
        opened.complete();
    }
};

class FakeExecutor : public ActionPerforming {
public:
    struct Call {
        QString id;
        bool confirmed = false;
        std::shared_ptr<Gate<Attempt<ActionOutcome>>> gate;
    };

    QCoro::Task<Attempt<ActionOutcome>> perform(ScanItem item, bool confirmed) override
    {
        auto gate = std::make_shared<Gate<Attempt<ActionOutcome>>>();
        calls.push_back({item.id, confirmed, gate});
        pending.push_back(gate);
        co_await gate->opened;
        co_return *gate->answer;
    }

    // Answers the oldest call still waiting.
    void release(Attempt<ActionOutcome> answer)
    {
        auto gate = pending.front();
        pending.pop_front();
        gate->open(std::move(answer));
    }

    std::vector<Call> calls;
    std::deque<std::shared_ptr<Gate<Attempt<ActionOutcome>>>> pending;
};

// Yields its executor when the test opens the gate (or at once when told so).
struct ExecutorFactory {
    std::shared_ptr<FakeExecutor> executor = std::make_shared<FakeExecutor>();
    std::optional<ActionFailure> failure;
    bool immediate = true;
    int builds = 0;
    std::deque<std::shared_ptr<Gate<int>>> pending;

    std::function<QCoro::Task<Attempt<std::shared_ptr<ActionPerforming>>>()> factory()
    {
        return [this]() -> QCoro::Task<Attempt<std::shared_ptr<ActionPerforming>>> {
            ++builds;
            if (!immediate) {
                auto gate = std::make_shared<Gate<int>>();
                pending.push_back(gate);
                co_await gate->opened;
            }
            if (failure)
                co_return Attempt<std::shared_ptr<ActionPerforming>>(*failure);
            co_return Attempt<std::shared_ptr<ActionPerforming>>(std::shared_ptr<ActionPerforming>(executor));
        };
    }
    void release()
    {
        auto gate = pending.front();
        pending.pop_front();
        gate->open(0);
    }
};

class FakeSafetyNet : public SafetyNetAccessing {
public:
    std::vector<QUuid> restoreCalls;
    std::deque<std::shared_ptr<Gate<std::optional<ActionFailure>>>> pending;

    QCoro::Task<Attempt<std::vector<QuarantineEntry>>> quarantineEntries() override
    {
        co_return Attempt<std::vector<QuarantineEntry>>(std::vector<QuarantineEntry>{});
    }
    QCoro::Task<Attempt<std::vector<ArchiveEntry>>> archiveEntries() override
    {
        co_return Attempt<std::vector<ArchiveEntry>>(std::vector<ArchiveEntry>{});
    }
    QCoro::Task<Attempt<QuarantineRestoreReport>> restoreQuarantineEntry(QUuid id) override
    {
        auto restoring = restore(id);
        const auto failure = co_await restoring;
        if (failure)
            co_return Attempt<QuarantineRestoreReport>(*failure);
        co_return Attempt<QuarantineRestoreReport>(QuarantineRestoreReport{id, {}});
    }
    QCoro::Task<Attempt<ArchiveRestoreReport>> restoreArchiveEntry(QUuid id) override
    {
        auto restoring = restore(id);
        const auto failure = co_await restoring;
        if (failure)
            co_return Attempt<ArchiveRestoreReport>(*failure);
        co_return Attempt<ArchiveRestoreReport>(ArchiveRestoreReport{id, {}, std::nullopt});
    }
    QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> purgeExpiredEntries() override
    {
        co_return Attempt<std::optional<QuarantinePurgeReport>>(std::optional<QuarantinePurgeReport>{});
    }
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeAllEntries() override
    {
        co_return Attempt<QuarantinePurgeReport>(QuarantinePurgeReport{});
    }
    QCoro::Task<Attempt<QuarantinePurgeReport>> purgeEntries(QSet<QUuid>) override
    {
        co_return Attempt<QuarantinePurgeReport>(QuarantinePurgeReport{});
    }

    // Answers the oldest restore still waiting: none for success.
    void release(std::optional<ActionFailure> failure = std::nullopt)
    {
        auto gate = pending.front();
        pending.pop_front();
        gate->open(std::move(failure));
    }

private:
    QCoro::Task<std::optional<ActionFailure>> restore(QUuid id)
    {
        restoreCalls.push_back(id);
        auto gate = std::make_shared<Gate<std::optional<ActionFailure>>>();
        pending.push_back(gate);
        co_await gate->opened;
        co_return *gate->answer;
    }
};

// A scan source whose items the test sets; with `hold` set, a scan waits until the test lets it go.
class ListSource : public ScanSource {
public:
    explicit ListSource(SourceID id, bool developer = false) : id_(id), developer_(developer) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return developer_; }
    ScanResult scan(const ScanContext& context) const override
    {
        std::unique_lock lock(mutex_);
        ++scans_;
        lastMeasured_ = context.measured;
        changed_.wait(lock, context.stopToken, [&] { return !hold_; });
        return ScanResult{items_, !notes_.empty(), notes_};
    }
    // The totals the last scan gave the sources to fill.
    std::shared_ptr<MeasureCache> lastMeasured() const
    {
        std::lock_guard lock(mutex_);
        return lastMeasured_;
    }

    void setItems(std::vector<ScanItem> items)
    {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    // Notes make the result partial, as a source's notes do.
    void setNotes(std::vector<QString> notes)
    {
        std::lock_guard lock(mutex_);
        notes_ = std::move(notes);
    }
    void setHold(bool hold)
    {
        {
            std::lock_guard lock(mutex_);
            hold_ = hold;
        }
        changed_.notify_all();
    }
    int scans() const
    {
        std::lock_guard lock(mutex_);
        return scans_;
    }

private:
    SourceID id_;
    bool developer_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::vector<ScanItem> items_;
    std::vector<QString> notes_;
    bool hold_ = false;
    mutable int scans_ = 0;
    mutable std::shared_ptr<MeasureCache> lastMeasured_;
};

// Preferences in a map, with a log of writes.
struct MemoryPreferences {
    std::map<QString, QVariant> values;
    std::vector<std::pair<QString, bool>> writes;

    ScanPreferences ports()
    {
        return {
            [this](const QString& key) -> std::optional<bool> {
                const auto it = values.find(key);
                if (it == values.end() || it->second.typeId() != QMetaType::Bool)
                    return std::nullopt;
                return it->second.toBool();
            },
            [this](const QString& key) -> std::optional<std::int64_t> {
                const auto it = values.find(key);
                if (it == values.end() || it->second.typeId() != QMetaType::LongLong)
                    return std::nullopt;
                return it->second.toLongLong();
            },
            [this](const QString& key, bool value) {
                values[key] = value;
                writes.emplace_back(key, value);
            },
        };
    }
};

} // namespace sorvaline::test
