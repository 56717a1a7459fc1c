/*
 * Maps the protected locations of a macOS version to display rows. rows() asks ProtectedLocation
 * which places apply and looks each one up with row(), whose fixed table supplies titles and
 * symbols.
 */
#include "viewmodels/OnboardingPrompts.h"

#include "system/ProtectedLocation.h"

namespace sorvaline::OnboardingPrompts {

std::optional<Row> row(const QString& locationID)
{
    // Built once, on the first call; callers get copies.
    static const std::vector<Row> table = {
        {QStringLiteral("desktop"), QStringLiteral("Desktop"), std::nullopt, QStringLiteral("menubar.dock.rectangle")},
        {QStringLiteral("documents"), QStringLiteral("Documents"), std::nullopt, QStringLiteral("doc")},
        {QStringLiteral("downloads"), QStringLiteral("Downloads"), std::nullopt, QStringLiteral("arrow.down.circle")},
        {QStringLiteral("otherAppsData"), QStringLiteral("Data from other apps"),
         QStringLiteral("app containers, OrbStack"), QStringLiteral("square.grid.2x2")},
    };
    for (const Row& candidate : table) {
        if (candidate.id == locationID)
            return candidate;
    }
    return std::nullopt;
}

std::vector<Row> rows(int macOSMajor)
{
    std::vector<Row> result;
    for (const ProtectedLocation& location : ProtectedLocation::applicable(macOSMajor)) {
        // A location without a table entry is skipped. The order is that of
        // ProtectedLocation::applicable, not of the table.
        if (auto r = row(location.id))
            result.push_back(*r);
    }
    return result;
}

} // namespace sorvaline::OnboardingPrompts
