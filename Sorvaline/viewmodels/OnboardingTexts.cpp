/*
 * Converts the onboarding content into values QML can read: strings, URLs, lists and maps. Names,
 * version and addresses come from OnboardingContent applied to the main bundle, with a missing
 * optional flattened to an empty value. Every button list passes through toVariant, which
 * localizes the titles and writes the action kind and role as text. Nothing is cached except the
 * access steps.
 */
#include "viewmodels/OnboardingTexts.h"

#include "vocabulary/AppText.h"
#include "viewmodels/OnboardingButton.h"
#include "viewmodels/OnboardingContent.h"
#include "viewmodels/OnboardingPrompts.h"

namespace sorvaline {

namespace {

// The returned texts are what the pages compare against, so renaming one here also means changing
// the QML that reads it.
QString kindName(OnboardingAction::Kind kind)
{
    switch (kind) {
    case OnboardingAction::Kind::chooseCrashReports:
        return QStringLiteral("chooseCrashReports");
    case OnboardingAction::Kind::next:
        return QStringLiteral("next");
    case OnboardingAction::Kind::skipAccess:
        return QStringLiteral("skipAccess");
    case OnboardingAction::Kind::openSettings:
        return QStringLiteral("openSettings");
    }
    // Reached only by a value outside the named cases, which then reads as an empty name.
    return {};
}

QString roleName(OnboardingButton::Role role)
{
    switch (role) {
    case OnboardingButton::Role::primary:
        return QStringLiteral("primary");
    case OnboardingButton::Role::secondary:
        return QStringLiteral("secondary");
    case OnboardingButton::Role::plain:
        return QStringLiteral("plain");
    case OnboardingButton::Role::choice:
        return QStringLiteral("choice");
    }
    return {};
}

// Keeps the order of the input. The send entry is present for every kind of action, so a reader
// need not test whether the key exists.
QVariantList toVariant(const std::vector<OnboardingButton>& buttons)
{
    QVariantList list;
    for (const OnboardingButton& button : buttons) {
        list << QVariantMap{
            {QStringLiteral("title"), AppText::text(button.title)},
            {QStringLiteral("action"), QVariantMap{{QStringLiteral("kind"), kindName(button.action.kind)},
                                                   {QStringLiteral("send"), button.action.sendReports}}},
            {QStringLiteral("role"), roleName(button.role)},
        };
    }
    return list;
}

} // namespace

QString OnboardingTexts::appDisplayName() const
{
    return OnboardingContent::appDisplayName(AppBundle::main());
}

QString OnboardingTexts::appVersion() const
{
    return OnboardingContent::appVersion(AppBundle::main());
}

QString OnboardingTexts::crashReportHost() const
{
    // An empty string stands for a missing host here, and crashBody turns it back into nullopt;
    // the two must agree on that marker.
    return OnboardingContent::crashReportHost(AppBundle::main()).value_or(QString());
}

QUrl OnboardingTexts::privacyPageURL() const
{
    return OnboardingContent::privacyPageURL(AppBundle::main()).value_or(QUrl());
}

QStringList OnboardingTexts::accessSteps() const
{
    // Made once: the steps keep the name of their first use.
    static const QStringList steps = OnboardingContent::accessSteps(appDisplayName());
    // The static belongs to the process, not to the object, so every instance returns the same
    // list.
    return steps;
}

QVariantList OnboardingTexts::buttons(int step, bool accessGranted) const
{
    // The step arrives from QML as a plain int, so it is checked before the cast. With four steps,
    // 0 to 3 pass while -1 and 4 give an empty list. The bounds name the first and last
    // enumerators, so a step added at either end must be named here too.
    if (step < int(OnboardingStep::welcome) || step > int(OnboardingStep::crashReports))
        return {};
    return toVariant(OnboardingButton::buttons(OnboardingStep(step), accessGranted));
}

QVariantList OnboardingTexts::accessScreenButtons() const
{
    return toVariant(OnboardingButton::accessScreenButtons());
}

QVariantList OnboardingTexts::whatsNewCrashButtons() const
{
    return toVariant(OnboardingButton::whatsNewCrashButtons());
}

// Only title and detail go through AppText; id and symbol are passed on as they are.
QVariantList OnboardingTexts::promptRows(int macOSMajor) const
{
    QVariantList list;
    for (const auto& row : OnboardingPrompts::rows(macOSMajor)) {
        list << QVariantMap{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("title"), AppText::text(row.title)},
            {QStringLiteral("detail"), row.detail ? AppText::text(*row.detail) : QString()},
            {QStringLiteral("symbol"), row.symbol},
        };
    }
    return list;
}

QString OnboardingTexts::crashBody(const QString& host) const
{
    return OnboardingContent::crashBody(appDisplayName(), host.isEmpty() ? std::nullopt : std::optional(host));
}

} // namespace sorvaline
