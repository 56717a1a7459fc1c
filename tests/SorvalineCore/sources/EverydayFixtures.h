/*
 * Supplies the shared setup for source tests: a scan context with a fixed clock and the macOS
 * layout, a plan of file system faults, and lookups over the resulting items. A test fills a
 * FaultPlan, calls install() and holds the returned scope while it scans.
 */
#pragma once
// Fixture homes for the everyday sources: contexts over a temporary home, exact allocation sizes and
// refused folders through the measurer's fault seam (tests run as root, so chmod refuses nothing).
#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"

#include "model/ScanItem.h"
#include "rules/RegenerableRoots.h"
#include "scan/ScanContext.h"
#include "system/MeasureFaults.h"
#include "system/PlatformLayout.h"

#include <QDateTime>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sorvaline::test {

// A fixed time handed to each context, so results that depend on age do not change with the day
// the tests run.
inline const QDateTime fixtureNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

inline ScanContext contextFor(const std::filesystem::path& home,
                              std::shared_ptr<const ProcessInspecting> processes = std::make_shared<FakeProcessInspector>(),
                              std::shared_ptr<const ShellRunning> shell = std::make_shared<FakeShell>(),
                              std::optional<RegenerableRoots> roots = std::nullopt)
{
    // Without explicit roots, only the home is set and both optional roots stay empty.
    RegenerableRoots r = roots ? *roots : RegenerableRoots{home, std::nullopt, std::nullopt};
    return ScanContext::make(home, std::move(shell), std::move(processes), fixtureNow, false, ScanOptions::standard(),
                             r, PlatformLayout::forMacOS(home));
}

// Allocation sizes in 512-byte blocks by path, and folders refused with an errno by path.
class FaultPlan {
public:
    // One block is 512 bytes, so a count of 8 makes a file appear to occupy 4096.
    void blocks(const std::filesystem::path& file, long count) { blocks_[file.native()] = count; }
    void refuse(const std::filesystem::path& folder, int error = EACCES) { refused_[folder.native()] = error; }

    MeasureFaults::Scope install() const
    {
        MeasureFaults faults;
        // Captures a copy of the table, so entries added after install() do not reach a scope
        // already made. Returning 0 lets the folder open normally.
        faults.openDirectory = [refused = refused_](const std::filesystem::path& path) {
            const auto it = refused.find(path.native());
            return it == refused.end() ? 0 : it->second;
        };
        // Overwrites only the block count and reports success, leaving the other stat fields as
        // they were.
        faults.statEntry = [blocks = blocks_](const std::filesystem::path& path, struct stat& st) {
            if (const auto it = blocks.find(path.native()); it != blocks.end())
                st.st_blocks = it->second;
            return 0;
        };
        return MeasureFaults::Scope(std::move(faults));
    }

private:
    std::map<std::string, long> blocks_;
    std::map<std::string, int> refused_;
};

inline std::vector<QString> idsOf(const std::vector<ScanItem>& items)
{
    std::vector<QString> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// Returns the first match, or null when there is none. The pointer refers into the caller's
// vector, so the vector must outlive it unchanged; do not pass a temporary.
inline const ScanItem* findItem(const std::vector<ScanItem>& items, const QString& id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

} // namespace sorvaline::test

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
