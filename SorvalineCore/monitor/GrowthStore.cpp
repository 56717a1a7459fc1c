/*
 * Keeps growth samples as JSON lines in a log that is extended at its end, and reads them back for
 * a span of days. append() encodes first, then locks, trims an unfinished tail and writes one
 * line. samples() builds on load() and fails on the first line that does not decode, while
 * samplesSkippingCorrupt() notes such lines and carries on; both then filter and sort through
 * inWindow(). Both treat an absent log as empty, whereas load() reports it as unreadable.
 */
#include "monitor/GrowthStore.h"

#include "actions/ManifestJson.h"
#include "files/AppendOnlyFile.h"
#include "files/FileStatus.h"
#include "monitor/AlertThresholds.h"
#include "files/FilePaths.h"
#include "files/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>

namespace sorvaline {

namespace {

// Turns the absent-file result into an ENOENT failure, which load() passes on; the window reads
// test isMissing() first, so they see it only if the log vanishes in between.
std::expected<QByteArray, SystemCallError> readWhole(const std::filesystem::path& url)
{
    auto bytes = readRegularFile(url, GrowthStore::maxFileBytes);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!*bytes)
        return std::unexpected(SystemCallError{"open", ENOENT});
    return std::move(**bytes);
}

// Every piece before the final line feed; what follows it is an unfinished line and is dropped.
QList<QByteArray> completeLines(const QByteArray& bytes)
{
    // With a, b and c separated by line feeds, c is the unfinished piece and goes; if b ends in a
    // line feed, the last piece is empty and goes instead. Even empty input splits into one piece,
    // so removeLast() has something to take.
    QList<QByteArray> pieces = bytes.split('\n');
    pieces.removeLast();
    return pieces;
}

std::vector<GrowthSample> inWindow(std::vector<GrowthSample> all, qint64 lastDays, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-lastDays * AlertThresholds::secondsPerDay);
    std::vector<GrowthSample> kept;
    for (GrowthSample& sample : all)
        if (sample.date >= cutoff && sample.date <= now)
            kept.push_back(std::move(sample));
    // Lines are in append order, which departs from date order once the clock is set back; samples
    // with equal dates stay in file order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const GrowthSample& a, const GrowthSample& b) { return a.date < b.date; });
    return kept;
}

// Only a log that is not there reads as empty; anything else that stops the look is left to the read.
bool isMissing(const std::filesystem::path& url)
{
    const auto entry = statusOf(url, FollowLinks::no);
    return !entry && entry.error().isMissing();
}

} // namespace

std::optional<QByteArray> GrowthStore::encodeLine(const GrowthSample& sample)
{
    if (!sample.date.isValid())
        return std::nullopt;
    QJsonObject sizes;
    for (const auto& [key, bytes] : sample.sizes)
        sizes.insert(key, bytes);
    const QJsonObject object{
        {QStringLiteral("date"), ManifestJson::dateString(sample.date)},
        {QStringLiteral("freeBytes"), sample.freeBytes},
        {QStringLiteral("sizes"), sizes},
        {QStringLiteral("totalBytes"), sample.totalBytes},
    };
    // JSON escapes control characters inside strings, so a line feed in an item id cannot split
    // the record.
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');
    return line;
}

std::optional<GrowthSample> GrowthStore::decodeLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto date = ManifestJson::date(object.value(QStringLiteral("date")));
    const auto freeBytes = ManifestJson::integer(object.value(QStringLiteral("freeBytes")));
    const auto totalBytes = ManifestJson::integer(object.value(QStringLiteral("totalBytes")));
    const QJsonValue sizesValue = object.value(QStringLiteral("sizes"));
    // All four members are required, and below, a single size that is not an integer rejects the
    // sample too; a partly read one would look as if items had disappeared.
    if (!date || !freeBytes || !totalBytes || !sizesValue.isObject())
        return std::nullopt;
    GrowthSample sample{*date, {}, *freeBytes, *totalBytes};
    const QJsonObject sizes = sizesValue.toObject();
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        const auto bytes = ManifestJson::integer(it.value());
        if (!bytes)
            return std::nullopt;
        sample.sizes.emplace(it.key(), *bytes);
    }
    return sample;
}

