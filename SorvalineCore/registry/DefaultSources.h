#pragma once
// The one list of the system's scan sources, in the order the scan runner starts them: the eight that
// run for everybody first, then the ten of developer mode.
#include "scan/ScanSource.h"
#include "system/ToolLocator.h"

#include <memory>
#include <vector>

namespace sorvaline {

namespace DefaultSources {

// `isExecutable` is shared by the worktree source's GitHub tool locator and the Docker source.
// The current time zone is read once here; the sources keep it when the system's changes.
std::vector<std::shared_ptr<const ScanSource>> make(const ToolLocator::ExecutableTest& isExecutable);

} // namespace DefaultSources

} // namespace sorvaline
