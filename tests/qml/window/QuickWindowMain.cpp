// Runs the window's view tests with the Sorvaline module, its symbol images and the screenshot folder.
#include "QuickTestHost.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) { prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR)); }
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_window", QUICK_TEST_SOURCE_DIR);
}

#include "QuickWindowMain.moc"
