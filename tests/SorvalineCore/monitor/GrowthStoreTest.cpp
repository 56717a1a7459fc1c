/*
 * Exercises a log of dated size samples, one JSON object per line: what an append writes and
 * repairs, how strict and lenient reads treat bad lines, and which samples fall into a window of
 * days. Each test works in a temporary folder and dates its samples from one fixed instant, so
 * lines and windows can be compared exactly. The first test pins the text of a line; later ones
 * build their expectations with encodeLine. Work that might take too long, or that needs another
 * user's rights, runs in a forked child whose verdict is a string, empty when all went well.
 */
#include "monitor/GrowthStore.h"

#include "ForkedChild.h"
#include "TempDir.h"

#include <QFile>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace sorvaline {
namespace {

// Whole seconds on purpose: a written line keeps no fraction, so a value with milliseconds would
// not compare equal after a round trip.
const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 4), QTimeZone::utc());

mode_t modeOf(const std::filesystem::path& path)
{
    // Zeroed, so that a failed lstat yields mode 0, which cannot match the 0600 the tests expect.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // Drops the file type bits and keeps the permissions, so a private regular file compares equal
    // to plain 0600.
    return st.st_mode & 07777;
}

// Counts backwards: sample(60) is dated 09:59:04, sample(-5) lies ahead of `now` at 10:00:09. The
// two fixed numbers are the free and the total bytes, in that order.
GrowthSample sample(qint64 secondsBeforeNow, std::map<QString, qint64> sizes = {{"a", 1}})
{
    return {now.addSecs(-secondsBeforeNow), std::move(sizes), 7, 9};
}

