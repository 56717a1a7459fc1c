// Every store the application reads at start, against every shape its file may be found in: each reader
// answers at once, throws nothing, reads no record and writes nothing.
#include "actions/ArchiveManifest.h"
#include "actions/DeletionLog.h"
#include "actions/ManifestFile.h"
#include "actions/QuarantineManifest.h"
#include "monitor/AlertLedgerStore.h"
#include "monitor/GrowthStore.h"
#include "platform/SettingsDomain.h"

#include "ForkedChild.h"
#include "HostileFiles.h"
#include "TempDir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace sorvaline {
namespace {

using test::HostileShape;

const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 4), QTimeZone::utc());

// How many records a read found, or none when it refused the file.
using Answer = std::optional<std::size_t>;

template <typename T, typename E>
Answer countOf(const std::expected<std::vector<T>, E>& read)
{
    return read ? Answer(read->size()) : std::nullopt;
}

struct StoreReader {
    const char* name;
    const char* fileName;
    std::size_t capBytes;
    // The ledger's reader answers an empty ledger for anything it cannot read, so it has no refusal to show.
    bool refusesWhatItCannotRead;
    std::function<Answer(const std::filesystem::path&)> read;
};

const StoreReader readers[] = {
    {"settings", "com.marrowfield.sorvaline.json", SettingsDomain::maxFileBytes, true,
     [](const std::filesystem::path& file) {
         const auto domain = SettingsDomain(file).read();
         return domain ? Answer(std::size_t(domain->size())) : std::nullopt;
     }},
    {"growth log", "growth.jsonl", GrowthStore::maxFileBytes, true,
     [](const std::filesystem::path& file) {
         const auto samples = GrowthStore{file}.samples(3650, now);
         return countOf(samples);
     }},
    {"alert ledger", "alert-ledger.json", AlertLedgerStore::maxFileBytes, false,
     [](const std::filesystem::path& file) { return Answer(AlertLedgerStore{file}.load().posted.size()); }},
    {"deletion log", "deletions.jsonl", DeletionLog::maxFileBytes, true,
     [](const std::filesystem::path& file) {
         const auto contents = DeletionLog{file}.read();
         return contents ? Answer(contents->records.size()) : std::nullopt;
     }},
    {"quarantine manifest", "manifest.json", maxManifestBytes, true,
     [](const std::filesystem::path& file) { return countOf(QuarantineManifest::load(file)); }},
    {"archive manifest", "archive-manifest.json", maxManifestBytes, true,
     [](const std::filesystem::path& file) { return countOf(ArchiveManifest::load(file)); }},
};

TEST(StoreReaders, TurnAwayEveryHostileShapeAtOnceAndWriteNothing)
{
    for (const StoreReader& reader : readers) {
        for (const HostileShape shape : test::allHostileShapes) {
            const std::string label = std::string(reader.name) + ", " + test::nameOf(shape);
            test::TempDir dir;
            const auto file = dir / "store" / reader.fileName;
            if (!test::makeHostile(file, shape, reader.capBytes)) {
                if (!test::deviceNodeRefused(shape))
                    ADD_FAILURE() << label << ": the fixture could not be made";
                continue;
            }
            const auto before = test::fingerprint(dir.path());

            const auto verdict = test::runInChildWithin(
                [&]() -> std::string {
                    const Answer answer = reader.read(file);
                    if (answer && *answer > 0)
                        return "read " + std::to_string(*answer) + " records";
                    // Garbage may read as a file without records; any other shape is not a store file.
                    if (answer && reader.refusesWhatItCannotRead && shape != HostileShape::garbage)
                        return "answered as if it were an empty store";
                    return {};
                },
                std::chrono::seconds(5));
            EXPECT_EQ(verdict.failure, "") << label;
            auto after = test::fingerprint(dir.path());
            // A regular deletion log is read under the appenders' lock file: all a read may leave.
            if (shape == HostileShape::garbage && after.erase((dir / "store" / "deletions.jsonl.lock").string()))
                after[(dir / "store").string()] = before.at((dir / "store").string());
            EXPECT_EQ(after, before) << label << ": something was written";
        }
    }
}

// The two appending logs refuse anything but a regular file at their path instead of writing into it.
TEST(StoreReaders, AppendsWriteIntoNothingButARegularFile)
{
    const HostileShape shapes[] = {HostileShape::fifo, HostileShape::directory, HostileShape::characterDevice};
    const struct {
        const char* name;
        std::function<bool(const std::filesystem::path&)> append;
    } appenders[] = {
        {"growth log",
         [](const std::filesystem::path& file) {
             return GrowthStore{file}.append(GrowthSample{now, {{"a", 1}}, 7, 9}).has_value();
         }},
        {"deletion log",
         [](const std::filesystem::path& file) {
             return DeletionLog{file}.append(DeletionRecord{now, "a", "A", 1, "direct", false}).has_value();
         }},
    };
    for (const auto& appender : appenders) {
        for (const HostileShape shape : shapes) {
            const std::string label = std::string(appender.name) + ", " + test::nameOf(shape);
            test::TempDir dir;
            const auto file = dir / "store" / "log.jsonl";
            if (!test::makeHostile(file, shape, 0)) {
                ASSERT_TRUE(test::deviceNodeRefused(shape)) << label << ": " << std::strerror(errno);
                continue;
            }
            const auto before = test::fingerprint(dir.path() / "store");
            const auto verdict = test::runInChildWithin(
                [&]() -> std::string { return appender.append(file) ? "appended" : ""; }, std::chrono::seconds(5));
            EXPECT_EQ(verdict.failure, "") << label;
            auto after = test::fingerprint(dir.path() / "store");
            // The deletion log's lock file beside it is the only thing an append may leave.
            after.erase((dir / "store" / "log.jsonl.lock").string());
            EXPECT_EQ(after, before) << label;
        }
    }
}

} // namespace
} // namespace sorvaline
