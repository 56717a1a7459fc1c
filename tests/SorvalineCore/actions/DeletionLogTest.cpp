/*
 * Runs the deletion log against real files: appending one JSON object per line, reading the lines
 * back and exporting them as CSV. The fixture tests share the shape of a fresh temporary folder
 * with a log path whose parent folders do not exist yet. They append through the log, then compare
 * the raw bytes, or spoil them and read again. A read is expected to return the intact records
 * together with the numbers, counted from one, of the lines it could not use. The lock file next
 * to the log is held in one test to show that a read waits for it. The CSV rules are checked last,
 * without any file.
 */
#include "actions/DeletionLog.h"
#include "files/ExclusiveFileLock.h"
#include "files/LockFile.h"

#include "TempDir.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment in UTC, so the expected texts do not depend on the machine's time zone. The
// second must lie between 0 and 59, or the time is invalid.
QDateTime at(int second)
{
    return QDateTime(QDate(2025, 3, 7), QTime(9, 30, second), QTimeZone::utc());
}

// Uses the same time and item for every record, so two calls with the same arguments compare equal
// and the title tells the others apart.
DeletionRecord record(const QString& title, const QString& kind = u"direct"_s, std::int64_t bytes = 42)
{
    return DeletionRecord{at(1), u"logs.folder"_s, title, bytes, kind, false};
}

// Reads the bytes without text conversion. A file that cannot be opened gives a marker that no
// expected log text equals, so the comparison itself reports it.
std::string contents(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.native()));
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

// Goes around the log, taking no lock and checking nothing, so a test can plant damaged lines. It
// replaces the whole file and needs the parent folder to exist.
void writeRaw(const std::filesystem::path& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path.native()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
}

class DeletionLogTest : public ::testing::Test {
protected:
    // Has to be declared before log, whose initializer uses it; members are initialized in the
    // order of their declaration.
    test::TempDir dir;
    DeletionLog log{dir / "Support" / "Sorvaline" / "deletions.jsonl"};
};

// A log that does not exist yet is an ordinary empty one: no records, no unreadable lines, and an
// export of the header alone.
TEST_F(DeletionLogTest, NoFileReadsEmptyAndExportsTheHeader)
{
    EXPECT_EQ(log.read(), DeletionLog::Contents{});
    EXPECT_EQ(log.exportCSV(), (DeletionLog::CSVExport{u"at,itemID,title,bytes,kind,irreversible\r\n"_s, 0}));
    EXPECT_FALSE(std::filesystem::exists(lockFilePath(log.url))) << "reading nothing creates nothing";
}

TEST_F(DeletionLogTest, FirstAppendCreatesAPrivateFileInTheExactLineForm)
{
    // The title gathers what JSON has to treat with care: a slash, quotes, a line feed and a
    // letter outside ASCII. The 750 milliseconds are there to be dropped.
    DeletionRecord first{at(5).addMSecs(750), u"a.b"_s, u"Cache/with \"quotes\"\nand é"_s, 3, u"quarantine"_s, true};
    ASSERT_TRUE(log.append(first));
    struct stat st {};
    ASSERT_EQ(::lstat(log.url.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The keys stand in alphabetical order. The line feed in the title is escaped, so a record
    // stays on one line, while the slash is left as it is and the é is written as its two UTF-8
    // bytes.
    EXPECT_EQ(contents(log.url),
              "{\"at\":\"2025-03-07T09:30:05Z\",\"bytes\":3,\"irreversible\":true,\"itemID\":\"a.b\","
              "\"kind\":\"quarantine\",\"title\":\"Cache/with \\\"quotes\\\"\\nand \xc3\xa9\"}\n");
    // The file keeps whole seconds, so the fraction is taken off the expected record before
    // comparing.
    first.at = at(5);
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{first}, {}}));
    EXPECT_TRUE(std::filesystem::exists(lockFilePath(log.url)));
}

// The private mode is not only given at creation: the second append must bring a file that others
// can read back to 0600.
TEST_F(DeletionLogTest, AppendTightensAWiderMode)
{
    ASSERT_TRUE(log.append(record(u"one"_s)));
    ASSERT_EQ(::chmod(log.url.c_str(), 0644), 0);
    ASSERT_TRUE(log.append(record(u"two"_s)));
    struct stat st {};
    ASSERT_EQ(::lstat(log.url.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(DeletionLogTest, TornLastLineIsReadThenEndedByTheNextAppend)
{
    ASSERT_TRUE(log.append(record(u"one"_s)));
    // One complete line including its line feed. Cutting only the last byte leaves valid JSON, so
    // the record still counts; cutting deeper spoils it.
    const std::string whole = contents(log.url);
    // A second record cut off after its closing brace, before its line feed.
    writeRaw(log.url, whole + whole.substr(0, whole.size() - 1));
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{record(u"one"_s), record(u"one"_s)}, {}}));

    // Cut off inside the record: that line is reported, the next record still starts on its own line,
    // and every intact record on either side of it is kept.
    writeRaw(log.url, whole + whole.substr(0, 20));
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{record(u"one"_s)}, {2}}));
    ASSERT_TRUE(log.append(record(u"two"_s)));
    const std::string two = record(u"two"_s).encodedLine().toStdString() + "\n";
    EXPECT_EQ(contents(log.url), whole + whole.substr(0, 20) + "\n" + two);
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{record(u"one"_s), record(u"two"_s)}, {2}}));
    const auto exported = log.exportCSV();
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->text, DeletionLog::makeCSV({record(u"one"_s), record(u"two"_s)}));
    EXPECT_EQ(exported->unreadableLines, 1);
    // Here the torn line is a whole record that lacks only its line feed. Without one being added
    // first, two objects would share a line and both would be lost.
    writeRaw(log.url, whole + whole.substr(0, whole.size() - 1));
    ASSERT_TRUE(log.append(record(u"two"_s)));
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{record(u"one"_s), record(u"one"_s), record(u"two"_s)}, {}}));
}

