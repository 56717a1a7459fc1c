// Runs the safety-net view tests with the Sorvaline module. The fixture hands QML real quarantine view
// models over in-memory stores, and drives their calls where a test needs a run to stay open.
#include "DesignSystem.h"
#include "QuickTestHost.h"

#include "testing/FakeFileRevealer.h"
#include "testing/GatedSafetyNet.h"
#include "viewmodels/QuarantineViewModel.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <map>

// Builds real quarantine view models for the QML tests from plain maps, each over an in-memory
// store of its own and a fake file revealer. The fixture keeps both under the view model's
// pointer, so the tests pass the model back to hold a restore, fail it, or ask what the store
// recorded. Whether the store's gate is shut decides if a call waits for a release by name or is
// answered at once, and the methods shut and open it around the calls they steer. The object QML
// sees as `safetyNet` is one fixture held by Setup.
Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

class SafetyNetFixture : public QObject {
    Q_OBJECT

public:
    // {quarantine: [{title, bytes, ageHours, state: "committed" | "incomplete" | "purging", simulator}],
    //  archives: [{title, bytes, state: "committed" | "incomplete"}], loaded (default true),
    //  quarantineFails}
    Q_INVOKABLE sorvaline::QuarantineViewModel* model(const QVariantMap& setup)
    {
        auto net = std::make_shared<testing::GatedSafetyNet>();
        net->gated = false;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QVariant& value : setup.value(QStringLiteral("quarantine")).toList()) {
            const QVariantMap d = value.toMap();
            QuarantineEntry entry;
            entry.id = QUuid::createUuid();
            entry.title = d.value(QStringLiteral("title")).toString();
            entry.bytes = d.value(QStringLiteral("bytes")).toLongLong();
            // Hours become milliseconds before the subtraction, so fractions work: 1.5 hours moves
            // the time back by 5,400,000 ms. A missing age reads as 0 and gives the present time.
            entry.movedAt = now.addMSecs(-qint64(d.value(QStringLiteral("ageHours")).toDouble() * 3'600'000));
            // An unknown or missing state counts as committed.
            entry.state = quarantineEntryStateFromRaw(d.value(QStringLiteral("state")).toString())
                              .value_or(QuarantineEntryState::committed);
            if (d.value(QStringLiteral("simulator")).toBool())
                entry.moves.push_back({"/home/u/Library/Developer/CoreSimulator/Devices/ABC", {}, {}, {}});
            net->quarantine.push_back(entry);
        }
        for (const QVariant& value : setup.value(QStringLiteral("archives")).toList()) {
            const QVariantMap d = value.toMap();
            ArchiveEntry entry;
            entry.id = QUuid::createUuid();
            entry.title = d.value(QStringLiteral("title")).toString();
            entry.bytesAfter = d.value(QStringLiteral("bytes")).toLongLong();
            entry.createdAt = now.addDays(-2);
            entry.archiveURL = "/home/u/archives/" + entry.title.toStdString();
            entry.state = d.value(QStringLiteral("state")).toString() == QLatin1String("incomplete")
                ? ArchiveEntryState::incomplete
                : ArchiveEntryState::committed;
            net->archives.push_back(entry);
        }
        // Set before the load below starts, so that the first read can already meet the failure.
        if (setup.value(QStringLiteral("quarantineFails")).toBool())
            net->quarantineReadFailure = QuarantineError(QuarantineError::Kind::manifestUnreadable);
        auto revealer = std::make_shared<testing::FakeFileRevealer>();
        // The fixture is the parent, so the QML engine does not take ownership of the returned
        // model, and the pointers used as map keys stay valid between calls from QML.
        auto* model = new QuarantineViewModel(net, revealer, this);
        nets_[model] = net;
        revealers_[model] = revealer;
        if (setup.value(QStringLiteral("loaded"), true).toBool()) {
            // The gate is shut before the load starts, so its two reads wait here and are released
            // by name. Opening it again afterwards lets later calls through until holdRestore
            // shuts it.
            net->gated = true;
            auto loading = model->load();
            net->release(QStringLiteral("quarantine"));
            net->release(QStringLiteral("archives"));
            net->gated = false;
        } else {
            // The page's own load stays open: nothing has been read yet.
            net->gated = true;
        }
        return model;
    }

    // Starts a restore of the first entry and keeps it running.
    Q_INVOKABLE void holdRestore(QObject* model)
    {
        // The cast is unchecked and the map lookup expects a known key, so the model has to be one
        // that model() of this fixture returned.
        auto* vm = static_cast<QuarantineViewModel*>(model);
        nets_[vm]->gated = true;
        // Needs at least one loaded entry. The task is kept in a member because the restore has to
        // outlast this call.
        held_ = vm->restore(vm->entryValues().front().id);
    }
    // Lets the held restore fail as if something already stood at the original place.
    Q_INVOKABLE void failHeldRestore(QObject* model)
    {
        auto* vm = static_cast<QuarantineViewModel*>(model);
        auto& net = *nets_[vm];
        net.release(QStringLiteral("restore"),
                    QuarantineError(QuarantineError::Kind::restoreTargetExists, QStringLiteral("/home/u/Caches/thing")));
        // After the failure the view model may read its lists again, and those reads meet the shut
        // gate too. Looping covers a read that starts only once the other is answered; the gate
        // opens when neither waits.
        while (net.waiting(QStringLiteral("quarantine")) || net.waiting(QStringLiteral("archives"))) {
            net.release(QStringLiteral("quarantine"));
            net.release(QStringLiteral("archives"));
        }
        net.gated = false;
    }
    Q_INVOKABLE int revealed(QObject* model) { return int(revealers_[static_cast<QuarantineViewModel*>(model)]->requests.size()); }
    Q_INVOKABLE QStringList calls(QObject* model) { return nets_[static_cast<QuarantineViewModel*>(model)]->calls; }
    // Counts what the store holds, which can differ from the entries the view model has read.
    Q_INVOKABLE int storedEntries(QObject* model) { return int(nets_[static_cast<QuarantineViewModel*>(model)]->quarantine.size()); }

private:
    std::map<QuarantineViewModel*, std::shared_ptr<testing::GatedSafetyNet>> nets_;
    std::map<QuarantineViewModel*, std::shared_ptr<testing::FakeFileRevealer>> revealers_;
    // Empty until the first holdRestore; a later hold replaces the task.
    std::optional<QCoro::Task<>> held_;
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and calls it for each QML test file, so models
    // built for one file are still in the fixture during the next.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("safetyNet"), &fixture_);
    }

private:
    SafetyNetFixture fixture_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_safetynet", QUICK_TEST_SOURCE_DIR);
}

#include "SafetyNetTestMain.moc"
