#pragma once
// Turns a rule's glob path into the paths that exist under the home folder today.
#include "rules/Rule.h"

#include <QString>

#include <filesystem>
#include <stop_token>
#include <vector>

namespace sorvaline {

namespace RuleEngine {

// Existing paths below the rule's anchor (else the home), sorted by path; an absolute or empty path, one
// holding "..", an anchor that is not trusted, or a stop gives none.
std::vector<std::filesystem::path> evaluate(const Rule& rule, const std::filesystem::path& home,
                                            const std::stop_token& stop = {});

} // namespace RuleEngine

// Stable ascending order of the paths' bytes.
void sortByPath(std::vector<std::filesystem::path>& paths);

} // namespace sorvaline