// The link leads to an empty, writable file, so an append that followed it would succeed. It must
// be refused, and the target must stay empty.
TEST_F(DeletionLogTest, ALinkAtTheLogPathRefusesEveryAppend)
{
    std::filesystem::create_directories(log.url.parent_path());
    const auto target = dir.writeFile("elsewhere.jsonl", "");
    std::filesystem::create_symlink(target, log.url);
    EXPECT_EQ(log.append(record(u"one"_s)), std::unexpected(DeletionLog::AppendError(
                                                DeletionLogError(DeletionLogError::Kind::writeFailed))));
    EXPECT_EQ(contents(target), "");
}

TEST_F(DeletionLogTest, KindsAreCheckedOnAppendAndOnRead)
{
    // The kind is compared with its letter case, and the check comes before the file is created,
    // so a refused record leaves no trace.
    EXPECT_EQ(log.append(record(u"one"_s, u"Direct"_s)),
              std::unexpected(DeletionLog::AppendError(DeletionLogError::invalidKind(u"Direct"_s))));
    EXPECT_FALSE(std::filesystem::exists(log.url));
    ASSERT_TRUE(log.append(record(u"one"_s, u"archive"_s)));
    ASSERT_TRUE(log.append(record(u"two"_s, u"command"_s)));
    std::string text = contents(log.url);
    // Both words have seven letters, so only the case of one letter changes and the line stays
    // valid JSON. The second line must then be reported because of its kind alone.
    text.replace(text.rfind("command"), 7, "Command");
    writeRaw(log.url, text);
    EXPECT_EQ(log.read(), (DeletionLog::Contents{{record(u"one"_s, u"archive"_s)}, {2}}));
}

TEST_F(DeletionLogTest, StrictLinesAreReportedAndTheOthersKept)
{
    ASSERT_TRUE(log.append(record(u"one"_s)));
    const std::string line = contents(log.url);
    // Each case gives the raw text, the number of records that should survive and the line numbers
    // that should be reported. A blank line counts as unreadable, and {} is valid JSON but lacks
    // the fields; an unknown extra key, by contrast, does no harm.
    const struct {
        const char* name;
        std::string text;
        std::size_t records;
        std::vector<qint64> unreadable;
    } cases[] = {
        {"empty file", "", 0, {}},
        {"blank line between", line + "\n" + line, 2, {2}},
        {"fraction in the date", "{\"at\":\"2025-03-07T09:30:05.5Z\",\"bytes\":1,\"irreversible\":false,\"itemID\":\"a\",\"kind\":\"direct\",\"title\":\"t\"}\n", 0, {1}},
        {"missing title", "{\"at\":\"2025-03-07T09:30:05Z\",\"bytes\":1,\"irreversible\":false,\"itemID\":\"a\",\"kind\":\"direct\"}\n", 0, {1}},
        {"bytes as text", "{\"at\":\"2025-03-07T09:30:05Z\",\"bytes\":\"1\",\"irreversible\":false,\"itemID\":\"a\",\"kind\":\"direct\",\"title\":\"t\"}\n", 0, {1}},
        {"negative bytes", line + "{\"at\":\"2025-03-07T09:30:05Z\",\"bytes\":-123,\"irreversible\":false,\"itemID\":\"a\",\"kind\":\"direct\",\"title\":\"t\"}\n" + line, 2, {2}},
        {"extra key ignored", "{\"at\":\"2025-03-07T09:30:05Z\",\"bytes\":1,\"irreversible\":false,\"itemID\":\"a\",\"kind\":\"direct\",\"title\":\"t\",\"x\":1}\n", 1, {}},
        {"not json", line + "garbage\n", 1, {2}},
        {"two spoilt among three", line + "x\n" + line + "{}\n" + line, 3, {2, 4}},
    };
    for (const auto& c : cases) {
        writeRaw(log.url, c.text);
        const auto read = log.read();
        // Bad lines do not make the read itself fail; they are reported beside the records that
        // could be kept.
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->records.size(), c.records) << c.name;
        EXPECT_EQ(read->unreadableLines, c.unreadable) << c.name;
    }
}

