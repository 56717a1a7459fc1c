#pragma once
// What the onboarding pages read from C++ ("OnboardingTexts"): the build's name, version and
// addresses, each page's buttons, the access steps and the places of the folder-prompts page.
#include <QObject>
#include <QUrl>
#include <QVariantList>

namespace sorvaline {

class OnboardingTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString crashReportHost READ crashReportHost CONSTANT)
    Q_PROPERTY(QUrl privacyPageURL READ privacyPageURL CONSTANT)
    Q_PROPERTY(QStringList accessSteps READ accessSteps CONSTANT)

public:
    using QObject::QObject;

    QString appDisplayName() const;
    QString appVersion() const;
    // Empty when the build has no endpoint.
    QString crashReportHost() const;
    // Empty when the build names no https page.
    QUrl privacyPageURL() const;
    QStringList accessSteps() const;

    // Each button as {title (localized), action: {kind, send}, role}; kind and role are the case names.
    Q_INVOKABLE QVariantList buttons(int step, bool accessGranted) const;
    Q_INVOKABLE QVariantList accessScreenButtons() const;
    Q_INVOKABLE QVariantList whatsNewCrashButtons() const;
    // {id, title, detail (empty when none), symbol}, localized.
    Q_INVOKABLE QVariantList promptRows(int macOSMajor) const;
    Q_INVOKABLE QString crashBody(const QString& host) const;
};

} // namespace sorvaline
