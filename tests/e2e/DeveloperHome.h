#pragma once
// A developer's home folder in miniature, written into an empty temporary home: Claude Code's debug
// logs and shell snapshots (which go to quarantine), one project's transcripts from a past month
// (which go to an archive), a downloaded model (which goes to quarantine) and npm's download cache (a
// card with a trash on Developer tools). Docker's items come from the stand-in engine instead.
#include <QString>

#include <filesystem>
#include <string>

struct DeveloperHome {
    std::filesystem::path home;

    static QString debugLogsTitle() { return QStringLiteral("Claude Code debug logs"); }
    static QString shellSnapshotsTitle() { return QStringLiteral("Claude Code shell snapshots"); }
    // The project folder is named after the working folder /work/shop, and its transcripts are from
    // June 2025, so the session group reads "work-shop · 2025-06".
    static QString sessionTitle() { return QStringLiteral("work-shop \u00B7 2025-06"); }

    // A model downloaded through the Hugging Face tools, listed under Local models; smaller than Claude
    // Code's items, so its card comes after theirs and moves nothing the earlier steps click.
    static QString modelTitle() { return QStringLiteral("acme/tiny-model"); }

    std::filesystem::path debugLogs() const { return home / ".claude/debug"; }
    // In the cache folder this process's environment names, as the program finds it.
    std::filesystem::path model() const;
    std::filesystem::path shellSnapshots() const { return home / ".claude/shell-snapshots"; }
    std::filesystem::path transcript() const;
    std::filesystem::path packageCache() const { return home / ".npm/_cacache"; }

    // Writes a debug log of `bytes` beside Claude Code's others, whose figure a rescan then finds changed.
    bool writeDebugLog(const std::string& name, qsizetype bytes) const;
    // Writes the files; false with `error` set when it could not.
    bool write(QString& error) const;
    // A repository under ~/code with a second worktree that git keeps locked, so the Developer tools
    // card has an in-use row for worktrees.
    bool writeLockedWorktree(QString& error) const;
};
