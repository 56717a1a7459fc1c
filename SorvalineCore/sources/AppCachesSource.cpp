#include "sources/AppCachesSource.h"

#include "sources/AppCacheItems.h"
#include "sources/AppCacheListing.h"

namespace sorvaline {

ScanResult AppCachesSource::scan(const ScanContext& context) const
{
    QSet<QString> running;
    for (const RunningApp& app : context.processes->runningApps())
        if (app.bundleID)
            running.insert(app.bundleID->toLower());
    const AppCacheListing library = AppCacheListing::libraryCaches(context.home, context.stopToken);
    const AppCacheListing containers = AppCacheListing::containers(context.home, context.stopToken);
    return AppCacheItems::make(AppCacheListing::merged(library, containers), running, context);
}

} // namespace sorvaline
