// Runs the component tests with the Sorvaline module and its symbol images, and tells the gallery
// where to save its screenshots. Views that are handed the view models get real ones over the items
// the test describes.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "ViewModelHarness.h"
#include "viewmodels/ScanItemList.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

// Builds scan items for the tests from short descriptions:
// {id, size, action: "quarantine" | "archive" | "showOnly" | "directDelete" | "command" | "emptyCommand"
//  | "snapshot" | a regenerable pattern id, locked, lockReason, irreversible, group, source}.
class Fixtures : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QVariant items(const QVariantList& descriptions) const
    {
        return QVariant::fromValue(sorvaline::ScanItemList{scanItems(descriptions)});
    }

    // A scan and an action view model whose scan finds the described items; `listed` is what a page
    // showing all of them hands on.
    Q_INVOKABLE QObject* viewModels(const QVariantList& descriptions)
    {
        return new sorvaline::test::ViewModelHarness({scanItems(descriptions), {}, {}, false, false}, this);
    }

    std::vector<sorvaline::ScanItem> scanItems(const QVariantList& descriptions) const
    {
        using sorvaline::ActionKind;
        sorvaline::ScanItemList list;
        for (const QVariant& value : descriptions) {
            const QVariantMap d = value.toMap();
            sorvaline::ScanItem item;
            item.id = d.value(QStringLiteral("id")).toString();
            item.title = d.value(QStringLiteral("title"), item.id).toString();
            item.size = d.value(QStringLiteral("size")).toLongLong();
            const QString action = d.value(QStringLiteral("action"), QStringLiteral("quarantine")).toString();
            if (action == QLatin1String("quarantine"))
                item.action = ActionKind::quarantine();
            else if (action == QLatin1String("archive"))
                item.action = ActionKind::archive();
            else if (action == QLatin1String("showOnly"))
                item.action = ActionKind::showOnly();
            else if (action == QLatin1String("directDelete"))
                item.action = ActionKind::directDelete();
            else if (action == QLatin1String("command"))
                item.action = ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("rmi"), item.id});
            else if (action == QLatin1String("emptyCommand"))
                item.action = ActionKind::command({});
            else if (action == QLatin1String("snapshot"))
                item.action = ActionKind::command({QStringLiteral("/usr/bin/tmutil"), QStringLiteral("deletelocalsnapshots"), item.id});
            else
                item.action = ActionKind::removeRegenerable(action);
            if (d.value(QStringLiteral("locked")).toBool())
                item.safety = sorvaline::SafetyLevel::locked;
            if (d.contains(QStringLiteral("lockReason")))
                item.lockReason = d.value(QStringLiteral("lockReason")).toString();
            item.irreversible = d.value(QStringLiteral("irreversible")).toBool();
            if (d.contains(QStringLiteral("group")))
                item.alternativeGroup = d.value(QStringLiteral("group")).toString();
            list.items.push_back(item);
        }
        return list.items;
    }
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }
    // The view models' work stops before the engine goes.
    void cleanupTestCase() { qDeleteAll(fixtures_.findChildren<sorvaline::test::ViewModelHarness*>()); }

private:
    Fixtures fixtures_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml", QUICK_TEST_SOURCE_DIR);
}

#include "QuickTestMain.moc"
