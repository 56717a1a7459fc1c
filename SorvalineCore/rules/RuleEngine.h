#pragma once
// Turns a rule's glob path into the paths that exist under the home folder today.
#include "rules/Rule.h"

#include <QString>

#include <filesystem>
#include <stop_token>
#include <vector>

namespace sorvaline {

class RuleEngine {
public:
    RuleEngine() = delete;

    // Existing paths, sorted by path; an absolute or empty path, or one holding "..", gives none, as does a stop.
    static std::vector<std::filesystem::path> evaluate(const Rule& rule, const std::filesystem::path& home,
                                                       const std::stop_token& stop = {});
    // "*" lists the folder (hidden names dropped; nothing when it cannot be listed); anything else is appended.
    static std::vector<std::filesystem::path> expand(const std::filesystem::path& folder, const QString& component);
};

// Stable ascending order of the paths' bytes.
void sortByPath(std::vector<std::filesystem::path>& paths);

} // namespace sorvaline
