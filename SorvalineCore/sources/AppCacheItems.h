#pragma once
// Turns the app-cache listing into items: large caches on their own, small ones combined, developer
// tools' folders kept apart, leftovers offered again, and macOS's own caches only shown.
#include "model/ScanResult.h"
#include "sources/AppCacheListing.h"
#include "sources/MeasurePath.h"

#include <QSet>
#include <QString>

#include <stop_token>

namespace sorvaline {

namespace AppCacheItems {

// `runningBundleIDs` in lower case. A stop ends the measuring early, with a partial result.
ScanResult make(const AppCacheListing& listing, const QSet<QString>& runningBundleIDs,
                const Measuring& measuring = {});

} // namespace AppCacheItems

} // namespace sorvaline
