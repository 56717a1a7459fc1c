/*
 * Lists two temporary roots one after the other, then hands both listings, with the scan's time,
 * home folder, stop token and pool, to a single call that makes the result.
 */
#include "sources/TempFilesSource.h"

#include "sources/TempFileItems.h"
#include "sources/TempRootListing.h"

namespace sorvaline {

ScanResult TempFilesSource::scan(const ScanContext& context) const
{
    const TempRootListing user = TempRootListing::read(context.roots.userTemp, context.stopToken);
    const TempRootListing claude = TempRootListing::read(context.roots.claudeTemp, context.stopToken);
    return TempFileItems::make(user, claude,
                               TempFileItems::Context{context.now, context.home, reader_, context.stopToken, context.pool, context.measured.get()});
}

} // namespace sorvaline
