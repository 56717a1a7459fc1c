#pragma once
// A whole developer-mode scan of a temporary home with the Linux layout, through the registry's sources,
// and what a person checks of its answer: which items cover a place the tools wrote, whether each shows
// the bytes the place takes on disk (measured by GNU find, not by the program), and whether any place is
// offered by two items.
#include "FakeProcessInspector.h"

#include "model/ScanReport.h"
#include "registry/DefaultSources.h"
#include "rules/RegenerableRoots.h"
#include "scan/ScanContext.h"
#include "scan/ScanRunner.h"
#include "system/ChildProcess.h"
#include "system/PlatformLayout.h"
#include "system/ProcessShellRunner.h"

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline::test {

// A developer-mode scan of `home`, as if it ran `later` after now: so that what the tools just wrote
// is as idle as a project left for that long.
inline ScanReport scanWithLayout(const std::filesystem::path& home, const PlatformLayout& layout,
                                 std::chrono::days later = std::chrono::days(60))
{
    const QDateTime now = QDateTime::currentDateTimeUtc().addDays(later.count());
    ScanContext context = ScanContext::make(home, std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard()),
                                            std::make_shared<FakeProcessInspector>(), now, true,
                                            ScanOptions::standard(), RegenerableRoots{home, std::nullopt, std::nullopt},
                                            layout);
    ScanRunner runner(DefaultSources::make([](const auto&) { return false; }));
    return runner.scan(context);
}

inline bool isAtOrUnder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

inline bool isOffered(const ScanItem& item)
{
    return !item.action.is<ActionKind::ShowOnly>();
}

// The offered items (or, with `shownToo`, all items) one of whose paths is `place` or a folder holding it.
inline std::vector<const ScanItem*> itemsCovering(const ScanReport& report, const std::filesystem::path& place,
                                                  bool shownToo = false)
{
    std::vector<const ScanItem*> found;
    for (const ScanItem* item : report.itemRefs())
        if (shownToo || isOffered(*item))
            for (const auto& url : item->urls)
                if (isAtOrUnder(place, url)) {
                    found.push_back(item);
                    break;
                }
    return found;
}

// The bytes allocated to every file and link at or under `path` (st_blocks × 512, a hard link counted each
// time it is met, folders themselves not counted): GNU find's %b summed. None when find fails.
inline std::optional<std::int64_t> allocatedBytes(const std::filesystem::path& path)
{
    ChildProcess::Request request;
    request.executable = "/usr/bin/find";
    request.argv = {"find", path.native(), "!", "-type", "d", "-printf", "%b\\n"};
    request.limit = ChildProcess::Seconds(120);
    const auto finished = ChildProcess::run(request);
    if (!finished || finished->signalled || finished->status != 0)
        return std::nullopt;
    std::int64_t blocks = 0;
    for (const QByteArray& line : finished->standardOutput.split('\n'))
        if (!line.isEmpty())
            blocks += line.toLongLong();
    return blocks * 512;
}

inline std::string describe(const ScanItem& item)
{
    std::string text = item.id.toStdString() + " (" + std::to_string(item.size) + " bytes:";
    for (const auto& url : item.urls)
        text += " " + url.native();
    return text + ")";
}

// Empty when `place` is covered by exactly one offered item (with `shownToo`, one item) whose size is what
// its paths take on disk, else what is wrong.
inline std::string checkFound(const ScanReport& report, const std::filesystem::path& place, bool shownToo = false)
{
    const std::vector<const ScanItem*> covering = itemsCovering(report, place, shownToo);
    if (covering.empty())
        return place.native() + " is found by no item";
    if (covering.size() > 1) {
        std::string text = place.native() + " is offered " + std::to_string(covering.size()) + " times:";
        for (const ScanItem* item : covering)
            text += " " + describe(*item);
        return text;
    }
    const ScanItem& item = *covering.front();
    std::int64_t expected = 0;
    for (const auto& url : item.urls) {
        const auto bytes = allocatedBytes(url);
        if (!bytes)
            return "find could not measure " + url.native();
        expected += *bytes;
    }
    if (item.size != expected)
        return place.native() + " is found as " + describe(item) + ", which take " + std::to_string(expected) +
               " bytes on disk";
    return {};
}

// Pairs of offered items of which one covers a path of the other: the same bytes offered twice. Items of
// one alternative group are one offer.
inline std::vector<std::string> offeredTwice(const ScanReport& report)
{
    std::vector<const ScanItem*> offered;
    for (const ScanItem* item : report.itemRefs())
        if (isOffered(*item))
            offered.push_back(item);
    std::vector<std::string> twice;
    for (std::size_t i = 0; i < offered.size(); ++i)
        for (std::size_t j = 0; j < offered.size(); ++j) {
            const ScanItem& a = *offered[i];
            const ScanItem& b = *offered[j];
            if (i == j || (a.alternativeGroup && a.alternativeGroup == b.alternativeGroup))
                continue;
            bool overlaps = false;
            for (const auto& inner : a.urls)
                for (const auto& outer : b.urls)
                    overlaps = overlaps || (isAtOrUnder(inner, outer) && (i < j || inner != outer));
            if (overlaps)
                twice.push_back(describe(a) + " lies in " + describe(b));
        }
    return twice;
}

} // namespace sorvaline::test
