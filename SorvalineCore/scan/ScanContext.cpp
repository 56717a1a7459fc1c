/*
 * Builds the context of one scan from a trimmed home, working out the layout and then the roots
 * where the caller gives none.
 */
#include "scan/ScanContext.h"

namespace sorvaline {

namespace {

// "/Users/a/" and "/Users/a" are one home; names derived from its text must not differ.
std::filesystem::path withoutTrailingSeparators(std::filesystem::path path)
{
    std::string text = std::move(path).native();
    // The length test keeps "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

ScanContext ScanContext::make(std::filesystem::path home, std::shared_ptr<const ShellRunning> shell,
                              std::shared_ptr<const ProcessInspecting> processes, QDateTime now, bool developerMode,
                              ScanOptions options, std::optional<RegenerableRoots> roots,
                              std::optional<PlatformLayout> layout)
{
    // Trimmed first, because the layout and the roots may both be derived from this text.
    home = withoutTrailingSeparators(std::move(home));
    ScanContext context;
    context.layout = layout ? std::move(*layout) : PlatformLayout::current(home);
    // The layout has to be set before this: discovered roots take their temporary folders and tool
    // places from it, also when the caller supplied it.
    context.roots = roots ? std::move(*roots) : RegenerableRoots::discover(home, context.layout);
    // Moved only now, since both lines above may still read it.
    context.home = std::move(home);
    context.shell = std::move(shell);
    context.processes = std::move(processes);
    context.now = std::move(now);
    context.developerMode = developerMode;
    context.options = options;
    return context;
}

} // namespace sorvaline