// The count is checked before the file is touched. The reader applies the same rule, as the case
// with negative bytes above shows.
TEST_F(DeletionLogTest, ANegativeByteCountIsNeverWritten)
{
    EXPECT_EQ(log.append(record(u"one"_s, u"direct"_s, -123)),
              std::unexpected(DeletionLog::AppendError(DeletionLogError(DeletionLogError::Kind::writeFailed))));
    EXPECT_FALSE(std::filesystem::exists(log.url));
}

TEST_F(DeletionLogTest, AnUnreachableLogIsAnErrorNotAnEmptyLog)
{
    // Creates only the Support folder, so that a plain file can take the name of the folder meant
    // to hold the log.
    std::filesystem::create_directories(log.url.parent_path().parent_path());
    writeRaw(log.url.parent_path(), "a file where the folder should be");
    // ENOTDIR: the log cannot be looked at, which is not the same as no log.
    EXPECT_EQ(log.read().error(), DeletionLogError(DeletionLogError::Kind::unreadable));
}

TEST_F(DeletionLogTest, ReadWaitsForTheLogsLock)
{
    ASSERT_TRUE(log.append(record(u"one"_s)));
    auto held = ExclusiveFileLock::acquire(lockFilePath(log.url));
    ASSERT_TRUE(held);
    auto reading = std::async(std::launch::async, [&] { return log.read(); });
    // The read runs on a thread of its own and must still be waiting after 300 milliseconds, as
    // the lock is held here.
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Assigning an error destroys the held lock. This cannot be left to the end of the test: the
    // future is destroyed before the lock, and its destructor waits for the read, which waits for
    // the lock.
    held = std::unexpected(FileLockError{}); // releases the lock
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reading.get(), (DeletionLog::Contents{{record(u"one"_s)}, {}}));
}

// Four threads append ten records each, so 40 whole lines must result with none unreadable. The
// titles differ, with thread 3 writing 300 to 309.
TEST_F(DeletionLogTest, ConcurrentAppendsKeepWholeLines)
{
    std::vector<std::future<bool>> writers;
    for (int t = 0; t < 4; ++t)
        writers.push_back(std::async(std::launch::async, [&, t] {
            // After a first failure the thread appends nothing more, and its future reports false.
            bool ok = true;
            for (int i = 0; i < 10; ++i)
                ok = ok && log.append(record(QString::number(t * 100 + i))).has_value();
            return ok;
        }));
    // Waits for every writer, so the read below sees the finished log.
    for (auto& writer : writers)
        EXPECT_TRUE(writer.get());
    const auto read = log.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->records.size(), 40u);
    EXPECT_TRUE(read->unreadableLines.empty());
}

TEST(DeletionLogCSV, GuardsFormulasAndQuotes)
{
    // A field that starts with an equals, plus, minus or at sign, a tab or a carriage return gets
    // an apostrophe in front, so a spreadsheet takes it as text. Quoting comes after that: =A1,B1
    // becomes '=A1,B1 and is then quoted for its comma, with the apostrophe inside. The byte count
    // is guarded too, so -5 becomes '-5, while a minus inside a title changes nothing.
    const struct {
        const char* name;
        QString title;
        std::int64_t bytes;
        QString row;
    } cases[] = {
        {"plain", u"Cache"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,Cache,5,direct,false\r\n"_s},
        {"comma", u"a,b"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,\"a,b\",5,direct,false\r\n"_s},
        {"quote", u"say \"hi\""_s, 5, u"2025-03-07T09:30:01Z,logs.folder,\"say \"\"hi\"\"\",5,direct,false\r\n"_s},
        {"equals", u"=SUM(A1)"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,'=SUM(A1),5,direct,false\r\n"_s},
        {"equals and comma", u"=A1,B1"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,\"'=A1,B1\",5,direct,false\r\n"_s},
        {"plus", u"+1"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,'+1,5,direct,false\r\n"_s},
        {"at", u"@x"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,'@x,5,direct,false\r\n"_s},
        {"tab", u"\tx"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,'\tx,5,direct,false\r\n"_s},
        {"carriage return", u"\rx"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,\"'\rx\",5,direct,false\r\n"_s},
        {"line feed", u"a\nb"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,\"a\nb\",5,direct,false\r\n"_s},
        {"negative bytes", u""_s, -5, u"2025-03-07T09:30:01Z,logs.folder,,'-5,direct,false\r\n"_s},
        {"minus inside", u"a-b"_s, 5, u"2025-03-07T09:30:01Z,logs.folder,a-b,5,direct,false\r\n"_s},
    };
    const QString header = u"at,itemID,title,bytes,kind,irreversible\r\n"_s;
    // Formats the records directly, which allows a negative count that an append would refuse.
    for (const auto& c : cases)
        EXPECT_EQ(DeletionLog::makeCSV({record(c.title, u"direct"_s, c.bytes)}), header + c.row) << c.name;
    EXPECT_EQ(DeletionLog::makeCSV({}), header);
}

} // namespace
