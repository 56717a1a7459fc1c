#pragma once
// Where Maven keeps its local repository by the user's own settings: the `maven.repo.local` property in
// MAVEN_OPTS, else `localRepository` in ~/.m2/settings.xml.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline::MavenSettings {

struct Repository {
    enum class Kind {
        // Nothing set: Maven's own default stands.
        unset,
        // An absolute folder.
        folder,
        // Set, but to something not read here (a relative path, another property, quotes, a file that is
        // no XML): where Maven keeps it is not known.
        unknown,
    };
    Kind kind = Kind::unset;
    std::filesystem::path folder = {};
    bool operator==(const Repository&) const = default;
};

// The last `-Dmaven.repo.local=` of the options, taken only when it is a plain absolute path.
Repository fromOptions(const QString& options);
// The settings document's top-level `localRepository`, `${user.home}` standing for `home`.
Repository fromSettings(const QByteArray& document, const std::filesystem::path& home);
// The options, else the user's settings file, ~/.m2/settings.xml (an unreadable or oversized file is unknown).
Repository of(const std::optional<QString>& options, const std::filesystem::path& home);

} // namespace sorvaline::MavenSettings
