// The build-dependent texts of the onboarding and the sheets: where crash reports go, the privacy
// page, the places of the folder-prompts page and the diagnostics part of a support message.
#include "AppTestMain.h"

#include "services/SupportMail.h"
#include "viewmodels/MailFallbackText.h"
#include "viewmodels/OnboardingContent.h"
#include "viewmodels/OnboardingPrompts.h"

using namespace sorvaline;

class OnboardingContentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crashBodyNamesTheConfiguredHostOnly()
    {
        AppBundle bundle;
        bundle.info.insert(AppBundle::crashReportEndpointKey, QStringLiteral("https://publickey@crash.example.org/7"));
        const auto host = OnboardingContent::crashReportHost(bundle);
        // The host alone is taken from the endpoint; the key before the @ and the path after the
        // host are left out, so the key cannot reach the text shown.
        QCOMPARE(host, std::optional<QString>(QStringLiteral("crash.example.org")));
        const QString body = OnboardingContent::crashBody(QStringLiteral("Sorvaline"), host);
        QVERIFY(body.startsWith(QStringLiteral("If Sorvaline crashes, a report helps us find the cause.")));
        QVERIFY(body.contains(QStringLiteral("crash.example.org")));
        QVERIFY(!body.contains(QStringLiteral("publickey")));

        // An endpoint the reporter would refuse names nothing.
        bundle.info.insert(AppBundle::crashReportEndpointKey, QStringLiteral("http://publickey@crash.example.org/7"));
        // The endpoint differs from the first one just in its scheme: plain http yields no host.
        QCOMPARE(OnboardingContent::crashReportHost(bundle), std::nullopt);
        // Without a host the text must not show a raw placeholder.
        QVERIFY(!OnboardingContent::crashBody(QStringLiteral("Sorvaline"), std::nullopt).contains(QStringLiteral("%@")));
    }

    void privacyPageTakesOnlyHttps_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("taken");
        QTest::newRow("https") << QVariant(QStringLiteral("https://example.org/privacy/")) << true;
        QTest::newRow("http") << QVariant(QStringLiteral("http://example.org/privacy/")) << false;
        QTest::newRow("file") << QVariant(QStringLiteral("file:///etc/passwd")) << false;
        QTest::newRow("javascript") << QVariant(QStringLiteral("javascript:alert(1)")) << false;
        // A setting of another type counts as absent and is not converted to text.
        QTest::newRow("not text") << QVariant(42) << false;
        QTest::newRow("none") << QVariant() << false;
    }

    void privacyPageTakesOnlyHttps()
    {
        QFETCH(QVariant, setting);
        QFETCH(bool, taken);
        AppBundle bundle;
        // An invalid QVariant stands for a bundle that lacks the key, so nothing is inserted for
        // the "none" row.
        if (setting.isValid())
            bundle.info.insert(AppBundle::privacyPageURLKey, setting);
        QCOMPARE(OnboardingContent::privacyPageURL(bundle).has_value(), taken);
    }

    void displayNameFallsBackToTheProduct()
    {
        AppBundle bundle;
        QCOMPARE(OnboardingContent::appDisplayName(bundle), QStringLiteral("Sorvaline"));
        // The name is present but is a number, so the fallback still applies.
        bundle.info.insert(QStringLiteral("CFBundleName"), 7);
        QCOMPARE(OnboardingContent::appDisplayName(bundle), QStringLiteral("Sorvaline"));
        bundle.info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Other"));
        QCOMPARE(OnboardingContent::appDisplayName(bundle), QStringLiteral("Other"));
        // No version was put into the bundle, which gives an empty string and no invented value.
        QCOMPARE(OnboardingContent::appVersion(bundle), QString());
        // The second step carries the display name, so it has to match what the system's list
        // shows.
        QCOMPARE(OnboardingContent::accessSteps(QStringLiteral("Other")).at(1), QStringLiteral("Turn on Other in the list."));
    }

    void promptRowsFollowTheMacOSVersion()
    {
        // Reduces the rows to their ids, so that versions can be compared by which rows appear and
        // in which order.
        const auto ids = [](int major) {
            QStringList list;
            for (const auto& row : OnboardingPrompts::rows(major))
                list << row.id;
            return list;
        };
        // The row for other apps' data appears from major version 14 on; 13 has just the three
        // folders.
        QCOMPARE(ids(14), (QStringList{"desktop", "documents", "downloads", "otherAppsData"}));
        QCOMPARE(ids(26), ids(14));
        QCOMPARE(ids(13), (QStringList{"desktop", "documents", "downloads"}));
        // Looking up an unknown id gives nullopt. A known row may still lack a detail, as desktop
        // does below.
        QCOMPARE(OnboardingPrompts::row(QStringLiteral("music")), std::nullopt);
        QCOMPARE(OnboardingPrompts::row(QStringLiteral("otherAppsData"))->detail,
                 std::optional<QString>(QStringLiteral("app containers, OrbStack")));
        QCOMPARE(OnboardingPrompts::row(QStringLiteral("desktop"))->detail, std::nullopt);
    }

    void diagnosticsPartIsWhatFollowsTheLastSeparator()
    {
        // The text holds two separator lines. The cut is made at the last one, so a "--" line
        // written by the user does not end up in the diagnostics.
        QCOMPARE(MailFallbackText::diagnosticsPart(QStringLiteral("a\n--\nb\n--\nApp: X\nFull Disk Access: Yes")),
                 QStringLiteral("App: X\nFull Disk Access: Yes"));
        // Dashes inside a line are no separator, and without one the whole text is returned.
        QCOMPARE(MailFallbackText::diagnosticsPart(QStringLiteral("no separator -- here")),
                 QStringLiteral("no separator -- here"));

        // Runs a really composed message through the same cut. The result must equal the
        // diagnostics text exactly, which ties the separator SupportMessage writes to the one
        // diagnosticsPart looks for.
        SupportDiagnostics::Inputs inputs;
        inputs.info = {{QStringLiteral("CFBundleName"), QStringLiteral("Sorvaline")}};
        const auto diagnostics = SupportDiagnostics::make(inputs, false, true);
        const auto message = SupportMessage::make(SupportKind::problem, diagnostics);
        const QString shown = MailFallbackText::diagnosticsPart(message.body);
        QCOMPARE(shown, diagnostics.text());
        QVERIFY(shown.startsWith(QStringLiteral("App: ")));
    }
};

SORVALINE_APP_TEST_MAIN(OnboardingContentTest)
#include "OnboardingContentTest.moc"
