#include "scan/ScanContext.h"

namespace sorvaline {

ScanContext ScanContext::make(std::filesystem::path home, std::shared_ptr<const ShellRunning> shell,
                              std::shared_ptr<const ProcessInspecting> processes, QDateTime now, bool developerMode,
                              ScanOptions options, std::optional<RegenerableRoots> roots,
                              std::optional<PlatformLayout> layout)
{
    ScanContext context;
    context.roots = roots ? std::move(*roots) : RegenerableRoots::discover(home);
    context.layout = layout ? std::move(*layout) : PlatformLayout::current(home);
    context.home = std::move(home);
    context.shell = std::move(shell);
    context.processes = std::move(processes);
    context.now = std::move(now);
    context.developerMode = developerMode;
    context.options = options;
    return context;
}

} // namespace sorvaline
