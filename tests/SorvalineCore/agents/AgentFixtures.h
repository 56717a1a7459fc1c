#pragma once
// Fixture homes for the coding-agent sources: contexts over a temporary home, dated files, and the
// forked child that looks at a fixture as an ordinary user (tests run as root, where nothing is refused).
#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "ForkedChild.h"
#include "TempDir.h"

#include "model/ScanItem.h"
#include "model/ScanResult.h"
#include "scan/ScanContext.h"
#include "system/PlatformLayout.h"

#include <QDateTime>
#include <QTimeZone>

#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvaline::test {

inline const QDateTime agentNow = QDateTime(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

inline ScanContext agentContext(const std::filesystem::path& home,
                                std::shared_ptr<const ProcessInspecting> processes = std::make_shared<FakeProcessInspector>(),
                                std::optional<PlatformLayout> layout = std::nullopt)
{
    return ScanContext::make(home, std::make_shared<FakeShell>(), std::move(processes), agentNow, true,
                             ScanOptions::standard(), RegenerableRoots{home, std::nullopt, std::nullopt},
                             layout ? *layout : PlatformLayout::forMacOS(home));
}

// Sets the modification time of a file or folder (not following a final link).
inline void setModified(const std::filesystem::path& path, const QDateTime& when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    const timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000L},
                               {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot date " + path.string());
}

// Writes a file dated `when`; its folder keeps whatever date it had.
inline std::filesystem::path writeDated(const TempDir& dir, const std::filesystem::path& rel, const QDateTime& when,
                                        const std::string& content = "x")
{
    const std::filesystem::path file = dir.writeFile(rel, content);
    setModified(file, when);
    return file;
}

inline const QDateTime longAgo = QDateTime(QDate(2025, 1, 2), QTime(9, 0), QTimeZone::utc());

// Dates every entry under `folder` (the folder included) long ago, so nothing counts as recent.
inline void ageTree(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        setModified(entry.path(), longAgo);
    setModified(folder, longAgo);
}

inline std::vector<QString> idsOf(const ScanResult& result)
{
    std::vector<QString> ids;
    for (const auto& item : result.items)
        ids.push_back(item.id);
    return ids;
}

inline const ScanItem* findItem(const ScanResult& result, const QString& id)
{
    for (const auto& item : result.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Runs `body` in a child that has become uid and gid 65534; the temporary root is opened up for it.
inline ChildVerdict asNobody(const TempDir& dir, const std::function<std::string()>& body)
{
    if (::chmod(dir.path().c_str(), 0755) != 0)
        return {false, "cannot open the temporary root"};
    return runInChild([&] { return dropToNobody() ? body() : std::string("cannot drop privileges"); });
}

} // namespace sorvaline::test

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
