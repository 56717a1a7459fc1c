#include "monitor/GrowthStore.h"

#include "actions/ManifestJson.h"
#include "files/FileDescriptor.h"
#include "files/WriteAll.h"
#include "monitor/AlertThresholds.h"
#include "files/FilePaths.h"
#include "files/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace sorvaline {

namespace {

int currentError()
{
    return errno != 0 ? errno : EIO;
}

// Truncates to just after the last line feed; a file that ends in one, or is empty, stays as it is.
// Looks backwards a block at a time: an unfinished line may be as long as the file.
std::expected<void, int> cutPartialLine(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::unexpected(currentError());
    off_t end = st.st_size;
    off_t keep = 0;
    char block[65536];
    while (end > 0) {
        const off_t start = end > off_t(sizeof block) ? end - off_t(sizeof block) : 0;
        const std::size_t wanted = std::size_t(end - start);
        ssize_t got = -1;
        do {
            got = ::pread(fd, block, wanted, start);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return std::unexpected(currentError());
        if (std::size_t(got) != wanted)
            return std::unexpected(EIO);
        if (const auto feed = std::string_view(block, wanted).rfind('\n'); feed != std::string_view::npos) {
            keep = start + off_t(feed) + 1;
            break;
        }
        end = start;
    }
    if (keep == st.st_size)
        return {};
    if (::ftruncate(fd, keep) != 0)
        return std::unexpected(currentError());
    return {};
}

std::expected<QByteArray, int> readWhole(const std::filesystem::path& url)
{
    const auto bytes = readRegularFile(url, GrowthStore::maxFileBytes);
    if (!bytes)
        return std::unexpected(bytes.error().error);
    if (!*bytes)
        return std::unexpected(ENOENT);
    return std::move(**bytes);
}

// Every piece before the final line feed; what follows it is an unfinished line and is dropped.
QList<QByteArray> completeLines(const QByteArray& bytes)
{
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
    std::stable_sort(kept.begin(), kept.end(),
                     [](const GrowthSample& a, const GrowthSample& b) { return a.date < b.date; });
    return kept;
}

// Only a log that is not there reads as empty; anything else that stops the look is left to the read.
bool isMissing(const std::filesystem::path& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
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
    const auto line = encodeLine(sample);
    if (!line)
        return std::unexpected(GrowthStoreError::writeFailed(EINVAL));
    if (auto made = createFolders(deletingLastComponent(url)); !made)
        return std::unexpected(GrowthStoreError::writeFailed(made.error().error));
    // Non-blocking, so that a named pipe put in its place cannot hold the open.
    const FileDescriptor fd(::open(url.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return std::unexpected(GrowthStoreError::writeFailed(currentError()));
    // Only a regular file is the log: a pipe or a device there is neither written nor re-moded.
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return std::unexpected(GrowthStoreError::writeFailed(currentError()));
    if (!S_ISREG(opened.st_mode))
        return std::unexpected(GrowthStoreError::writeFailed(EINVAL));
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return std::unexpected(GrowthStoreError::writeFailed(currentError()));
    }
    if (::fchmod(fd.get(), 0600) != 0)
        return std::unexpected(GrowthStoreError::writeFailed(currentError()));
    if (auto cut = cutPartialLine(fd.get()); !cut)
        return std::unexpected(GrowthStoreError::writeFailed(cut.error()));
    if (auto written = writeAll(fd.get(), line->constData(), std::size_t(line->size())); !written)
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
    read.samples = inWindow(std::move(all), lastDays, now);
    return read;
}

} // namespace sorvaline
