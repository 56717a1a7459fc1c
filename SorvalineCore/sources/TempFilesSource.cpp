#include "sources/TempFilesSource.h"

#include "sources/TempFileItems.h"
#include "sources/TempRootListing.h"

namespace sorvaline {

ScanResult TempFilesSource::scan(const ScanContext& context) const
{
    const TempRootListing user = TempRootListing::read(context.roots.userTemp);
    const TempRootListing claude = TempRootListing::read(context.roots.claudeTemp);
    return TempFileItems::make(user, claude, TempFileItems::Context{context.now, context.home, reader_});
}

} // namespace sorvaline
