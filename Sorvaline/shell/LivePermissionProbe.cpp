/*
 * Returns a callable holding its own copies of the layout and home folder, so it can outlive the
 * environment reference.
 */
#include "shell/LivePermissionProbe.h"

#include "vocabulary/AppEnvironment.h"
#include "system/FullDiskAccessProbe.h"

namespace sorvaline {

std::function<bool()> livePermissionProbe(const AppEnvironment& environment)
{
    return [layout = environment.layout, home = environment.home] {
        return FullDiskAccessProbe::hasFullDiskAccess(layout, home);
    };
}

} // namespace sorvaline
