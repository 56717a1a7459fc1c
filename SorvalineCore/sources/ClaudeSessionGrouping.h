#pragma once
// Claude Code's past session transcripts, gathered into one archive item per project and month.
#include "model/ScanResult.h"
#include "sources/MeasurePath.h"
#include "system/AppActivity.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline::ClaudeSessionGrouping {

// One project's transcripts of one month.
struct SessionGroup {
    QString projectName;                    // the project folder's name on disk, as id text (FileURL)
    QString month;                          // "2025-03"
    std::vector<std::filesystem::path> urls; // transcripts by path, then their attachment folders
    std::int64_t sessionCount = 0;          // transcripts only

    bool operator==(const SessionGroup&) const = default;
};

struct Outcome {
    std::vector<SessionGroup> groups; // months ascending
    // The folder could not be listed, or a transcript's date could not be read.
    bool hadError = false;

    bool operator==(const Outcome&) const = default;
};

// Every project folder under `projectsFolder`, months counted in `timeZone`. Items in project order,
// months ascending within a project.
ScanResult items(const std::filesystem::path& projectsFolder, const QTimeZone& timeZone, AppActivity& activity,
                 const QDateTime& now, const Measuring& measuring = {});

Outcome groups(const std::filesystem::path& projectFolder, const QTimeZone& timeZone);

// Year and month of `date` on the Gregorian calendar in `timeZone`.
QString monthKey(const QDateTime& date, const QTimeZone& timeZone);

// The name test only: "<uuid>.jsonl". Whether the entry is a regular file is the caller's question.
bool isSessionFile(const std::filesystem::path& url);

// "-Users-me-src-app" reads "src-app".
QString displayName(const QString& projectFolderName);

// Locks a project that a running Claude Code works in (its working folder names this project folder).
std::optional<QString> projectLock(const QString& projectFolderName, AppActivity& activity);

} // namespace sorvaline::ClaudeSessionGrouping
