#include "sources/ClaudeDesktopSource.h"

namespace sorvaline {

ScanResult ClaudeDesktopSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
