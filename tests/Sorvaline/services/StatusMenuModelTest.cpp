// The tray menu's lines as decided from the state: alerts first (three at most), then the fixed four.
#include "AppTestMain.h"

#include "monitor/StatusMenuModel.h"

using namespace sorvaline;

namespace {

// Builds an alert whose texts and route all follow from n. Two calls with the same number give
// equal alerts, so a test can call it again to get the expected value.
RoutedAlert alert(int n)
{
    return {Alert{AlertKind{AlertKind::BackupMissing{}}, QStringLiteral("Alert %1").arg(n), QStringLiteral("body %1").arg(n)},
            AlertRoute{SourceID::docker, QStringLiteral("docker.item%1").arg(n), SidebarSection::developerAgents}};
}

// Reduces entries to their titles for comparison. A separator has no title and shows up as "---".
QStringList titles(const std::vector<StatusMenuEntry>& entries)
{
    QStringList out;
    for (const StatusMenuEntry& entry : entries)
        out << entry.title().value_or(QStringLiteral("---"));
    return out;
}

} // namespace

// Builds menu states by hand and compares the entries they yield, with no tray or window involved.
// entries() works from the state alone, and the titles are derived from the entries. The relative
// time text is tested on its own, with the current time passed in.
class StatusMenuModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAlertsOnlyTheFixedLines()
    {
        // No last check, no alerts and no checking allowed. The separator still comes first, and
        // Check Now is listed but disabled.
        const StatusMenuState state{std::nullopt, std::nullopt, {}, false};
        const std::vector<StatusMenuEntry> expected{{StatusMenuEntry::Separator{}},
                                                    {StatusMenuEntry::CheckNow{false}},
                                                    {StatusMenuEntry::OpenWindow{}},
                                                    {StatusMenuEntry::Quit{}}};
        QCOMPARE(state.entries(), expected);
        QCOMPARE(titles(state.entries()), (QStringList{"---", "Check Now", "Open Window", "Quit"}));
    }

    void onlyTheFirstThreeAlertsWithTheirRoutes()
    {
        StatusMenuState state;
        state.canCheckNow = true;
        for (int n = 1; n <= 5; ++n)
            state.alerts.push_back(alert(n));
        const std::vector<StatusMenuEntry> entries = state.entries();
        // Five alerts give 3 alert lines, a separator and the three commands, 7 in all. Check Now
        // is therefore at index 4.
        QCOMPARE(entries.size(), std::size_t(7));
        for (int n = 1; n <= 3; ++n) {
            // std::get throws if the entry is of another kind, so this also checks that the first
            // three are alerts.
            const auto& line = std::get<StatusMenuEntry::Alert>(entries[std::size_t(n - 1)].value);
            QCOMPARE(line.title, QStringLiteral("Alert %1").arg(n));
            QCOMPARE(line.route, alert(n).route);
        }
        QCOMPARE(entries[4], StatusMenuEntry{StatusMenuEntry::CheckNow{true}});
        QVERIFY(!titles(entries).join(u'|').contains(QStringLiteral("Alert 4")));
    }

    void checkNowTitleDoesNotDependOnEnabled()
    {
        // The enabled flag is carried beside the title and must not change the wording.
        QCOMPARE(StatusMenuEntry{StatusMenuEntry::CheckNow{true}}.title(),
                 StatusMenuEntry{StatusMenuEntry::CheckNow{false}}.title());
        QVERIFY(!StatusMenuEntry{StatusMenuEntry::Separator{}}.title());
    }

    void alertOrderMattersForEquality()
    {
        StatusMenuState a;
        a.alerts = {alert(1), alert(2)};
        StatusMenuState b;
        b.alerts = {alert(2), alert(1)};
        // The order decides which alerts make the first three, so a state with the same alerts in
        // another order has to count as changed.
        QVERIFY(!(a == b));
        b.alerts = {alert(1), alert(2)};
        QVERIFY(a == b);
    }

    void lastCheckTextIsRelativeAndNotClamped()
    {
        // The texts follow the default locale, so it is fixed here to keep the expected English
        // independent of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        QCOMPARE(StatusMenuState::lastCheckText(now, now), QStringLiteral("Last check: now"));
        QCOMPARE(StatusMenuState::lastCheckText(now.addSecs(-3 * 3600), now), QStringLiteral("Last check: 3 hours ago"));
        // A full day back reads "yesterday" and not "24 hours ago".
        QCOMPARE(StatusMenuState::lastCheckText(now.addDays(-1), now), QStringLiteral("Last check: yesterday"));
        // A check time after now, as when the clock was set back, is told as it is: 120 seconds
        // ahead gives "in 2 minutes" and not "now".
        QCOMPARE(StatusMenuState::lastCheckText(now.addSecs(120), now), QStringLiteral("Last check: in 2 minutes"));
    }
};

SORVALINE_APP_TEST_MAIN(StatusMenuModelTest)
#include "StatusMenuModelTest.moc"
