#pragma once
// Turns the app-cache listing into items: large caches on their own, small ones combined, developer
// tools' folders kept apart, leftovers offered again, and macOS's own caches only shown.
#include "scan/ScanResult.h"
#include "sources/AppCacheListing.h"

#include <QSet>
#include <QString>

#include <stop_token>

namespace sorvaline {

class AppCacheItems {
public:
    AppCacheItems() = delete;

    // `runningBundleIDs` in lower case. A stop ends the measuring early, with a partial result.
    static ScanResult make(const AppCacheListing& listing, const QSet<QString>& runningBundleIDs,
                           const std::stop_token& stop = {});

    // The identifiers of the fixed items, which no folder item may take.
    static const QSet<QString>& reservedIDs();
};

} // namespace sorvaline
