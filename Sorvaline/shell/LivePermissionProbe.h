#pragma once
// The Full Disk Access probe of the running application, over its home folder and platform.
#include <functional>

namespace sorvaline {

struct AppEnvironment;

std::function<bool()> livePermissionProbe(const AppEnvironment& environment);

} // namespace sorvaline
