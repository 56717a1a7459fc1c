// The first-launch flow: when it runs, its pages, skipping access, finishing, and what the screen does
// with button presses and a grant of access.
#include "AppTestMain.h"
#include "TempDir.h"

#include "services/UserDefaultsPreferences.h"
#include "testing/FakeCrashReportsAnswering.h"
#include "testing/FakeOneShotTimer.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/OnboardingScreenModel.h"

#include <QSignalSpy>

using namespace sorvaline;
using Step = OnboardingStep;
using Steps = std::vector<OnboardingStep>;
using testing::FakeOneShotTimer;

// addColumn and QFETCH look up a column's type in Qt's meta-type system, so the step list and the
// launch kind are declared to it before a data table can carry them.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(LaunchKind)

namespace {

// Members are built top to bottom and depend on it: preferences needs dir, permissions needs
// preferences, and flow needs permissions, settings and preferences. The screen comes last, so it
// is destroyed before the flow it was made from. The probe captures this, so a Fixture must stay
// where it was built and not be copied or moved.
struct Fixture {
    test::TempDir dir;
    UserDefaultsPreferences preferences{SettingsDomain(dir / "settings.json")};
    bool granted = false;
    int probes = 0;
    // The probe reads granted at the time of the call, so a test can flip the flag at any point
    // and the change shows only after the next probe.
    PermissionFlow permissions{[this] {
                                   ++probes;
                                   return granted;
                               },
                               preferences};
    testing::FakeCrashReportsAnswering settings;
    OnboardingFlow flow{permissions, settings, preferences};
    // The screen model takes ownership of its timer, so the test keeps this shared state to see
    // the scheduled work and delay and to fire it by hand, with no real waiting.
    std::shared_ptr<FakeOneShotTimer::State> timer = std::make_shared<FakeOneShotTimer::State>();
    std::unique_ptr<OnboardingScreenModel> screen;

    explicit Fixture(bool crashConfigured = false)
    {
        // The flow is already built when this runs, so the tests rely on it reading the
        // configuration no earlier than start().
        if (crashConfigured)
            settings.configuration = CrashReportingConfiguration::configured;
    }
    OnboardingScreenModel& makeScreen()
    {
        screen = std::make_unique<OnboardingScreenModel>(flow, std::make_unique<FakeOneShotTimer>(timer));
        return *screen;
    }
    bool completed() const { return preferences.boolValue(PreferenceKey::onboardingCompleted).value_or(false); }
    std::pair<int, int> progress() const { return {flow.currentIndex() + 1, flow.stepCount()}; }
};

} // namespace

class OnboardingFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Welcome opens the list in each row. The access page appears only without access and the
    // crash page only when reports are configured, and the access page goes first when both apply.
    void initialSteps_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("crashConfigured");
        QTest::addColumn<Steps>("steps");
        QTest::newRow("granted, no crash reports") << true << false << Steps{Step::welcome};
        QTest::newRow("granted, crash reports") << true << true << Steps{Step::welcome, Step::crashReports};
        QTest::newRow("no access, no crash reports") << false << false << Steps{Step::welcome, Step::fullDiskAccess};
        QTest::newRow("no access, crash reports")
            << false << true << Steps{Step::welcome, Step::fullDiskAccess, Step::crashReports};
    }

    void initialSteps()
    {
        QFETCH(bool, granted);
        QFETCH(bool, crashConfigured);
        QFETCH(Steps, steps);
        Fixture f(crashConfigured);
        f.granted = granted;
        f.flow.start(LaunchKind::firstRun());
        QVERIFY(f.flow.isActive());
        QCOMPARE(f.flow.steps(), steps);
        QCOMPARE(f.flow.step(), Step::welcome);
        // This holds for the granted rows too: accessGranted() speaks for the access page, and the
        // current page is welcome.
        QVERIFY(!f.flow.accessGranted());
        QCOMPARE(f.probes, 1);
    }

    void startDoesNothingOnceCompletedAndOnlyMarksAnUpgrade_data()
    {
        QTest::addColumn<LaunchKind>("launch");
        QTest::newRow("first run") << LaunchKind::firstRun();
        QTest::newRow("same version") << LaunchKind::sameVersion();
        QTest::newRow("upgrade") << LaunchKind::upgrade(QStringLiteral("1.1.0"));
    }

    void startDoesNothingOnceCompletedAndOnlyMarksAnUpgrade()
    {
        QFETCH(LaunchKind, launch);
        {
            Fixture f;
            QVERIFY(f.preferences.set(PreferenceKey::onboardingCompleted, true));
            const auto before = f.preferences.defaults().read();
            f.flow.start(launch);
            QVERIFY(!f.flow.isActive());
            QCOMPARE(f.preferences.defaults().read(), before);
            QCOMPARE(f.probes, 0);
        }
        {
            Fixture f;
            f.flow.start(launch);
            // Without the flag, an upgrade counts as having been onboarded: the flow stays
            // inactive and only the flag is written. The other two kinds start the flow and leave
            // the flag unset until it finishes.
            const bool upgrade = launch.kind == LaunchKind::Kind::upgrade;
            QCOMPARE(f.flow.isActive(), !upgrade);
            QCOMPARE(f.completed(), upgrade);
        }
    }

    void upgradeWithoutVersionOnlyMarksCompleted()
    {
        Fixture f;
        f.flow.start(LaunchKind::upgrade(std::nullopt));
        QVERIFY(!f.flow.isActive());
        QVERIFY(f.completed());
        QCOMPARE(f.permissions.state(), PermissionState::unknown);
    }

    void skipInsertsThePromptsStepOnceRightAfterAccess()
    {
        Fixture f(true);
        f.flow.start(LaunchKind::firstRun());
        f.flow.skipAccess(); // on welcome: ignored
        // Had the early skip been recorded, the state would be skipped. It is still what start()
        // found: no access and no stored decision.
        QCOMPARE(f.permissions.state(), PermissionState::needsDecision);
        f.flow.advance();
        QCOMPARE(f.flow.step(), Step::fullDiskAccess);
        f.flow.skipAccess();
        // The list grows from three pages to four, with the new page directly after the access
        // page rather than at the end, so crash reports still come last.
        QCOMPARE(f.flow.steps(), (Steps{Step::welcome, Step::fullDiskAccess, Step::promptsHeadsUp, Step::crashReports}));
        QCOMPARE(f.flow.step(), Step::promptsHeadsUp);
        QCOMPARE(f.permissions.state(), PermissionState::skipped);
        QCOMPARE(f.preferences.boolValue(PreferenceKey::permissionsSkipped), std::optional<bool>(true));

        // Back on the access page a second skip does not insert the step again.
        f.flow.goToStep(Step::fullDiskAccess);
        // The skip still moves on to the page inserted the first time, and only the insertion is
        // left out. A second copy would make the list five long and upset the progress count.
        f.flow.skipAccess();
        QCOMPARE(f.flow.steps().size(), 4u);
        QCOMPARE(f.flow.step(), Step::promptsHeadsUp);
    }

    // Without crash reports the list is welcome and access. A skip adds the prompts page and moves
    // to it in one go, so progress jumps from 2 of 2 to 3 of 3, and the next advance leaves the
    // last page and finishes the flow.
    void progressGoesFromOneOfTwoToTwoOfThreeAfterASkip()
    {
        Fixture f;
        f.flow.start(LaunchKind::firstRun());
        f.flow.advance();
        QCOMPARE(f.progress(), std::make_pair(2, 2));
        f.flow.goToStep(Step::welcome);
        QCOMPARE(f.progress(), std::make_pair(1, 2));
        f.flow.advance();
        f.flow.skipAccess();
        QCOMPARE(f.progress(), std::make_pair(3, 3));
        f.flow.advance();
        QVERIFY(!f.flow.isActive());
        QVERIFY(f.completed());
    }

    void accessGrantedFollowsTheStepAndRefreshOnlyProbesOnTheAccessPage()
    {
        Fixture f;
        f.flow.start(LaunchKind::firstRun());
        f.granted = true;
        f.flow.refreshAccess(); // on welcome: no probe
        QCOMPARE(f.probes, 1);
        f.flow.advance();
        // Access is there by now, but advancing does not probe, so the flow still shows the
        // earlier answer until refreshAccess() runs.
        QVERIFY(!f.flow.accessGranted());
        QSignalSpy granted(&f.flow, &OnboardingFlow::accessGrantedChanged);
        f.flow.refreshAccess();
        QCOMPARE(f.probes, 2);
        QVERIFY(f.flow.accessGranted());
        QCOMPARE(granted.count(), 1);
        f.flow.goToStep(Step::welcome);
        // Permission is still granted and only the page has changed: the flag is true only while
        // the access page is showing.
        QVERIFY(!f.flow.accessGranted());
        // Reaching the page with access already granted shows it granted at once.
        f.flow.goToStep(Step::fullDiskAccess);
        QVERIFY(f.flow.accessGranted());
    }

    void finishWritesThenDeactivatesThenRunsHooksInOrder()
    {
        Fixture f;
        f.granted = true;
        f.flow.start(LaunchKind::firstRun());
        QStringList calls;
        connect(&f.flow, &OnboardingFlow::isActiveChanged, &f.flow, [&] {
            // The flag is read inside the slot, so the recorded text tells whether it was already
            // stored when the signal went out.
            calls << (f.completed() ? QStringLiteral("inactive completed=true") : QStringLiteral("inactive completed=false"));
        });
        f.flow.onFinish = [&] { calls << QStringLiteral("onFinish"); };
        // This hook adds another one while the hooks run. The round must work on the hooks present
        // at its beginning: the new one is not called and stays in the list, which is why one
        // entry remains below. Running straight over the member would risk iterators made invalid
        // by push_back.
        f.flow.pendingAfterFinish.push_back([&] {
            calls << QStringLiteral("first");
            f.flow.pendingAfterFinish.push_back([&] { calls << QStringLiteral("late"); });
        });
        f.flow.pendingAfterFinish.push_back([&] { calls << QStringLiteral("second"); });
        f.flow.advance();
        QCOMPARE(calls, (QStringList{"inactive completed=true", "onFinish", "first", "second"}));
        QCOMPARE(f.flow.pendingAfterFinish.size(), 1u);
        // The last page and its flags stay as they were.
        QCOMPARE(f.flow.step(), Step::welcome);
        QCOMPARE(f.flow.steps(), Steps{Step::welcome});

        f.flow.advance(); // inactive: nothing
        QCOMPARE(calls.size(), 4);
    }

    void currentIndexIsZeroForAStepNotInTheList()
    {
        Fixture f(true);
        f.flow.start(LaunchKind::firstRun());
        f.flow.goToStep(Step::crashReports);
        QCOMPARE(f.flow.currentIndex(), 2);
        // goToStep() takes a step that is not listed. The list here is welcome, access and crash
        // reports, so the prompts page has no position, and the index falls back to 0 instead of
        // -1 or the size.
        f.flow.goToStep(Step::promptsHeadsUp);
        QCOMPARE(f.flow.currentIndex(), 0);
    }

    void buttonsOfEachPage()
    {
        using Role = OnboardingButton::Role;
        const auto titles = [](const std::vector<OnboardingButton>& buttons) {
            QStringList list;
            for (const auto& b : buttons)
                list << b.title;
            return list;
        };
        QCOMPARE(titles(OnboardingButton::buttons(Step::welcome, false)), QStringList{"Continue"});
        QCOMPARE(titles(OnboardingButton::buttons(Step::fullDiskAccess, false)),
                 (QStringList{"Skip for now", "Open Settings"}));
        // The second argument says whether access is granted. On the access page it swaps both
        // buttons for a single Continue.
        QCOMPARE(titles(OnboardingButton::buttons(Step::fullDiskAccess, true)), QStringList{"Continue"});
        const auto prompts = OnboardingButton::buttons(Step::promptsHeadsUp, false);
        QCOMPARE(prompts.front().role, Role::plain);
        QCOMPARE(prompts.front().action, OnboardingAction::openSettings());
        const auto crash = OnboardingButton::buttons(Step::crashReports, true);
        QCOMPARE(titles(crash), (QStringList{QStringLiteral("Don\u2019t Send"), "Send Reports"}));
        QCOMPARE(crash[0].role, Role::choice);
        QCOMPARE(crash[1].role, Role::choice);
        QVERIFY(crash[0].action != crash[1].action);
        QCOMPARE(crash[1].action, OnboardingAction::chooseCrashReports(true));
        QCOMPARE(OnboardingAction::next(), OnboardingAction::next());
    }

    void twoQuickContinuePressesAdvanceOnce()
    {
        Fixture f(true);
        f.granted = true;
        f.flow.start(LaunchKind::firstRun());
        auto& screen = f.makeScreen();
        // Both presses come from the welcome page; the second finds the page stale.
        screen.perform(OnboardingAction::next(), Step::welcome);
        screen.perform(OnboardingAction::next(), Step::welcome);
        // Welcome and crash reports are the only pages. If the second press were obeyed, it would
        // leave the last page and finish the flow without an answer about crash reports.
        QVERIFY(f.flow.isActive());
        QCOMPARE(f.flow.step(), Step::crashReports);
    }

    void nextOnTheAccessPageNeedsAccess()
    {
        Fixture f;
        f.flow.start(LaunchKind::firstRun());
        auto& screen = f.makeScreen();
        screen.perform(OnboardingAction::next(), Step::welcome);
        screen.perform(OnboardingAction::next(), Step::fullDiskAccess);
        // The page matches, yet the press is dropped because access has not been granted. Leaving
        // without it takes an explicit skip.
        QCOMPARE(f.flow.step(), Step::fullDiskAccess);
        QSignalSpy opened(&screen, &OnboardingScreenModel::openSettingsRequested);
        screen.perform(OnboardingAction::openSettings(), Step::fullDiskAccess);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(f.flow.step(), Step::fullDiskAccess);
        screen.perform(OnboardingAction::skipAccess(), Step::fullDiskAccess);
        QCOMPARE(f.flow.step(), Step::promptsHeadsUp);
        screen.perform(OnboardingAction::openSettings(), Step::promptsHeadsUp);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(f.flow.step(), Step::promptsHeadsUp);
    }

    void grantedAccessAdvancesAfterTwoSecondsUnlessRevokedOrPressed()
    {
        {
            Fixture f;
            f.flow.start(LaunchKind::firstRun());
            f.makeScreen().perform(OnboardingAction::next(), Step::welcome);
            QVERIFY(!f.timer->work);
            f.granted = true;
            f.flow.refreshAccess();
            QVERIFY(f.timer->work);
            QCOMPARE(f.timer->delay, std::chrono::milliseconds(2000));
            // fire() runs the pending work in place of the elapsed delay. The access page is last
            // here, so advancing from it finishes the flow.
            QVERIFY(FakeOneShotTimer::fire(*f.timer));
            QVERIFY(!f.flow.isActive());
        }
        {
            // Granted, then revoked before the 2 seconds are up: no advance, nothing pending.
            Fixture f;
            f.flow.start(LaunchKind::firstRun());
            f.makeScreen().perform(OnboardingAction::next(), Step::welcome);
            f.granted = true;
            f.flow.refreshAccess();
            // Keeps a copy of the callback, because cancelling clears the one in the timer state.
            // Calling the copy later imitates a timeout that was already on its way.
            const auto pending = f.timer->work;
            f.granted = false;
            f.flow.refreshAccess();
            QVERIFY(!f.timer->work);
            // Even a call that slipped through finds access gone.
            pending();
            QVERIFY(f.flow.isActive());
            QCOMPARE(f.flow.step(), Step::fullDiskAccess);
        }
        {
            // Continue within the 2 seconds advances once.
            Fixture f(true);
            f.flow.start(LaunchKind::firstRun());
            auto& screen = f.makeScreen();
            screen.perform(OnboardingAction::next(), Step::welcome);
            f.granted = true;
            f.flow.refreshAccess();
            const auto pending = f.timer->work;
            screen.perform(OnboardingAction::next(), Step::fullDiskAccess);
            QCOMPARE(f.flow.step(), Step::crashReports);
            QVERIFY(!FakeOneShotTimer::fire(*f.timer));
            // The late call finds the page changed. If it advanced anyway, it would leave the
            // crash page, the last one, and finish the flow unanswered.
            pending();
            QCOMPARE(f.flow.step(), Step::crashReports);
            QVERIFY(f.flow.isActive());
        }
    }

    void crashAnswerGoesThroughSettingsAndFinishesOnTheLastPage_data()
    {
        QTest::addColumn<bool>("send");
        QTest::newRow("Send Reports") << true;
        QTest::newRow("Don't Send") << false;
    }

    void crashAnswerGoesThroughSettingsAndFinishesOnTheLastPage()
    {
        QFETCH(bool, send);
        Fixture f(true);
        // Granted access leaves only welcome and crash reports, so the answer is given on the last
        // page.
        f.granted = true;
        f.flow.start(LaunchKind::firstRun());
        auto& screen = f.makeScreen();
        bool finished = false;
        f.flow.onFinish = [&] { finished = true; };
        // From another page the answer is dropped.
        screen.perform(OnboardingAction::chooseCrashReports(send), Step::welcome);
        QVERIFY(f.settings.answers.isEmpty());
        screen.perform(OnboardingAction::next(), Step::welcome);
        screen.perform(OnboardingAction::chooseCrashReports(send), Step::crashReports);
        QCOMPARE(f.settings.answers, QList<bool>{send});
        QVERIFY(finished);
        QVERIFY(!f.flow.isActive());
        QVERIFY(f.completed());
    }
};

SORVALINE_APP_TEST_MAIN(OnboardingFlowTest)
#include "OnboardingFlowTest.moc"
