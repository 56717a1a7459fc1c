// Runs the item pages' tests over a real scan view model and action view model whose sources the
// test fills, and tells them where to save their screenshots.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "viewmodels/ScanItemList.h"
#include "TestItems.h"
#include "ViewModelFakes.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/ToolCardsPage.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Hosts the item pages' QML tests and gives them one `harness` object. A test describes items as
// maps, the harness turns them into scan items and hands them to the list sources, and a scan
// carries them into the scan view model. The action view model is built on that same scan view
// model, so selections and removals work on what was scanned. Actions wait in the fake executor
// until the test answers them. The sources, the executor and the filter store are shared between
// the harness and the view models, which is why teardown has a fixed order.
Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

class Harness : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scanObject CONSTANT)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actionsObject CONSTANT)
    Q_PROPERTY(sorvaline::ItemFilterStore* filters READ filtersObject CONSTANT)

public:
    // Wires everything in order of dependence: sources and preferences first, then the scan view
    // model over them, then the action view model, which takes a reference to the scan view model.
    Harness()
    {
        std::vector<std::shared_ptr<const ScanSource>> all;
        // Only these sources exist in the harness. Items described for any other source are
        // grouped in setItems but never handed on, because its last loop walks this map.
        for (const SourceID id : {SourceID::claudeDesktop, SourceID::cursor, SourceID::claudeCode, SourceID::xcode,
                                  SourceID::docker, SourceID::worktrees}) {
            // The map and the runner's list point at the same object, so what setItems, setNotes
            // or hold change later is seen by the runner without rebuilding anything.
            sources_[id] = std::make_shared<test::ListSource>(id);
            all.push_back(sources_[id]);
        }
        preferences_.values[QStringLiteral("developerMode")] = true;
        ScanViewModel::Ports ports;
        ports.home = QDir::homePath().toStdString();
        ports.layout = PlatformLayout::forLinux(ports.home);
        ports.runner = std::make_shared<ScanRunner>(all);
        scan_ = std::make_unique<ScanViewModel>(ports, preferences_.ports(), &pool_);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors_.factory();
        // Completes with a fixed status, so the tests do not depend on the backup state of the
        // machine they run on.
        actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus{true, std::nullopt, true}; };
        actionPorts.now = [] { return QDateTime::currentDateTimeUtc(); };
        actions_ = std::make_unique<ActionViewModel>(*scan_, actionPorts);
        // The callback reaches filters_ through this, so the action view model has to be gone
        // before the harness's members are. The destructor sees to that.
        actions_->hiddenByFilter = [this](const ScanReport& report, const QDateTime& date) {
            return filters_.hiddenItemIDs(report, date);
        };
    }
    // The action view model refers to the scan view model and goes first. The scan view model was
    // given the pool's address, so it goes next, and the wait lets work still running in the pool
    // end before the remaining members are destroyed.
    ~Harness() override
    {
        actions_.reset();
        scan_.reset();
        pool_.waitForDone();
    }

    ScanViewModel* scanObject() { return scan_.get(); }
    ActionViewModel* actionsObject() { return actions_.get(); }
    ItemFilterStore* filtersObject() { return &filters_; }

    // {id, source, size, days, action ("quarantine" | "safe" | "showOnly" | "directDelete" | "command"),
    //  locked, lockReason, irreversible, origin, paths}
    Q_INVOKABLE void setItems(const QVariantList& descriptions)
    {
        // Grouped first and handed over at the end, so each source gets its whole list in one
        // call.
        std::map<SourceID, std::vector<ScanItem>> bySource;
        for (const QVariant& value : descriptions) {
            const QVariantMap d = value.toMap();
            // A missing or unknown source name matches nothing in the loop and leaves the item
            // with this default.
            SourceID source = SourceID::claudeDesktop;
            for (const SourceID id : allSourceIDs)
                if (rawValue(id) == d.value(QStringLiteral("source")).toString())
                    source = id;
            const QString action = d.value(QStringLiteral("action"), QStringLiteral("safe")).toString();
            // The default also covers "safe" and any text the branches below do not know, so a
            // misspelt action gives a regenerable item and no error.
            ActionKind kind = ActionKind::removeRegenerable(test::safePattern);
            if (action == QLatin1String("quarantine"))
                kind = ActionKind::quarantine();
            else if (action == QLatin1String("showOnly"))
                kind = ActionKind::showOnly();
            else if (action == QLatin1String("directDelete"))
                kind = ActionKind::directDelete();
            else if (action == QLatin1String("command"))
                kind = ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("rmi"), QStringLiteral("x")});
            ScanItem item = test::makeItem(d.value(QStringLiteral("id")).toString(),
                                           d.value(QStringLiteral("size")).toLongLong(), kind, std::nullopt, source);
            item.title = d.value(QStringLiteral("title"), item.title).toString();
            // Days count back from now, so 3 means touched three days ago. Without the key the
            // item keeps the date makeItem gave it.
            if (d.contains(QStringLiteral("days")))
                item.lastTouched = QDateTime::currentDateTimeUtc().addDays(-d.value(QStringLiteral("days")).toInt());
            // The flag can only lock. False or missing leaves the safety level that makeItem set,
            // and a lock reason can be given without it.
            if (d.value(QStringLiteral("locked")).toBool())
                item.safety = SafetyLevel::locked;
            if (d.contains(QStringLiteral("lockReason")))
                item.lockReason = d.value(QStringLiteral("lockReason")).toString();
            item.irreversible = d.value(QStringLiteral("irreversible")).toBool();
            if (d.contains(QStringLiteral("origin")))
                item.origin = worktreeOriginFromRaw(d.value(QStringLiteral("origin")).toString());
            for (const QVariant& path : d.value(QStringLiteral("paths")).toList())
                item.urls.push_back(path.toString().toStdString());
            // The third text is present only when the description has a "regain" key. An empty
            // string under that key still counts as present.
            item.explanation = {QStringLiteral("Downloaded copies the app keeps to open faster."),
                                QStringLiteral("The app downloads them again when it needs them."),
                                d.contains(QStringLiteral("regain")) ? std::optional<QString>(d.value(QStringLiteral("regain")).toString())
                                                                     : std::nullopt};
            bySource[source].push_back(item);
        }
        // Looking up a source that no description named creates an empty list, so each call also
        // clears the items of the sources it leaves out.
        for (auto& [id, source] : sources_)
            source->setItems(bySource[id]);
    }
    // The notes the source adds to its next results.
    Q_INVOKABLE void setNotes(const QString& source, const QStringList& notes)
    {
        // A name that matches no source in the harness changes nothing.
        for (auto& [id, listSource] : sources_)
            if (rawValue(id) == source)
                listSource->setNotes({notes.begin(), notes.end()});
    }
    Q_INVOKABLE void startScan() { scan_->startScan(); }
    Q_INVOKABLE bool isScanning() const { return scan_->isScanning(); }
    Q_INVOKABLE void hold(bool on)
    {
        for (auto& [id, source] : sources_)
            source->setHold(on);
    }
    // The oldest action a card or the selection started, answered as done with these bytes freed.
    Q_INVOKABLE void removeNext(double bytes)
    {
        // QML numbers arrive as double, and the cast drops any fraction: 10.7 is reported as 10
        // bytes.
        executors_.executor->release(ActionOutcome{ActionOutcome::Deleted{static_cast<std::int64_t>(bytes)}});
    }
    // Counts the actions still waiting for an answer, so a test can wait for one before it calls
    // removeNext.
    Q_INVOKABLE int pendingActions() const { return int(executors_.executor->pending.size()); }
    Q_INVOKABLE void setDeveloperMode(bool on) { scan_->setDeveloperModeValue(on); }
    Q_INVOKABLE QStringList selection() const
    {
        // The ids come from a set, which has no dependable order. Sorting lets a test compare the
        // result with a fixed list.
        QStringList ids(actions_->selection().ids.begin(), actions_->selection().ids.end());
        ids.sort();
        return ids;
    }
    // Replaces the whole selection, and ids given twice collapse into one.
    Q_INVOKABLE void select(const QStringList& ids) { actions_->setSelection({QSet<QString>(ids.begin(), ids.end())}); }
    // Puts a confirm request straight into the action view model, without a selection or a scan.
    // It holds one item more than asked for, and that last one is not irreversible: a count of 2
    // gives three items, image-0 and image-1 irreversible and image-2 not.
    Q_INVOKABLE void requestConfirmation(int irreversibleCount, bool reminder)
    {
        ConfirmRequest request;
        for (int i = 0; i < irreversibleCount + 1; ++i) {
            // The first item has no size and the others grow by 1.5 GB each. The LL suffix keeps
            // the product in 64 bits, as item 2 already needs 3,000,000,000.
            ScanItem item = test::makeItem(QStringLiteral("image-%1").arg(i), i == 0 ? 0 : 1'500'000'000LL * i,
                                           ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("rmi"), QStringLiteral("x")}),
                                           std::nullopt, SourceID::docker);
            item.title = QStringLiteral("Docker image %1").arg(i + 1);
            item.irreversible = i < irreversibleCount;
            // Only the second item says how to get it back, so one request shows explanations with
            // and without that text.
            item.explanation = {QStringLiteral("An image no container uses."), QStringLiteral("Docker deletes the image for good."),
                                i == 1 ? std::optional<QString>(QStringLiteral("Pull it again from its registry.")) : std::nullopt};
            request.items.push_back(item);
            if (item.irreversible)
                request.irreversible.push_back(item);
        }
        if (reminder)
            request.backupReminder = QStringLiteral("Your last Time Machine backup is 9 days old.");
        actions_->setConfirmRequest(request);
    }

private:
    std::map<SourceID, std::shared_ptr<test::ListSource>> sources_;
    test::MemoryPreferences preferences_;
    QThreadPool pool_;
    test::ExecutorFactory executors_;
    // Declared after the pool and the executors they were given, so those exist before the view
    // models are built.
    std::unique_ptr<ScanViewModel> scan_;
    std::unique_ptr<ActionViewModel> actions_;
    ItemFilterStore filters_;
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // The context property has to be set before a test file that names `harness` is loaded. A
    // further call replaces the harness, so items, selection and pending actions do not carry
    // over.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        harness_ = std::make_unique<Harness>();
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), harness_.get());
    }
    // Destroys the view models once the test cases are over instead of leaving them to Setup's own
    // destruction.
    void cleanupTestCase() { harness_.reset(); }

private:
    std::unique_ptr<Harness> harness_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_items", QUICK_TEST_SOURCE_DIR);
}

#include "ItemsQuickTestMain.moc"