TEST(GrowthStore, appendCreatesFolderAndPrivateFileWithOneSortedLine)
{
    test::TempDir dir;
    const GrowthStore store{dir / "Support/Sorvaline/growth.jsonl"};
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a size that went
    // through a double would come back as 9007199254740992. Neither parent folder exists yet, so
    // the append has to make both.
    ASSERT_TRUE(store.append({now, {{"b/c", 5}, {"a", 9'007'199'254'740'993}}, 1, 2}));
    EXPECT_EQ(test::fileContents(store.url),
              "{\"date\":\"2025-03-01T10:00:04Z\",\"freeBytes\":1,\"sizes\":{\"a\":9007199254740993,\"b/c\":5},"
              "\"totalBytes\":2}\n");
    EXPECT_EQ(modeOf(store.url), 0600u);
    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (std::vector<GrowthSample>{{now, {{"b/c", 5}, {"a", 9'007'199'254'740'993}}, 1, 2}}));
}

TEST(GrowthStore, appendRestoresModeAndCutsAnUnfinishedLine)
{
    test::TempDir dir;
    const GrowthStore store{dir / "growth.jsonl"};
    ASSERT_TRUE(store.append(sample(60)));
    const std::string first = test::fileContents(store.url);
    {
        std::ofstream out(store.url, std::ios::app | std::ios::binary);
        // Without a line feed this is a write cut off halfway. Appending straight after it would
        // join two records into one corrupt line, so the append must first cut back to the last
        // line feed.
        out << "{\"date\":\"2025-0";
    }
    ::chmod(store.url.c_str(), 0644);
    ASSERT_TRUE(store.append(sample(0)));
    EXPECT_EQ(modeOf(store.url), 0600u);
    EXPECT_EQ(test::fileContents(store.url), first + GrowthStore::encodeLine(sample(0))->toStdString());

    // No line feed at all: the file is emptied first.
    dir.writeFile("bare.jsonl", "{\"date\"");
    const GrowthStore bare{dir / "bare.jsonl"};
    ASSERT_TRUE(bare.append(sample(0)));
    EXPECT_EQ(test::fileContents(bare.url), GrowthStore::encodeLine(sample(0))->toStdString());
}

TEST(GrowthStore, appendCutsAnUnfinishedLineAsLongAsAHugeLog)
{
    // A sparse 3 GiB log whose last line feed lies 256 MiB before its end, as a crash mid-write on a
    // disk that then filled up could leave it.
    constexpr off_t size = off_t(3) << 30;
    constexpr off_t unfinished = off_t(256) << 20;
    test::TempDir dir;
    const GrowthStore store{dir / "growth.jsonl"};
    const std::string line = GrowthStore::encodeLine(sample(60))->toStdString();
    // Puts the line feed right before the unfinished part: 3221225472 - 268435456 = 2952790016 is
    // where the line ends, and its own length is taken off to find where it starts.
    const off_t lineStart = size - unfinished - off_t(line.size());
    {
        const int fd = ::open(store.url.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, line.data(), line.size(), lineStart), ssize_t(line.size()));
        // Growing the file leaves the unfinished part as a hole, which takes no disk space and
        // reads as zero bytes, so no line feed is found in it.
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    // The limit bounds how long the search back over 256 MiB of zeros may take.
    const auto verdict = test::runInChildWithin(
        [&]() -> std::string { return store.append(sample(0)) ? "" : "the append failed"; }, std::chrono::seconds(20));
    ASSERT_EQ(verdict.failure, "");

    const std::string added = GrowthStore::encodeLine(sample(0))->toStdString();
    // The size shows that the hole after the old line is gone and that just one line was added in
    // its place.
    EXPECT_EQ(std::filesystem::file_size(store.url), std::uintmax_t(lineStart) + line.size() + added.size());
    std::ifstream in(store.url, std::ios::binary);
    // Reads back the last two lines alone; what lies before them is 2.75 GiB of zeros.
    in.seekg(lineStart);
    std::string tail(line.size() + added.size(), '\0');
    in.read(tail.data(), std::streamsize(tail.size()));
    EXPECT_EQ(tail, line + added);
}

TEST(GrowthStore, refusesALinkInPlaceOfTheLog)
{
    test::TempDir dir;
    // The target exists and is empty, so the link itself is the reason for the refusal, and a
    // single byte written through it would show.
    const auto target = dir.writeFile("elsewhere.jsonl", "");
    std::filesystem::create_symlink(target, dir / "growth.jsonl");
    const GrowthStore store{dir / "growth.jsonl"};
    const auto appended = store.append(sample(0));
    ASSERT_FALSE(appended);
    // ELOOP is the answer of an open that is told not to follow a link and meets one as the last
    // part of the path.
    EXPECT_EQ(appended.error(), GrowthStoreError::writeFailed(SystemCallError{"openat", ELOOP}));
    EXPECT_EQ(test::fileContents(target), "");
}

// Whether some process waits in /proc/locks for a flock on the file with inode `inode`.
bool someoneWaitsToLock(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    // The kernel names a locked file as major:minor:inode, so the inode ends its field. The
    // leading colon keeps inode 23 from matching a file with inode 123.
    const std::string suffix = ":" + std::to_string(inode);
    for (std::string line; std::getline(locks, line);) {
        // An arrow marks a lock that is still waited for; the line of the holder has none.
        if (line.find("->") == std::string::npos)
            continue;
        std::istringstream fields(line);
        for (std::string field; fields >> field;)
            if (field.size() > suffix.size() && field.ends_with(suffix))
                return true;
    }
    return false;
}

// The log is renamed over or removed while an append waits for its lock: the sample lands in the log
// that is at the name once the append goes on, never in the one that went.
TEST(GrowthStore, appendWaitingForTheLockWritesToTheLogNowAtTheName)
{
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& log, test::TempDir& dir)> change;
        std::string before; // what the log at the name holds before the sample
    } cases[] = {
        {"renamed over", [](const std::filesystem::path& log, test::TempDir& dir) {
             std::filesystem::rename(dir.writeFile("new.jsonl", "new\n"), log);
         }, "new\n"},
        {"removed", [](const std::filesystem::path& log, test::TempDir&) { std::filesystem::remove(log); }, ""},
    };
    const std::string line = GrowthStore::encodeLine(sample(0))->toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const GrowthStore store{dir / "growth.jsonl"};
        const auto old = dir.writeFile("growth.jsonl", "old\n");
        // A flock belongs to the open file, not to the process, so this descriptor holds up the
        // append although both are in one process.
        const int holder = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        struct stat st {};
        // The inode is taken before the change, as afterwards the name leads to another file or to
        // none.
        ASSERT_EQ(::fstat(holder, &st), 0);

        // Written by the thread and read only after the join, so it needs no lock.
        std::expected<void, GrowthStoreError> appended;
        std::thread appender([&] { appended = store.append(sample(0)); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!someoneWaitsToLock(st.st_ino) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop also ends at its deadline, so the wait is checked once more before the change.
        // It is asserted only after the join, because leaving the test with a joinable thread
        // would terminate the program.
        const bool waited = someoneWaitsToLock(st.st_ino);
        // The append has the old file open by now and is blocked on its lock. Closing the holder
        // afterwards releases it, and by then the name no longer leads to that file.
        c.change(old, dir);
        ::close(holder);
        appender.join();
        ASSERT_TRUE(waited) << "the append never waited for the lock";

        ASSERT_TRUE(appended) << appended.error().failure.describe();
        // After the rename the log holds "new" and the sample; after the removal a log made afresh
        // holds the sample alone.
        EXPECT_EQ(test::fileContents(store.url), c.before + line);
    }
}

TEST(GrowthStore, fractionOfASecondIsNotWritten)
{
    test::TempDir dir;
    const GrowthStore store{dir / "growth.jsonl"};
    GrowthSample fine = sample(0);
    fine.date = fine.date.addMSecs(250);
    ASSERT_TRUE(store.append(fine));
    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    // In memory the date still has its 250 ms, while the line says 10:00:04Z.
    EXPECT_NE(loaded->at(0), fine);
    EXPECT_EQ(loaded->at(0), sample(0));
    // A fraction on reading makes the line invalid.
    EXPECT_FALSE(GrowthStore::decodeLine(R"({"date":"2025-03-01T10:00:04.5Z","freeBytes":1,"sizes":{},"totalBytes":2})"));
}

TEST(GrowthStore, loadDropsTheUnfinishedLastLineAndStopsAtACorruptOne)
{
    test::TempDir dir;
    // Ends in a line feed, which the unfinished case cuts off.
    const std::string good = GrowthStore::encodeLine(sample(0))->toStdString();
    struct Case {
        const char* name;
        std::string content;
        std::expected<std::size_t, GrowthStoreError> expected;
    };
    const Case cases[] = {
        {"empty", "", std::size_t(0)},
        {"unfinished last line", good + good.substr(0, good.size() - 1), std::size_t(1)},
        {"blank line between", good + "\n" + good, std::unexpected(GrowthStoreError::corruptLine(2))},
        {"missing key", R"({"date":"2025-03-01T10:00:04Z","sizes":{},"totalBytes":2})" "\n",
         std::unexpected(GrowthStoreError::corruptLine(1))},
        {"wrong type", R"({"date":"2025-03-01T10:00:04Z","freeBytes":"1","sizes":{},"totalBytes":2})" "\n",
         std::unexpected(GrowthStoreError::corruptLine(1))},
        {"extra keys ignored", R"({"date":"2025-03-01T10:00:04Z","extra":true,"freeBytes":1,"sizes":{},"totalBytes":2})" "\n",
         std::size_t(1)},
        {"negative free bytes", good + R"({"date":"2025-03-01T10:00:04Z","freeBytes":-1,"sizes":{},"totalBytes":2})" "\n",
         std::unexpected(GrowthStoreError::corruptLine(2))},
        {"negative total bytes", R"({"date":"2025-03-01T10:00:04Z","freeBytes":1,"sizes":{},"totalBytes":-2})" "\n",
         std::unexpected(GrowthStoreError::corruptLine(1))},
        {"negative item size", R"({"date":"2025-03-01T10:00:04Z","freeBytes":1,"sizes":{"a":-123},"totalBytes":2})" "\n",
         std::unexpected(GrowthStoreError::corruptLine(1))},
    };
    for (const Case& c : cases) {
        const GrowthStore store{dir.writeFile(std::string(c.name) + ".jsonl", c.content)};
        const auto loaded = store.load();
        if (c.expected) {
            ASSERT_TRUE(loaded) << c.name;
            EXPECT_EQ(loaded->size(), *c.expected) << c.name;
        } else {
            ASSERT_FALSE(loaded) << c.name;
            EXPECT_EQ(loaded.error(), c.expected.error()) << c.name;
        }
    }
}

TEST(GrowthStore, samplesWindowAndOrder)
{
    test::TempDir dir;
    const GrowthStore store{dir / "growth.jsonl"};
    // A log that does not exist yet reads as no samples, not as an error.
    EXPECT_EQ(store.samples(7, now), std::vector<GrowthSample>{});
    // Out of date order: an hour ago, one second ahead, now, eight days ago, one day ago.
    for (qint64 before : {3600, -1, 0, 8 * 86'400, 86'400})
        ASSERT_TRUE(store.append(sample(before)));

    // The sample of eight days ago and the one a second ahead fall out, and the rest comes sorted
    // by date.
    EXPECT_EQ(store.samples(7, now), (std::vector<GrowthSample>{sample(86'400), sample(3600), sample(0)}));
    // Zero days leaves the instant `now` itself, so both ends belong to the window.
    EXPECT_EQ(store.samples(0, now), std::vector<GrowthSample>{sample(0)});
    const auto load = store.load();
    ASSERT_TRUE(load);
    // Unlike samples, load keeps the order of the file, where the sample of an hour ago was
    // written first.
    EXPECT_EQ(load->at(0), sample(3600));

    // A negative window never touches the file, not even an unreadable one.
    dir.writeFile("broken.jsonl", "nonsense\n");
    EXPECT_EQ(GrowthStore{dir / "broken.jsonl"}.samples(-1, now), std::vector<GrowthSample>{});
}

TEST(GrowthStore, lenientReadSkipsCorruptLinesTheStrictOneFailsOn)
{
    test::TempDir dir;
    const std::string good = GrowthStore::encodeLine(sample(60))->toStdString();
    const std::string newer = GrowthStore::encodeLine(sample(0))->toStdString();
    const GrowthStore store{dir.writeFile("growth.jsonl", good + "{broken\n" + newer)};
    // One bad line fails the whole strict read, though good lines stand on both sides of it.
    EXPECT_EQ(store.samples(7, now), std::unexpected(GrowthStoreError::corruptLine(2)));
    const auto lenient = store.samplesSkippingCorrupt(7, now);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->samples, (std::vector<GrowthSample>{sample(60), sample(0)}));
    EXPECT_EQ(lenient->skippedLines, std::vector<qint64>{2});
    // And an append still works after the corrupt line.
    ASSERT_TRUE(store.append(sample(-5)));
}

TEST(GrowthStore, unreadableFileReportsThePermissionError)
{
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    test::TempDir dir;
    const GrowthStore store{dir.writeFile("growth.jsonl", GrowthStore::encodeLine(sample(0))->toStdString())};
    ::chmod(store.url.c_str(), 0600);
    ::chmod(dir.path().c_str(), 0755);
    // Root may read a file whatever its mode, so the child gives root up. The folder was opened to
    // 0755, so the refusal comes from the file's own 0600.
    const auto verdict = test::runInChild([&]() -> std::string {
        // The group goes first: once the user id has changed, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "could not drop privileges";
        const auto read = store.samples(7, now);
        if (read)
            return "read succeeded";
        if (read.error() != GrowthStoreError::unreadable(SystemCallError{"open", EACCES}))
            return "wrong error " + read.error().failure.describe();
        return {};
    });
    EXPECT_EQ(verdict.failure, "");
}

} // namespace
} // namespace sorvaline
