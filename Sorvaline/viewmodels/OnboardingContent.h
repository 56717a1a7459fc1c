#pragma once
// The texts and addresses of the onboarding pages that depend on the build: the application's name
// and version, where crash reports go, and the privacy page.
#include "services/AppBundle.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace sorvaline::OnboardingContent {

// The bundle's name, else the product's.
QString appDisplayName(const AppBundle& bundle);
// The bundle's short version, else empty.
QString appVersion(const AppBundle& bundle);

// The three steps of turning access on, localized, with the name filled in.
QStringList accessSteps(const QString& appName);

// The host that receives crash reports: that of the build's endpoint, when it has an acceptable one.
std::optional<QString> crashReportHost(const AppBundle& bundle);
// The crash page's paragraph; it names the host when there is one.
QString crashBody(const QString& appName, const std::optional<QString>& host);

// The build's privacy page; only an https address is taken.
std::optional<QUrl> privacyPageURL(const AppBundle& bundle);

} // namespace sorvaline::OnboardingContent
