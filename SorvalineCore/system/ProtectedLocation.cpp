/*
 * Keeps a fixed table of home-folder places and picks those that apply to a macOS version.
 */
#include "system/ProtectedLocation.h"

namespace sorvaline {

const std::vector<ProtectedLocation>& ProtectedLocation::all()
{
    // Built once on first use and kept until exit, so the returned reference stays valid.
    static const std::vector<ProtectedLocation> table = {
        {QStringLiteral("desktop"), {QStringLiteral("Desktop")}, 0},
        {QStringLiteral("documents"), {QStringLiteral("Documents")}, 0},
        {QStringLiteral("downloads"), {QStringLiteral("Downloads")}, 0},
        {QStringLiteral("otherAppsData"),
         {QStringLiteral("Library/Containers"), QStringLiteral("Library/Group Containers")}, 14},
    };
    return table;
}

std::vector<ProtectedLocation> ProtectedLocation::applicable(int macOSMajorVersion)
{
    std::vector<ProtectedLocation> out;
    for (const auto& location : all()) {
        // Version 13 gets the first three entries; 14 also gets "otherAppsData".
        if (location.minimumMacOS <= macOSMajorVersion)
            out.push_back(location);
    }
    return out;
}

} // namespace sorvaline
