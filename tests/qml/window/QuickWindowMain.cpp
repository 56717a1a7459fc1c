// Runs the window's view tests with the Sorvaline module, its symbol images and the screenshot folder.
#include "DesignSystem.h"
#include "Hermetic.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        sorvaline::installDesignSystem(*engine);
        QDir().mkpath(QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  QStringLiteral(SORVALINE_SCREENSHOT_DIR));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    useScratchHome(scratch);
    setenv("QT_QUICK_BACKEND", "software", 1);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "sorvaline_qml_window", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "QuickWindowMain.moc"
