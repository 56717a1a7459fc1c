#pragma once
// The protected places the folder-prompts page lists for a macOS version.
#include <QString>

#include <optional>
#include <vector>

namespace sorvaline::OnboardingPrompts {

struct Row {
    // The protected location's id.
    QString id;
    // English texts, the localization keys.
    QString title;
    std::optional<QString> detail;
    QString symbol;

    bool operator==(const Row&) const = default;
};

// The row of a protected location, or none for a location the page does not list.
std::optional<Row> row(const QString& locationID);
// The rows of the locations macOS guards on that major version, in table order.
std::vector<Row> rows(int macOSMajor);

} // namespace sorvaline::OnboardingPrompts
