// Runs the System Data view tests with the Sorvaline module. The fixture builds real scan and action
// view models whose scan finds the described report, user's folders and accounting.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "ViewModelHarness.h"
#include "viewmodels/SectionPages.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimeZone>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Turns a map written in QML into the setup of a view model harness: scan items, the user's
// folders and, if given, an accounting result. Each viewModels call returns a new harness that is
// a child of the fixture, so several can exist side by side. They stay until cleanupTestCase
// deletes them, while the engine is still there. Names of buckets and reasons go through the
// program's own raw-value lookups, and those it does not know are dropped.
Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

class SystemDataFixture : public QObject {
    Q_OBJECT

public:
    // {items: [{id, size, action: "quarantine" | "showOnly" | "snapshot" | a regenerable pattern id,
    //   path, locked, lockReason, what, group}], roots: [paths],
    //  accounting: {systemData, buckets: {raw: bytes}, quarantine, reasons: [raw], reserved},
    //  measuring (the accounting waits), scanning (the first scan waits)}
    Q_INVOKABLE QObject* viewModels(const QVariantMap& setup)
    {
        test::ViewModelHarness::Setup given;
        for (const QVariant& value : setup.value(QStringLiteral("items")).toList()) {
            const QVariantMap d = value.toMap();
            ScanItem item;
            item.id = d.value(QStringLiteral("id")).toString();
            // An item without a title shows its id.
            item.title = d.value(QStringLiteral("title"), item.id).toString();
            item.size = d.value(QStringLiteral("size")).toLongLong();
            item.source = SourceID::appCaches;
            item.explanation.what = d.value(QStringLiteral("what")).toString();
            const QString action = d.value(QStringLiteral("action"), QStringLiteral("quarantine")).toString();
            // Text that matches none of the three names is taken as a regenerable pattern id, so a
            // misspelt action is not rejected here. For a snapshot the item's id becomes the
            // command's last argument, so it has to be the text that command should receive.
            if (action == QLatin1String("quarantine"))
                item.action = ActionKind::quarantine();
            else if (action == QLatin1String("showOnly"))
                item.action = ActionKind::showOnly();
            else if (action == QLatin1String("snapshot"))
                item.action = ActionKind::command({QStringLiteral("/usr/bin/tmutil"), QStringLiteral("deletelocalsnapshots"), item.id});
            else
                item.action = ActionKind::removeRegenerable(action);
            // The path is converted to the file system's encoding, as the roots below are, so
            // names beyond ASCII compare alike in both.
            if (d.contains(QStringLiteral("path")))
                item.urls = {QFile::encodeName(d.value(QStringLiteral("path")).toString()).toStdString()};
            if (d.value(QStringLiteral("locked")).toBool())
                item.safety = SafetyLevel::locked;
            // Independent of `locked`: a reason can be given for an item that is not locked, and a
            // locked item can go without one.
            if (d.contains(QStringLiteral("lockReason")))
                item.lockReason = d.value(QStringLiteral("lockReason")).toString();
            if (d.contains(QStringLiteral("group")))
                item.alternativeGroup = d.value(QStringLiteral("group")).toString();
            given.items.push_back(item);
        }
        for (const QVariant& root : setup.value(QStringLiteral("roots")).toList())
            given.roots.push_back(QFile::encodeName(root.toString()).toStdString());
        // Leaving the key out means no accounting result at all, while an empty map gives a result
        // whose figures are 0.
        if (setup.contains(QStringLiteral("accounting"))) {
            const QVariantMap d = setup.value(QStringLiteral("accounting")).toMap();
            AccountingResult result;
            result.systemData = d.value(QStringLiteral("systemData")).toLongLong();
            const QVariantMap buckets = d.value(QStringLiteral("buckets")).toMap();
            for (auto it = buckets.begin(); it != buckets.end(); ++it) {
                // An unknown name adds no bucket, so a misspelling in a test shows up as a missing
                // figure and not as an error.
                if (const auto bucket = bucketFromRaw(it.key()))
                    result.buckets[*bucket] = it.value().toLongLong();
            }
            result.quarantine = d.value(QStringLiteral("quarantine")).toLongLong();
            result.reserved = d.value(QStringLiteral("reserved")).toLongLong();
            // Known reasons keep the order of the test's list.
            for (const QVariant& raw : d.value(QStringLiteral("reasons")).toList()) {
                if (const auto reason = notShownReasonFromRaw(raw.toString()))
                    result.notShownReasons.push_back(*reason);
            }
            given.accounting = result;
        }
        // Both holds are off when their keys are absent.
        given.holdMeasuring = setup.value(QStringLiteral("measuring")).toBool();
        given.holdScan = setup.value(QStringLiteral("scanning")).toBool();
        // The parent matters twice: it keeps the QML engine from taking ownership of the returned
        // object, and it lets cleanupTestCase find every harness among the fixture's children.
        return new test::ViewModelHarness(std::move(given), this);
    }
    // The section a page's number stands for, as the window's pages read it.
    Q_INVOKABLE QString sectionName(int section) const { return SectionPages(nullptr).sectionName(section); }
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Called by Qt Quick Test for each QML test file, always with the same fixture, so harnesses
    // from earlier files are still alive in later ones.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("systemData"), &fixture_);
    }
    // The view models' work stops before the engine goes.
    void cleanupTestCase() { qDeleteAll(fixture_.findChildren<test::ViewModelHarness*>()); }

private:
    // A harness deleted in cleanupTestCase leaves its parent's list of children, so the fixture's
    // own destructor does not delete it a second time.
    SystemDataFixture fixture_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_systemdata", QUICK_TEST_SOURCE_DIR);
}

#include "SystemDataTestMain.moc"
