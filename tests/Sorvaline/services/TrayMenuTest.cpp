// The tray menu as text after state changes, its alert routes, Quit through the deferred quit, and
// whether closing the window quits.
#include "AppTestMain.h"

#include "monitor/StatusItemController.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>

// Drives StatusItemController through closures over local variables, so each test step can change
// the state the controller reads and count what its menu calls back. The menu is flattened to text
// for comparison, and its actions are then triggered by their index in that text. The remaining
// tests sample pixels of the drawn glyph and walk the table of windowCloseOutcome, whose enum is
// registered here so that it can be a column of test data.
Q_DECLARE_METATYPE(sorvaline::WindowCloseOutcome)

using namespace sorvaline;

namespace {

// The number goes into both title and route id, so a test can tell which alert was opened. The
// ampersand in the title is there for the menu's escaping.
RoutedAlert alert(int n)
{
    return {Alert{AlertKind{AlertKind::BackupMissing{}}, QStringLiteral("Alert %1 & more").arg(n), QString()},
            AlertRoute{std::nullopt, QStringLiteral("item%1").arg(n), SidebarSection::overview}};
}

// One line per action: "(text)" disabled, "[text]" a section, "---" a separator.
QString menuText(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // Separators are tested first because a QMenu section is itself a separator action that
        // carries text.
        if (action->isSeparator())
            lines << (action->text().isEmpty() ? QStringLiteral("---") : QLatin1Char('[') + action->text() + u']');
        else if (!action->isEnabled())
            lines << QLatin1Char('(') + action->text() + u')';
        else
            lines << action->text();
    }
    return lines.join(u'\n');
}

} // namespace

class TrayMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuFollowsTheStateAndRoutesAlerts()
    {
        // The expected text has a decimal point in "12.3 GB"; a fixed default locale keeps the
        // machine's own number format out of it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        // Captured by reference, so a later change reaches the controller when it next reads the
        // state, not before.
        StatusMenuState state;
        QList<AlertRoute> opened;
        int checks = 0, windows = 0, quits = 0;
        StatusItemController controller(
            {[&] { return state; }, [&] { return now; }, [&] { ++checks; },
             [&](const AlertRoute& r) { opened << r; }, [&] { ++windows; }},
            [&] { ++quits; });

        // The constructor has already built a menu: rebuildMenu has not been called yet.
        QCOMPARE(menuText(*controller.menu()),
                 QStringLiteral("(Not checked yet.)\n---\n(Check Now)\nOpen Window\nQuit"));

        // 2 * 3600 = 7200 seconds before the fixed now, which reads as "2 hours ago".
        state.lastCheck = now.addSecs(-2 * 3600);
        // Sizes use decimal units: 12,300,000,000 / 10^9 = 12.3 GB.
        state.reclaimableBytes = 12'300'000'000;
        state.canCheckNow = true;
        // Four alerts, one more than the menu lists.
        state.alerts = {alert(1), alert(2), alert(3), alert(4)};
        controller.rebuildMenu();
        const QString text = menuText(*controller.menu());
        // Each "&" is doubled because Qt takes a single one in an action's text as the mnemonic
        // mark.
        QCOMPARE(text, QStringLiteral("(Can be freed)\n(12.3 GB)\n(Last check: 2 hours ago)\n[Alerts]\n"
                                      "Alert 1 && more\nAlert 2 && more\nAlert 3 && more\n---\nCheck Now\n"
                                      "Open Window\nQuit"));
        // Leaves the text beside the test binary for reading; if the file cannot be opened the
        // test goes on, as nothing depends on it.
        QFile out(QCoreApplication::applicationDirPath() + QStringLiteral("/tray-menu.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());

        QCOMPARE(controller.routes().size(), std::size_t(3));
        // The second alert item, after the state moved on: the route of the menu as built.
        state.alerts = {alert(9)};
        const QList<QAction*> actions = controller.menu()->actions();
        // Indexes count the lines of the text above from 0: 3 is the section, 4 to 6 the alerts,
        // so 5 is "Alert 2 && more".
        actions.at(5)->trigger();
        QCOMPARE(opened, QList<AlertRoute>{alert(2).route});
        // The routes have indexes 0 to 2, so 3 and -1 are both out of range and must open nothing.
        controller.alertSelected(3);
        controller.alertSelected(-1);
        QCOMPARE(opened.size(), 1);

        // After the separator at 7 come Check Now at 8, Open Window at 9 and Quit at 10.
        actions.at(8)->trigger();
        actions.at(9)->trigger();
        actions.at(10)->trigger();
        QCOMPARE(checks, 1);
        QCOMPARE(windows, 1);
        QCOMPARE(quits, 1);
        // Read before the menu is rebuilt below, since the old action pointers may not outlive
        // that.
        QCOMPARE(actions.at(10)->shortcut(), QKeySequence(QKeySequence::Quit));

        // Rebuilt before showing: nothing left from before.
        Q_EMIT controller.menu()->aboutToShow();
        // The state has held only alert 9 since the change above, so one route shows that
        // aboutToShow did the rebuild.
        QCOMPARE(controller.routes().size(), std::size_t(1));
        QVERIFY(menuText(*controller.menu()).contains(QStringLiteral("Alert 9")));
        QVERIFY(!menuText(*controller.menu()).contains(QStringLiteral("Alert 2")));
    }

    void glyphIsDrawnInTheTextColour()
    {
        QPalette palette;
        // An unusual red, so that a glyph drawn in a fixed black or white would not pass.
        palette.setColor(QPalette::WindowText, QColor(200, 10, 10));
        const QIcon icon = StatusItemController::glyph(palette);
        for (int size : {16, 22, 32}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // The middle of the first stroke is covered in the text colour; the top centre is empty.
            const QColor stroke = image.pixelColor(int(260 * size / 1024.0), int(520 * size / 1024.0));
            // The sample point is given on a 1024 grid and scaled down: at size 16 it is x =
            // int(4.06) = 4 and y = int(8.125) = 8.
            QCOMPARE(stroke.red(), 200);
            QCOMPARE(image.pixelColor(size / 2, 1).alpha(), 0);
        }
    }

    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row. The rows cover all four combinations: without monitoring the tray makes no
    // difference, with it the tray decides between hiding and minimising.
    void closingTheWindowQuitsOnlyWithoutMonitoring_data()
    {
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<WindowCloseOutcome>("outcome");
        QTest::newRow("monitoring, tray") << true << true << WindowCloseOutcome::hide;
        QTest::newRow("monitoring, no tray") << true << false << WindowCloseOutcome::minimise;
        QTest::newRow("no monitoring, tray") << false << true << WindowCloseOutcome::quit;
        QTest::newRow("no monitoring, no tray") << false << false << WindowCloseOutcome::quit;
    }

    void closingTheWindowQuitsOnlyWithoutMonitoring()
    {
        // QFETCH finds a column by the variable's name and type at run time, so these must match
        // the addColumn calls.
        QFETCH(bool, monitoring);
        QFETCH(bool, tray);
        QFETCH(WindowCloseOutcome, outcome);
        QCOMPARE(windowCloseOutcome(monitoring, tray), outcome);
    }
};

int main(int argc, char** argv)
{
    // Must come before QApplication, which reads environment variables while it is constructed.
    sorvaline::test::isolateProcessEnvironment();
    QApplication app(argc, argv);
    TrayMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TrayMenuTest.moc"
