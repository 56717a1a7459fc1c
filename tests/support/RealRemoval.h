/*
 * Opens a quarantine and an archive store under the given home and builds an executor around them,
 * with fakes for the shell, the admin runner and the process inspector. The stores' clocks give
 * the present while the executor's runs 365 days ahead, so their times differ by a year within one
 * test.
 */
#pragma once
// The core's removal path over a temporary home: the executor with the real quarantine, archive and direct
// removal, a year on so that no age check holds an item back, and no revalidation unless one is given.
#include "actions/ActionExecutor.h"
#include "rules/RegenerableRoots.h"
#include "system/PlatformLayout.h"
#include "system/ProcessShellRunner.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace sorvaline::test {

// Runs nothing and answers with a default ShellResult, so the caller never gets an AdminError.
class NoAdmin : public AdminRunning {
public:
    std::expected<ShellResult, AdminError> run(const QString&, const QStringList&) const override
    {
        return ShellResult{};
    }
};

inline std::unique_ptr<ActionExecutor> realRemoval(const std::filesystem::path& home, const PlatformLayout& layout,
                                                   ActionExecutor::Revalidate revalidate = {})
{
    const std::filesystem::path support = home / ".local/share/Sorvaline";
    auto quarantine = QuarantineStore::open(support / "quarantine-manifest.json",
                                            QuarantineStore::makeQuarantineRoot(home), home,
                                            [] { return QDateTime::currentDateTimeUtc(); });
    // The build has to define SORVALINE_TOOLS_BIN_DIR as the folder that holds sorvaline-zip.
    const PlatformLayout::ArchivePrograms programs{"/usr/bin/unzip", "/usr/bin/zipinfo",
                                                   std::filesystem::path(SORVALINE_TOOLS_BIN_DIR) / "sorvaline-zip"};
    auto archive = ArchiveStore::open(home / "Archives", support / "archive-manifest.json", home,
                                      std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard()), programs,
                                      [] { return QDateTime::currentDateTimeUtc(); });
    // Both results are checked before returning, so a test reports each store that failed to open.
    // EXPECT_TRUE does not stop the test, so the caller has to handle the null pointer.
    EXPECT_TRUE(quarantine);
    EXPECT_TRUE(archive);
    if (!quarantine || !archive)
        return nullptr;
    return std::make_unique<ActionExecutor>(
        *quarantine, *archive, DeletionLog{support / "deletions.jsonl"}, std::make_shared<FakeShell>(),
        std::make_shared<NoAdmin>(), std::make_shared<FakeProcessInspector>(),
        [] { return QDateTime::currentDateTimeUtc().addDays(365); }, home, [] { return ScanOptions::standard(); },
        ToolLocator{}, std::move(revalidate), RegenerableRoots::discover(home, layout));
}

} // namespace sorvaline::test
