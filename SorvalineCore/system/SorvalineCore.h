#pragma once
// The core library itself: its version, in the dotted form VersionNumber reads.
#include "model/ProductVersion.h"

namespace sorvaline::SorvalineCore {

inline constexpr const char* version = ProductVersion::text;

} // namespace sorvaline::SorvalineCore
