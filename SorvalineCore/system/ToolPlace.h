#pragma once
// One folder where a tool keeps its data on this platform: a trusted anchor folder and a path below it.
#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline {

struct ToolPlace {
    // The home folder, or an absolute folder outside it that a base-folder or tool setting names; its own
    // path is trusted only as `isTrustedAnchor` checks it, the steps below it are read for links.
    std::filesystem::path anchor;
    // "/"-separated below the anchor, possibly empty; a component "*" matches any one name and "*.log"
    // any name with that ending.
    QString below;
    // The name an item of this place carries where no "*" names one (npm's "_logs" folder is npm's).
    QString label = {};

    bool operator==(const ToolPlace&) const = default;

    // anchor/below, for a place without "*".
    std::filesystem::path folder() const;
};

// Whether a name matches one component of `below`.
bool placeComponentMatches(const QString& component, const std::string& name);

// "/", a top-level folder, or a folder of the operating system's own (/usr, /etc, /var, ...) or inside one.
bool isSystemFolder(const std::filesystem::path& path);

// Whether an anchor other than the home may be read and offered: a real folder owned by this process's
// user, reached through no link, that neither is nor holds the home folder and is no system folder.
bool isTrustedAnchor(const std::filesystem::path& anchor, const std::filesystem::path& home);

} // namespace sorvaline
