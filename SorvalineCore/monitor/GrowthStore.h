#pragma once
// The growth log "growth.jsonl": one sample per line, only ever appended, under an exclusive flock on
// the log itself. A line cut off by a crash is ignored by readers and removed by the next append.
#include "monitor/GrowthSample.h"
#include "monitor/GrowthStoreError.h"

#include <QByteArray>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct GrowthStore {
    std::filesystem::path url;

    // Years of daily samples of a large home; a larger file is not read (unreadable, EFBIG).
    static constexpr std::size_t maxFileBytes = std::size_t(256) * 1024 * 1024;

    // What a forgiving read found: the samples, and the lines (from 1) that did not decode.
    struct LenientRead {
        std::vector<GrowthSample> samples;
        std::vector<qint64> skippedLines;
    };

    std::expected<void, GrowthStoreError> append(const GrowthSample& sample) const;
    // Dated from now minus lastDays days up to now, both ends included, oldest first.
    std::expected<std::vector<GrowthSample>, GrowthStoreError> samples(qint64 lastDays, const QDateTime& now) const;
    // Every complete line in file order; the first line that does not decode fails the whole read.
    std::expected<std::vector<GrowthSample>, GrowthStoreError> load() const;

    // As samples(), but a complete line that does not decode is skipped and reported instead of failing
    // every later read; only an unreadable file fails.
    std::expected<LenientRead, GrowthStoreError> samplesSkippingCorrupt(qint64 lastDays, const QDateTime& now) const;

    // Compact JSON with sorted keys, whole-second UTC date, slashes as they are, and a final line feed.
    static std::optional<QByteArray> encodeLine(const GrowthSample& sample);
    static std::optional<GrowthSample> decodeLine(const QByteArray& line);

    bool operator==(const GrowthStore&) const = default;
};

} // namespace sorvaline
