/*
 * Decides when the news for the current version is put up and when that version is recorded as
 * seen. An update launch records it at once if there is no entry to show, otherwise only when the
 * presentation is dismissed. News opened from the menu never records it. All changes to the
 * presentation pass through one setter, which signals only when the value differs.
 */
#include "viewmodels/WhatsNewModel.h"

namespace sorvaline {

WhatsNewModel::WhatsNewModel(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {}

void WhatsNewModel::setPresentation(std::optional<WhatsNewPresentation> presentation)
{
    if (presentation_ == presentation)
        return;
    presentation_ = std::move(presentation);
    Q_EMIT presentationChanged();
}

void WhatsNewModel::recordLastSeenVersion()
{
    if (!ports_.currentVersion.isEmpty())
        (void)ports_.preferences->set(PreferenceKey::lastSeenVersion, ports_.currentVersion);
}

void WhatsNewModel::presentIfNeeded(const LaunchKind& launch)
{
    if (launch.kind == LaunchKind::Kind::sameVersion)
        return;
    if (launch.kind == LaunchKind::Kind::firstRun) {
        recordLastSeenVersion();
        return;
    }
    const std::optional<VersionNumber> previous = launch.from ? VersionNumber::parse(*launch.from) : std::nullopt;
    const auto entry = WhatsNewEntry::newest(previous, ports_.currentVersion, WhatsNewEntry::all());
    if (!entry) {
        recordLastSeenVersion();
        return;
    }
    // Returns without recording the version, because nothing has been shown yet.
    if (ports_.onboardingActive && ports_.onboardingActive())
        return;
    const bool neverAsked = !ports_.preferences->boolValue(PreferenceKey::crashReportsEnabled).has_value();
    // A launch without a previous version counts as before the question, and so does 1.1.0, while
    // 1.2.0 does not. A previous version that fails to parse leaves this false.
    const bool fromBeforeQuestion = !launch.from || (previous && *previous < *VersionNumber::parse(QStringLiteral("1.2.0")));
    const bool asks = ports_.crashConfiguration == CrashReportingConfiguration::configured && neverAsked &&
                      fromBeforeQuestion;
    setPresentation(WhatsNewPresentation{*entry, launch.from, asks, WhatsNewPresentation::Origin::update});
}

void WhatsNewModel::dismiss()
{
    if (!presentation_)
        return;
    // Copied out first, because clearing the presentation on the next line destroys it.
    const auto origin = presentation_->origin;
    setPresentation(std::nullopt);
    if (origin == WhatsNewPresentation::Origin::update)
        recordLastSeenVersion();
}

bool WhatsNewModel::canShow() const
{
    return WhatsNewEntry::newest(std::nullopt, ports_.currentVersion, WhatsNewEntry::all()).has_value() &&
           !(ports_.onboardingActive && ports_.onboardingActive()) &&
           !(ports_.otherSheetPending && ports_.otherSheetPending());
}

void WhatsNewModel::showFromMenu()
{
    if (presentation_ || !canShow())
        return;
    const auto entry = WhatsNewEntry::newest(std::nullopt, ports_.currentVersion, WhatsNewEntry::all());
    setPresentation(WhatsNewPresentation{*entry, std::nullopt, false, WhatsNewPresentation::Origin::menu});
}

void WhatsNewModel::answerCrash(bool send)
{
    if (!presentation_ || !presentation_->asksCrashReports)
        return;
    if (ports_.setCrashReportsEnabled)
        ports_.setCrashReportsEnabled(send);
    // Edited as a copy, because the setter compares with the stored value: changed in place, the
    // two would be equal and no signal would follow.
    WhatsNewPresentation answered = *presentation_;
    answered.asksCrashReports = false;
    setPresentation(answered);
}

} // namespace sorvaline
