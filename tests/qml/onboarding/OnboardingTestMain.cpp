// Runs the onboarding and sheet tests with the Sorvaline module, and gives them flows over a fake
// probe, fake settings and a scratch preference file, plus sample sheet values.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "services/UserDefaultsPreferences.h"
#include "testing/FakeCrashReportsAnswering.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/SheetTexts.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Gives the onboarding and sheet tests a `fixtures` object to get their data from. For onboarding
// it makes a separate harness per call, in which the flow, the permission state and the
// preferences share one scratch file. The test starts the flow, turns the permission probe and
// reads back the answers and the end state. For the sheets it builds sample values and converts
// them to the maps that QML reads.
Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

// One onboarding run: the flow over a permission state whose probe the test turns.
class OnboardingHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::OnboardingFlow* flow READ flow CONSTANT)
    Q_PROPERTY(QVariantList answers READ answers)
    Q_PROPERTY(bool completed READ completed)
    Q_PROPERTY(bool skipped READ skipped)

public:
    OnboardingHarness(bool granted, bool crashConfigured)
        : granted_(granted)
        , preferences_(SettingsDomain(std::filesystem::path(folder_.path().toStdString()) / "settings.json"))
        , permissions_([this] { return granted_; }, preferences_)
        , flow_(permissions_, settings_, preferences_)
    {
        // The flow already exists here but has not started, so the configuration is in place
        // before start() can run.
        if (crashConfigured)
            settings_.configuration = CrashReportingConfiguration::configured;
    }

    OnboardingFlow* flow() { return &flow_; }
    // Built afresh on each read. The property has no change signal, so a binding to it will not
    // update and a test has to read it again.
    QVariantList answers() const
    {
        QVariantList list;
        for (bool answer : settings_.answers)
            list << answer;
        return list;
    }
    // A preference that was never written counts as not completed.
    bool completed() const { return preferences_.boolValue(PreferenceKey::onboardingCompleted).value_or(false); }
    bool skipped() const { return permissions_.state() == PermissionState::skipped; }

    // Kept apart from construction, so a test can still change the probe before the first step.
    Q_INVOKABLE void start() { flow_.start(LaunchKind::firstRun()); }
    // The permission flow's probe reads this field on each call. Changing it notifies nobody, so
    // the new value shows only when the flow next asks.
    Q_INVOKABLE void setGranted(bool granted) { granted_ = granted; }

private:
    // Comes first because members are built in this order: the settings file's path is taken from
    // the folder, and permissions_ and flow_ use the preferences. Destruction runs backwards, so
    // the folder is removed last.
    QTemporaryDir folder_;
    bool granted_;
    UserDefaultsPreferences preferences_;
    PermissionFlow permissions_;
    testing::FakeCrashReportsAnswering settings_;
    OnboardingFlow flow_;
};

class Fixtures : public QObject {
    Q_OBJECT

public:
    // Owned by the caller's JavaScript (destroyed with the test's temporary objects).
    Q_INVOKABLE QObject* onboarding(bool granted, bool crashConfigured)
    {
        auto* harness = new OnboardingHarness(granted, crashConfigured);
        // The harness has no parent, so the JavaScript garbage collector is what frees it. C++
        // code must not keep the pointer.
        QQmlEngine::setObjectOwnership(harness, QQmlEngine::JavaScriptOwnership);
        return harness;
    }

    Q_INVOKABLE QVariantMap supportMessage() const
    {
        // Fixed values instead of the machine's own, so the message's details do not vary with
        // where the test runs.
        SupportDiagnostics::Inputs inputs;
        inputs.info = {{QStringLiteral("CFBundleName"), QStringLiteral("Sorvaline")},
                       {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2.0")},
                       {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}};
        inputs.osVersion = {14, 5, 0};
        inputs.isAppleSilicon = true;
        inputs.language = QStringLiteral("en");
        const auto diagnostics = SupportDiagnostics::make(inputs, false, true);
        return SheetTexts::messageValue(SupportMessage::make(SupportKind::problem, diagnostics));
    }

    Q_INVOKABLE QVariantMap whatsNew(const QString& updatedFrom, bool asksCrashReports) const
    {
        // Starts as an update and becomes a menu opening when updatedFrom is empty. "1.1.0" gives
        // an update from 1.1.0, while an empty text leaves the version unset. Taking the front
        // entry needs a list with at least one entry.
        WhatsNewPresentation presentation{WhatsNewEntry::all().front(), std::nullopt, asksCrashReports,
                                          WhatsNewPresentation::Origin::update};
        if (!updatedFrom.isEmpty())
            presentation.updatedFrom = updatedFrom;
        else
            presentation.origin = WhatsNewPresentation::Origin::menu;
        return SheetTexts::presentationValue(presentation);
    }
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        // The engine does not take ownership of a context property, so the fixtures live in Setup.
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }

private:
    Fixtures fixtures_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_onboarding", QUICK_TEST_SOURCE_DIR);
}

#include "OnboardingTestMain.moc"
