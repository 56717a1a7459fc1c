#pragma once
// Everything a scan source may use for one scan.
#include "rules/RegenerableRoots.h"
#include "scan/ScanMemo.h"
#include "scan/ScanOptions.h"
#include "system/MeasureCache.h"
#include "system/PlatformLayout.h"
#include "system/ProcessInspecting.h"
#include "system/ShellRunning.h"

#include <QDateTime>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace sorvaline {

class WalkPool;

struct ScanContext {
    std::filesystem::path home;
    std::shared_ptr<const ShellRunning> shell;
    std::shared_ptr<const ProcessInspecting> processes;
    QDateTime now;
    bool developerMode = false;
    ScanOptions options;
    RegenerableRoots roots;
    PlatformLayout layout;
    // A source stops early once a stop is requested: every measuring, listing and walk it runs asks it.
    // The scan runner gives sources one that also stops with its cancel.
    std::stop_token stopToken;
    // The threads the scan's measuring walks share, owned by the scan runner; none: each walk stays on
    // the thread that measures.
    WalkPool* pool = nullptr;
    // The folders measured in this scan, by identity, for the sources and the accounting after them.
    // One per scan (a later scan must walk again); none given, the scan runner makes one for the scan.
    std::shared_ptr<MeasureCache> measured;
    // What the sources of this scan work out alike, worked out once; none: each source works it out
    // itself. The scan runner gives every scan a fresh one.
    std::shared_ptr<ScanMemo> memo;

    // Without roots, the roots are discovered from `home`; without a layout, this machine's is used.
    // Trailing separators of `home` are dropped.
    static ScanContext make(std::filesystem::path home, std::shared_ptr<const ShellRunning> shell,
                            std::shared_ptr<const ProcessInspecting> processes, QDateTime now, bool developerMode,
                            ScanOptions options, std::optional<RegenerableRoots> roots = std::nullopt,
                            std::optional<PlatformLayout> layout = std::nullopt);
};

} // namespace sorvaline
