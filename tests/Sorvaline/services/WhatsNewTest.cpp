// Which release notes show after an update or from the menu, and what closing and answering do.
#include "AppTestMain.h"
#include "TempDir.h"

#include "viewmodels/WhatsNewModel.h"
#include "services/UserDefaultsPreferences.h"

#include <QSignalSpy>

using namespace sorvaline;

namespace {

// Tests WhatsNewEntry, which picks the notes for a version step, and WhatsNewModel, which decides
// whether to show them, asks about crash reports and records the version as seen. Fixture supplies
// the model's surroundings: preferences in a temporary folder, two flags the model asks for
// through closures, and a list of the answers it sends. A test usually sets the flags, calls
// presentIfNeeded with a kind of launch, then looks at the presentation and at the recorded
// version.
struct Fixture {
    // Declared before the preferences that use a file in it, so it is destroyed after them.
    test::TempDir dir;
    UserDefaultsPreferences preferences{SettingsDomain(dir / "settings.json")};
    // Read through a closure each time the model asks, so a test can change it after the model is
    // built.
    bool onboarding = false;
    bool otherSheet = false;
    QList<bool> answers;

    // The model holds a pointer to the preferences and closures over this, so the fixture must
    // outlive it and stay where it is.
    std::unique_ptr<WhatsNewModel> model(const QString& running,
                                         CrashReportingConfiguration crash = CrashReportingConfiguration::configured)
    {
        return std::make_unique<WhatsNewModel>(WhatsNewModel::Ports{
            &preferences, running, crash, [this] { return onboarding; }, [this] { return otherSheet; },
            [this](bool send) { answers << send; }});
    }
    // Empty as long as no version has been recorded.
    std::optional<QString> lastSeen() const { return preferences.stringValue(PreferenceKey::lastSeenVersion); }
};

} // namespace

class WhatsNewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryChoice_data()
    {
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("found");
        QTest::newRow("1.1.0 to 1.2.0") << "1.1.0" << "1.2.0" << true;
        // The entry is 1.2.0, and it must be above the last version seen, not equal to it.
        QTest::newRow("1.2.0 to 1.2.1") << "1.2.0" << "1.2.1" << false;
        QTest::newRow("1.1 to 1.2") << "1.1" << "1.2" << true;
        // A running version that is not purely numeric gives no entry.
        QTest::newRow("beta running") << "1.1.0" << "1.2.0-beta" << false;
        QTest::newRow("empty running") << "1.1.0" << "" << false;
        // With no last version there is no lower bound; only the running version limits the
        // choice.
        QTest::newRow("no last seen") << "" << "1.3" << true;
        QTest::newRow("running below the entry") << "" << "1.1.9" << false;
    }

    void entryChoice()
    {
        QFETCH(QString, lastSeen);
        QFETCH(QString, running);
        QFETCH(bool, found);
        const auto last = lastSeen.isEmpty() ? std::nullopt : VersionNumber::parse(lastSeen);
        const auto entry = WhatsNewEntry::newest(last, running, WhatsNewEntry::all());
        QCOMPARE(entry.has_value(), found);
        if (found)
            QCOMPARE(entry->version, QStringLiteral("1.2.0"));
    }

    void greatestEntryWinsAndFirstOfEqualOnes()
    {
        // With last 1.0 and running 1.3.5, "1.0" is not newer, "bad" does not parse and "1.4" is
        // too new. "1.3.0" and "1.3" remain, equal in value, and the earlier in the list wins.
        const std::vector<WhatsNewEntry> entries{
            {"1.0", {}}, {"bad", {}}, {"1.3.0", {{"a", "first", "", "first"}}}, {"1.3", {{"b", "second", "", "second"}}}, {"1.4", {}}};
        const auto entry = WhatsNewEntry::newest(VersionNumber::parse("1.0"), "1.3.5", entries);
        QCOMPARE(entry->items.front().title, QStringLiteral("first"));
    }

    void displayVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.2.0") << "1.2.0" << "1.2";
        QTest::newRow("2.0.0") << "2.0.0" << "2.0";
        QTest::newRow("1.0") << "1.0" << "1.0";
        // Only a zero in third and last place is dropped; versions with two or four parts stay as
        // they are.
        QTest::newRow("1.2.0.0") << "1.2.0.0" << "1.2.0.0";
        QTest::newRow("1.2.3") << "1.2.3" << "1.2.3";
    }

    void displayVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QCOMPARE(WhatsNewEntry::displayVersion(version), shown);
    }

    void everyNoteNamesARealSymbol()
    {
        const QStringList known{"list.bullet", "envelope", "globe"};
        for (const WhatsNewItem& item : WhatsNewEntry::all().front().items)
            QVERIFY2(known.contains(item.symbol), qPrintable(item.symbol));
        QCOMPARE(WhatsNewEntry::all().front().items.at(2).symbol, QStringLiteral("globe"));
    }

    void upgradeFrom110ShowsAndAsks()
    {
        Fixture f;
        auto model = f.model("1.2.0");
        QSignalSpy changed(model.get(), &WhatsNewModel::presentationChanged);
        model->presentIfNeeded(LaunchKind::upgrade(QStringLiteral("1.1.0")));
        QVERIFY(model->presentation());
        QCOMPARE(model->presentation()->updatedFrom, std::optional<QString>(QStringLiteral("1.1.0")));
        // All three conditions hold: reporting is configured, no answer is stored, and the earlier
        // version is below 1.2.0.
        QVERIFY(model->presentation()->asksCrashReports);
        QCOMPARE(model->presentation()->origin, WhatsNewPresentation::Origin::update);
        // Showing the notes does not record them; that waits for dismiss().
        QVERIFY(!f.lastSeen());
        QCOMPARE(changed.count(), 1);

        model->answerCrash(true);
        QCOMPARE(f.answers, QList<bool>{true});
        QVERIFY(model->presentation() && !model->presentation()->asksCrashReports);
        QVERIFY2(!f.lastSeen(), "answering alone does not count as seen");
        // The question is already answered, so a second answer is not passed on.
        model->answerCrash(false);
        QCOMPARE(f.answers.size(), 1);
        model->dismiss();
        QVERIFY(!model->presentation());
        QCOMPARE(f.lastSeen(), std::optional<QString>(QStringLiteral("1.2.0")));
    }

    // No entry lies between 1.2.0 and 1.2.1, so there is nothing to dismiss and the version is
    // recorded at once.
    void upgradeWithinTheReleaseRecordsSilently()
    {
        Fixture f;
        auto model = f.model("1.2.1");
        model->presentIfNeeded(LaunchKind::upgrade(QStringLiteral("1.2.0")));
        QVERIFY(!model->presentation());
        QCOMPARE(f.lastSeen(), std::optional<QString>(QStringLiteral("1.2.1")));
    }

    void betaVersionShowsNothing()
    {
        Fixture f;
        auto model = f.model("1.2.0-beta");
        model->presentIfNeeded(LaunchKind::upgrade(QStringLiteral("1.1.0")));
        QVERIFY(!model->presentation());
        // Recorded as the text it is, although it does not parse as a version.
        QCOMPARE(f.lastSeen(), std::optional<QString>(QStringLiteral("1.2.0-beta")));
        QVERIFY(!model->canShow());
        model->showFromMenu();
        QVERIFY(!model->presentation());
    }

    // Each block takes away one condition for the question; the notes themselves still appear in
    // all three.
    void questionOnlyWhenConfiguredNeverAskedAndFromBefore120()
    {
        {
            // A stored "false" counts as an answer just as "true" would, so the question is not
            // put again.
            Fixture f;
            (void)f.preferences.set(PreferenceKey::crashReportsEnabled, false);
            auto model = f.model("1.2.0");
            model->presentIfNeeded(LaunchKind::upgrade(std::nullopt));
            QVERIFY(model->presentation() && !model->presentation()->asksCrashReports);
        }
        {
            Fixture f;
            auto model = f.model("1.2.0", CrashReportingConfiguration::notConfigured);
            model->presentIfNeeded(LaunchKind::upgrade(std::nullopt));
            QVERIFY(model->presentation() && !model->presentation()->asksCrashReports);
            QVERIFY(!model->presentation()->updatedFrom);
        }
        {
            // "abc" cannot be compared with 1.2.0, so the question is left out, yet the text is
            // still passed on as the earlier version.
            Fixture f;
            auto model = f.model("1.2.0");
            model->presentIfNeeded(LaunchKind::upgrade(QStringLiteral("abc")));
            QVERIFY(model->presentation() && !model->presentation()->asksCrashReports);
            QCOMPARE(model->presentation()->updatedFrom, std::optional<QString>(QStringLiteral("abc")));
        }
    }

    void heldBackDuringOnboardingAndSilentOnFirstRun()
    {
        Fixture f;
        f.onboarding = true;
        auto model = f.model("1.2.0");
        model->presentIfNeeded(LaunchKind::upgrade(QStringLiteral("1.1.0")));
        QVERIFY(!model->presentation());
        // Not recorded, so the notes are still due at a later launch.
        QVERIFY(!f.lastSeen());
        // A first run records the version even though onboarding is still on.
        model->presentIfNeeded(LaunchKind::firstRun());
        QCOMPARE(f.lastSeen(), std::optional<QString>(QStringLiteral("1.2.0")));
    }

    void menuPresentationRecordsNothing()
    {
        Fixture f;
        auto model = f.model("1.2.0");
        f.otherSheet = true;
        QVERIFY(!model->canShow());
        f.otherSheet = false;
        model->showFromMenu();
        QVERIFY(model->presentation());
        QCOMPARE(model->presentation()->origin, WhatsNewPresentation::Origin::menu);
        QVERIFY(!model->presentation()->updatedFrom && !model->presentation()->asksCrashReports);
        // The menu presentation does not ask, so an answer has no question to belong to and is
        // dropped.
        model->answerCrash(true);
        QVERIFY(f.answers.isEmpty());
        model->dismiss();
        // Closing notes opened from the menu must not mark an update as seen.
        QVERIFY(!f.lastSeen());
    }
};

SORVALINE_APP_TEST_MAIN(WhatsNewTest)
#include "WhatsNewTest.moc"
