#include "sources/ClaudeCodeSource.h"

namespace sorvaline {

ScanResult ClaudeCodeSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
