#pragma once
// A place in the home folder for which macOS asks the user's consent before the application reads it.
#include <QString>
#include <QStringList>

#include <vector>

namespace sorvaline {

struct ProtectedLocation {
    QString id;
    QStringList relativePaths;
    int minimumMacOS = 0;

    static const std::vector<ProtectedLocation>& all();
    // The locations macOS asks about on the given major version, in table order.
    static std::vector<ProtectedLocation> applicable(int macOSMajorVersion);

    bool operator==(const ProtectedLocation&) const = default;
};

} // namespace sorvaline
