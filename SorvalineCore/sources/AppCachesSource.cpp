/*
 * Lists the cache folders for the layout and hands them to the item maker together with the bundle
 * identifiers of running applications.
 */
#include "sources/AppCachesSource.h"

#include "sources/AppCacheItems.h"
#include "sources/AppCacheListing.h"

namespace sorvaline {

ScanResult AppCachesSource::scan(const ScanContext& context) const
{
    // Identifiers are stored in lower case, so a lookup must lower its key too.
    QSet<QString> running;
    for (const RunningApp& app : context.processes->runningApps())
        if (app.bundleID)
            running.insert(app.bundleID->toLower());
    return AppCacheItems::make(AppCacheListing::ofLayout(context.home, context.layout, context.stopToken), running, context);
}

} // namespace sorvaline
