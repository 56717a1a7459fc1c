#pragma once
// A Linux developer's home in miniature, written where the tools keep their data on Linux: the base
// folders as this process's environment names them (XDG_CACHE_HOME and the others, each else its default
// in the home), laid out as each tool's own documentation gives it. Package caches (pip, Go, Yarn, pnpm),
// a Hugging Face model, browser caches (Chrome, Firefox), an app's cache and logs, and the desktop's Trash.
#include <QString>

#include <filesystem>

struct LinuxDeveloperHome {
    std::filesystem::path home;

    // The base folders this home's tools write into.
    std::filesystem::path cacheFolder() const;
    std::filesystem::path dataFolder() const;
    std::filesystem::path stateFolder() const;

    // The titles the rows of the tools' caches read on Developer tools.
    static QString pipTitle() { return QStringLiteral("pip cache"); }
    static QString goBuildTitle() { return QStringLiteral("Go build cache"); }
    static QString yarnTitle() { return QStringLiteral("Yarn cache"); }
    static QString pnpmTitle() { return QStringLiteral("pnpm store"); }
    // The model's row on Apps and AI.
    static QString modelTitle() { return QStringLiteral("acme/linux-model"); }

    // Writes the files; false with `error` set when it could not.
    bool write(QString& error) const;
};
