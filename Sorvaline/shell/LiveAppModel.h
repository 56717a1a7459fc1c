#pragma once
// Builds the application model of the running program over the composition root: the scan and action
// view models with their live ports, the support mailer, What's New, and the pieces that stand between
// the model and the desktop. GUI thread only.
#include "vocabulary/AppEnvironment.h"
#include "viewmodels/AppModel.h"
#include "vocabulary/PreferenceStoring.h"
#include "rules/CleanupRule.h"
#include "services/DesktopNotifications.h"
#include "services/SystemClockEvents.h"

#include <QThreadPool>

#include <memory>

namespace sorvaline {

// The preference reads and the one write a scan makes, by key name, over the store.
ScanPreferences scanPreferences(std::shared_ptr<PreferenceStoring> preferences);

// Whether a ".claude" entry exists in the home folder or, failing that, the Xcode application.
bool hasAgentOrXcode(const std::filesystem::path& home, const std::filesystem::path& xcodeAppURL);

// The stored cleanup rules; an absent, unreadable or partly invalid list reads as no rules.
std::vector<CleanupRule> loadCleanupRules(const PreferenceStoring& preferences);

// The scan view model's ports over the environment: its runner, shells, disk space and accounting.
ScanViewModel::Ports scanPorts(const AppEnvironment& environment);

struct LiveAppModelOptions {
    // The application's own pool for the view models' background work.
    QThreadPool* pool = nullptr;
    // Opens a URL only when an application handles it.
    std::function<QCoro::Task<bool>(const QUrl&)> openURL;
    std::function<void(const QString&)> copy;
    // For the daily check's notices; absent, monitoring still runs but posts nothing.
    DesktopNotifications* notifications = nullptr;
    // Wake, clock and time-zone notices for the daily check's timer.
    SystemClockEvents* clockEvents = nullptr;
};

// The model, with its access decision, settings reads, launch purge and monitoring over the environment.
// The monitoring is a child of the model (LiveMonitoring).
AppModel* makeLiveAppModel(const AppEnvironment& environment, std::shared_ptr<PreferenceStoring> preferences,
                           LiveAppModelOptions options, QObject* parent = nullptr);

} // namespace sorvaline
