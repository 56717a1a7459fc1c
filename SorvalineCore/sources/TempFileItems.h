#pragma once
// Turns the two temporary roots' listings into items, judging each entry by its newest change anywhere
// inside it: old entries are offered, recent, unreadable or cross-volume ones only shown.
#include "model/ScanResult.h"
#include "sources/TempRootListing.h"
#include "system/DirectoryStats.h"
#include "system/TreeReader.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class MeasureCache;
class WalkPool;

namespace TempFileItems {

struct Context {
    QDateTime now;
    std::filesystem::path home;
    TreeReader reader;
    // Ends surveys and measuring early; what was cut short reads as unreadable or partial.
    std::stop_token stop = {};
    // The threads measuring walks on; none: the calling thread.
    WalkPool* pool = nullptr;
    // The scan's totals, which the entries' own are added to.
    MeasureCache* cache = nullptr;
};

struct Age {
    enum class Kind { old, recent, unreadable, otherVolume };
    Kind kind = Kind::unreadable;
    QDateTime date; // for old and recent: the newest change (or now, for a live endpoint)

    static Age old(QDateTime date) { return {Kind::old, std::move(date)}; }
    static Age recent(QDateTime date) { return {Kind::recent, std::move(date)}; }
    static Age unreadable() { return {Kind::unreadable, {}}; }
    static Age otherVolume() { return {Kind::otherVolume, {}}; }
    std::optional<QDateTime> dated() const;

    bool operator==(const Age&) const = default;
};

struct Judged {
    std::filesystem::path url;
    Age age;
    DirectoryStats stats;
    bool operator==(const Judged&) const = default;
};

// The outcome for one root.
struct Part {
    std::vector<ScanItem> items;
    std::vector<Judged> held;   // go into the in-use item
    std::vector<Judged> judged; // every kept entry and leftover
    std::optional<TempRootListing::Failure> failure;
};

ScanResult make(const TempRootListing& user, const TempRootListing& claude, const Context& context);
Part part(bool isUserRoot, const TempRootListing& listing, const Context& context);
Judged judge(const std::filesystem::path& url, const QString& patternID, const Context& context);
std::optional<QString> lockReason(const Judged& judged);
std::optional<ScanItem> inUseItem(const std::vector<Judged>& held);
std::optional<ScanItem> leftoversItem(const std::vector<Judged>& oldLeftovers, bool isUserRoot);
// Dates of old and recent entries stand in for their measured dates.
DirectoryStats combinedStats(const std::vector<Judged>& judged);

} // namespace TempFileItems

} // namespace sorvaline
