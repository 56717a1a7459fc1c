#pragma once
// Fixture homes for the editor and local-model sources: contexts over a temporary home laid out as
// macOS or as Linux, running processes, and the tools' own folder shapes.
#include "../sources/EverydayFixtures.h"

#include "model/ScanResult.h"
#include "system/ProcessInspecting.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sorvaline::test {

inline std::shared_ptr<FakeProcessInspector> running(std::vector<QString> commandPaths)
{
    auto processes = std::make_shared<FakeProcessInspector>();
    std::vector<ProcessEntry> table;
    std::int32_t pid = 100;
    for (QString& path : commandPaths)
        table.push_back(ProcessEntry{pid++, std::move(path)});
    processes->setProcessTable(std::move(table));
    return processes;
}

inline std::shared_ptr<FakeProcessInspector> processTableUnknown()
{
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTableUnknown();
    return processes;
}

// A home laid out the Linux way, with the regenerable roots this platform's layout gives.
inline ScanContext linuxContextFor(const std::filesystem::path& home)
{
    const PlatformLayout layout = PlatformLayout::forLinux(home, home / "root");
    RegenerableRoots roots{home, std::nullopt, std::nullopt, layout.folderCounterparts};
    return ScanContext::make(home, std::make_shared<FakeShell>(), std::make_shared<FakeProcessInspector>(), fixtureNow,
                             true, ScanOptions::standard(), roots, layout);
}

inline const ScanItem& itemNamed(const ScanResult& result, const QString& id)
{
    const ScanItem* item = findItem(result.items, id);
    if (!item)
        throw std::runtime_error("no item " + id.toStdString());
    return *item;
}

} // namespace sorvaline::test