std::expected<void, GrowthStoreError> GrowthStore::append(const GrowthSample& sample) const
{
    // Encoded before the log is opened, so a sample with an invalid date fails with EINVAL and
    // leaves the file untouched.
    const auto line = encodeLine(sample);
    if (!line)
        return std::unexpected(GrowthStoreError::writeFailed(SystemCallError{"write", EINVAL}));
    // A log renamed over or removed while the lock was awaited would take the sample with it: open the
    // one now at the name and wait again, a few times, then fail rather than report a lost sample saved.
    constexpr int tries = 8;
    // Placeholder that the first pass replaces; the loop is left only with a locked log or by
    // returning, so log holds a value below.
    std::expected<AppendOnlyFile, SystemCallError> log = std::unexpected(SystemCallError{"flock", ESTALE});
    for (int attempt = 0; attempt < tries; ++attempt) {
        log = AppendOnlyFile::open(url);
        if (!log)
            return std::unexpected(GrowthStoreError::writeFailed(log.error()));
        const auto locked = log->lock();
        if (locked)
            break;
        if (locked.error().error != ESTALE || attempt + 1 == tries)
            return std::unexpected(GrowthStoreError::writeFailed(locked.error()));
    }
    // Needs the lock: without it, the tail could be a line another process is still writing.
    // Without the cut, the new sample would be glued to the broken tail and the joined line would
    // not decode.
    if (auto cut = log->cutPartialLine(); !cut)
        return std::unexpected(GrowthStoreError::writeFailed(cut.error()));
    if (auto written = log->append(*line); !written)
        return std::unexpected(GrowthStoreError::writeFailed(written.error()));
    return {};
}

std::expected<std::vector<GrowthSample>, GrowthStoreError> GrowthStore::load() const
{
    const auto bytes = readWhole(url);
    if (!bytes)
        return std::unexpected(GrowthStoreError::unreadable(bytes.error()));
    std::vector<GrowthSample> samples;
    const QList<QByteArray> lines = completeLines(*bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto sample = decodeLine(lines[i]);
        if (!sample)
            return std::unexpected(GrowthStoreError::corruptLine(i + 1));
        samples.push_back(std::move(*sample));
    }
    return samples;
}

std::expected<std::vector<GrowthSample>, GrowthStoreError> GrowthStore::samples(qint64 lastDays,
                                                                               const QDateTime& now) const
{
    if (lastDays < 0 || isMissing(url))
        return std::vector<GrowthSample>{};
    // Decodes the whole log before filtering, so a bad line fails this read even when it lies far
    // outside the window.
    auto all = load();
    if (!all)
        return std::unexpected(all.error());
    return inWindow(std::move(*all), lastDays, now);
}

std::expected<GrowthStore::LenientRead, GrowthStoreError>
GrowthStore::samplesSkippingCorrupt(qint64 lastDays, const QDateTime& now) const
{
    if (lastDays < 0 || isMissing(url))
        return LenientRead{};
    const auto bytes = readWhole(url);
    if (!bytes)
        return std::unexpected(GrowthStoreError::unreadable(bytes.error()));
    LenientRead read;
    std::vector<GrowthSample> all;
    const QList<QByteArray> lines = completeLines(*bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto sample = decodeLine(lines[i]))
            all.push_back(std::move(*sample));
        else
            read.skippedLines.push_back(i + 1);
    }
    // skippedLines covers the whole file, not just the window, since a line that does not decode
    // has no date to judge it by.
    read.samples = inWindow(std::move(all), lastDays, now);
    return read;
}

} // namespace sorvaline
