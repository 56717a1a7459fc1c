#pragma once
// One folder where a tool keeps its data on this platform: a trusted anchor folder and a path below it.
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

// One step from a place's anchor: a name read as characters, or a pattern of the place's own.
struct PlaceStep {
    std::string name;
    bool literal = false;

    bool matches(const std::string& entry) const;
    bool isPattern() const { return !literal && name.find('*') != std::string::npos; }
};

struct ToolPlace {
    // The home folder, or an absolute folder outside it that a base-folder or tool setting names; its own
    // path is trusted only as `isTrustedAnchor` checks it, the steps below it are read for links.
    std::filesystem::path anchor;
    // "/"-separated below the anchor and `given`, possibly empty; a component "*" matches any one name and
    // "*.log" any name with that ending.
    QString below;
    // The name an item of this place carries where no "*" names one (npm's "_logs" folder is npm's).
    QString label = {};
    // Set for a folder an environment setting names, which is outside input: the key of its tool's shape
    // (ToolShape), and the folders it must neither be nor hold. Such a place's path is read literally, a "*"
    // in it being a character. A place the platform's own conventions give has neither.
    QString shape = {};
    std::vector<std::filesystem::path> others = {};
    // The steps from the anchor to the folder a value names (a base folder or a setting inside the home),
    // kept as the value's bytes and always read as characters; `below` follows them.
    std::filesystem::path given = {};
    // Set for a folder a value from the environment placed (a tool's setting, or a base folder moved from
    // its default): the key ("key/label") of the tool whose layout its content is checked against.
    QString placedBy = {};

    bool operator==(const ToolPlace&) const = default;

    // anchor/given/below, for a place without "*".
    std::filesystem::path folder() const;
    bool isNamedBySetting() const { return !shape.isEmpty(); }
    bool isPlacedByValue() const { return !placedBy.isEmpty() || isNamedBySetting(); }
    // The steps of `given`, then those of `below`; all read literally for a setting's place.
    std::vector<PlaceStep> steps() const;
};

// A value's absolute path with its "." steps dropped and each ".." taken lexically, which is where the system
// would go only when the folder a ".." leaves is a real folder, not a link; none for a relative value or a
// ".." that leaves a link or a missing folder.
std::optional<std::filesystem::path> settledValue(const std::filesystem::path& value);

// Whether a name matches one component of `below`.
bool placeComponentMatches(const QString& component, const std::string& name);

// "/", a top-level folder, or a folder of the operating system's own (/usr, /etc, /var, ...) or inside one.
bool isSystemFolder(const std::filesystem::path& path);

// Whether an anchor other than the home may be read and offered: a real folder owned by this process's
// user, reached through no link, that neither is nor holds the home folder (by identity as well as by
// path) and is no system folder.
bool isTrustedAnchor(const std::filesystem::path& anchor, const std::filesystem::path& home);

// Whether `folder` is or holds `other`: by their paths, or by identity along their real paths.
bool isOrHolds(const std::filesystem::path& folder, const std::filesystem::path& other);

// "/" or a folder inside one of the operating system's own: such a home trusts no value with a folder.
bool isSystemHome(const std::filesystem::path& home);

// Whether `folder`, found for `place`, may be offered whole: always for a place the conventions give; for
// one a value placed, only when the home is no system home, the folder is the user's, reached through no
// link below the home (or none at all outside it), neither is nor holds the home or one of the place's
// `others`, is no system folder (by its real path), and its walk meets no version-control folder or
// project file where its tool keeps none; for a setting's, also when every entry in it has its tool's
// shape.
bool holdsOnlyItsToolsData(const ToolPlace& place, const std::filesystem::path& folder,
                           const std::filesystem::path& home);

} // namespace sorvaline
