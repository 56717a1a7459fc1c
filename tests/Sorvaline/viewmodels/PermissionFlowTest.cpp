// The Full Disk Access state: probe first, then the stored skip, and notice only on a real change.
#include "AppTestMain.h"
#include "TempDir.h"

#include "services/UserDefaultsPreferences.h"
#include "viewmodels/PermissionFlow.h"

#include <QSignalSpy>

using namespace sorvaline;

// Lets the data table carry the stored skip as an optional, where an empty one stands for a key
// that was never stored.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// preferences must come before flow, which is given it, and dir before preferences. The probe
// reads granted through this when called, so tests can change access between refreshes.
struct Fixture {
    test::TempDir dir;
    UserDefaultsPreferences preferences{SettingsDomain(dir / "settings.json")};
    bool granted = false;
    int probes = 0;
    PermissionFlow flow{[this] {
                            ++probes;
                            return granted;
                        },
                        preferences};
};

} // namespace

class PermissionFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFlowIsUnknownUntilRefreshed()
    {
        Fixture f;
        QCOMPARE(f.flow.state(), PermissionState::unknown);
        // Building the flow must not probe; the first probe belongs to refresh().
        QCOMPARE(f.probes, 0);
    }

    void refreshWeighsProbeAndStoredSkip_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<std::optional<bool>>("skipped");
        QTest::addColumn<PermissionState>("state");
        // Access wins whatever is stored. Without access, only a stored true gives skipped; a
        // missing value and a stored false both leave the decision open.
        QTest::newRow("granted wins over a skip") << true << std::optional<bool>(true) << PermissionState::granted;
        QTest::newRow("granted, nothing stored") << true << std::optional<bool>() << PermissionState::granted;
        QTest::newRow("no access, nothing stored") << false << std::optional<bool>() << PermissionState::needsDecision;
        QTest::newRow("no access, skip stored false") << false << std::optional<bool>(false)
                                                      << PermissionState::needsDecision;
        QTest::newRow("no access, skipped") << false << std::optional<bool>(true) << PermissionState::skipped;
    }

    void refreshWeighsProbeAndStoredSkip()
    {
        QFETCH(bool, granted);
        QFETCH(std::optional<bool>, skipped);
        QFETCH(PermissionState, state);
        Fixture f;
        f.granted = granted;
        // An empty optional writes nothing, so the row tests an absent key rather than a false
        // one.
        if (skipped)
            QVERIFY(f.preferences.set(PreferenceKey::permissionsSkipped, *skipped));
        f.flow.refresh();
        QCOMPARE(f.flow.state(), state);
    }

    void storedNonBooleanCountsAsNoSkip()
    {
        Fixture f;
        QVERIFY(f.preferences.set(PreferenceKey::permissionsSkipped, QStringLiteral("yes")));
        f.flow.refresh();
        QCOMPARE(f.flow.state(), PermissionState::needsDecision);
    }

    void skipStoresTheDecisionAndNotifiesOnce()
    {
        Fixture f;
        // Refreshing first moves the state to needsDecision, so the spy counts only the change
        // made by the skip.
        f.flow.refresh();
        QSignalSpy changes(&f.flow, &PermissionFlow::stateChanged);
        f.flow.skip();
        QCOMPARE(f.flow.state(), PermissionState::skipped);
        QCOMPARE(f.preferences.boolValue(PreferenceKey::permissionsSkipped), std::optional<bool>(true));
        QCOMPARE(changes.count(), 1);

        // Again while skipped: written again, no notice.
        QVERIFY(f.preferences.set(PreferenceKey::permissionsSkipped, false));
        // The stored value was set back to false without telling the flow, so reading true
        // afterwards proves that skip() writes even when the state stays the same.
        f.flow.skip();
        QCOMPARE(f.preferences.boolValue(PreferenceKey::permissionsSkipped), std::optional<bool>(true));
        QCOMPARE(changes.count(), 1);
    }

    void sameOutcomeNotifiesOnceAndProbesEachTime()
    {
        Fixture f;
        QSignalSpy changes(&f.flow, &PermissionFlow::stateChanged);
        f.flow.refresh();
        f.flow.refresh();
        // The first refresh goes from unknown to needsDecision and notifies; the second finds the
        // same state but still probes.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(f.probes, 2);
    }

    void grantAfterSkipWinsAndRevokeFallsBackToSkip()
    {
        Fixture f;
        f.flow.skip();
        f.granted = true;
        f.flow.refresh();
        QCOMPARE(f.flow.state(), PermissionState::granted);
        // The grant does not erase the stored skip, which is what the state falls back to once
        // access is revoked.
        QCOMPARE(f.preferences.boolValue(PreferenceKey::permissionsSkipped), std::optional<bool>(true));
        f.granted = false;
        f.flow.refresh();
        QCOMPARE(f.flow.state(), PermissionState::skipped);
    }

    void restrictionMessageIsTheEnglishSentence()
    {
        QCOMPARE(PermissionFlow::restrictionMessage(),
                 QStringLiteral("Full Disk Access is off: some folders could not be counted."));
    }
};

SORVALINE_APP_TEST_MAIN(PermissionFlowTest)
#include "PermissionFlowTest.moc"
