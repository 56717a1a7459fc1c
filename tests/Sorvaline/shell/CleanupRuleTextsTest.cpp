// The cleanup rules' texts and stored form, and the deletion-log export.
#include "AppTestMain.h"
#include "TempDir.h"

#include "actions/DeletionLog.h"
#include "vocabulary/CleanupRuleTexts.h"
#include "vocabulary/DeletionLogExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>

using namespace sorvaline;

namespace {

// Tests how cleanup rules are worded, which sources they can be offered for, how they are stored
// as JSON, and how the deletion log is exported as CSV. The text checks build rules through one
// helper and compare exact English strings, so the locale is fixed before the first test runs. The
// export checks work on real files in a temporary folder: a log is written, exported, then spoilt
// or replaced, and the destination is read back after each step.
CleanupRule rule(std::set<SourceID> sources, std::int64_t idleDays, std::int64_t bytes)
{
    // The result of make is dereferenced without a check, so a test may pass only values that make
    // accepts. Each call gets a fresh id, so two rules built from the same arguments are still
    // different rules.
    return *CleanupRule::make(QUuid::createUuid(), std::move(sources), idleDays, bytes);
}

// A file that cannot be opened reads as an empty array, the same as an empty file, so callers
// compare with content they expect to be there.
QByteArray readAll(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CleanupRuleTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The expected strings contain English number and unit
    // forms, which would differ under the machine's own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sourceNamesAreSortedTitles()
    {
        QCOMPARE(CleanupRuleTexts::sourceNames(rule({SourceID::codex, SourceID::claudeCode}, 30, 0)),
                 QStringLiteral("Claude Code, Codex"));
        QCOMPARE(CleanupRuleTexts::sourceNames(rule({SourceID::xcode}, 30, 0)), QStringLiteral("Xcode"));
    }

    // The limit of 0 bytes turns into "any size", while 1 byte is already a real limit and is
    // spelled out in the singular.
    void summaryNamesTheSizeOnlyFromOneByte()
    {
        QCOMPARE(CleanupRuleTexts::summary(rule({SourceID::xcode}, 30, 0)),
                 QStringLiteral("Unused for 30 days or more, any size"));
        QCOMPARE(CleanupRuleTexts::summary(rule({SourceID::xcode}, 14, 1)),
                 QStringLiteral("Unused for 14 days or more, at least 1 byte"));
    }

    // With the flag off, three sources remain on both platforms. Turning it on adds nine on the
    // Mac and seven on Linux. The vectors are compared element by element, so the order counts as
    // well.
    void offerableSourcesFollowTheSectionsAndLeaveOutUnattendedRisks()
    {
        using enum SourceID;
        const PlatformLayout mac = PlatformLayout::forMacOS("/Users/u");
        const PlatformLayout linuxDesktop = PlatformLayout::forLinux("/home/u");
        QCOMPARE(CleanupRuleTexts::offerableSources(true, mac),
                 (std::vector{claudeDesktop, cursor, localModels, claudeCode, codex, xcode, simulators, packageCaches,
                              buildArtifacts, editors, android, worktrees}));
        QCOMPARE(CleanupRuleTexts::offerableSources(false, mac), (std::vector{claudeDesktop, cursor, localModels}));
        // Xcode and its simulators have nothing to find on Linux, so no rule names them.
        QCOMPARE(CleanupRuleTexts::offerableSources(true, linuxDesktop),
                 (std::vector{claudeDesktop, cursor, localModels, claudeCode, codex, packageCaches, buildArtifacts,
                              editors, android, worktrees}));
        QCOMPARE(CleanupRuleTexts::offerableSources(false, linuxDesktop),
                 (std::vector{claudeDesktop, cursor, localModels}));
#if !defined(__APPLE__)
        // Leaving the layout out must give the same list as the Linux layout on a build for
        // another system than Apple's.
        QCOMPARE(CleanupRuleTexts::offerableSources(true), CleanupRuleTexts::offerableSources(true, linuxDesktop));
#endif
    }

    void storedTextRoundTripsWithSortedKeys()
    {
        QCOMPARE(CleanupRuleTexts::jsonString({}), QStringLiteral("[]"));
        // The sources are passed as cursor, codex, but they go into a std::set, so the order in
        // which they are written here does not affect the comparison after decoding.
        const CleanupRule r = rule({SourceID::cursor, SourceID::codex}, 45, 1'000'000);
        const QString text = CleanupRuleTexts::jsonString({r});
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(text.indexOf(QStringLiteral("\"id\"")) < text.indexOf(QStringLiteral("\"minimumBytes\"")));
        QVERIFY(text.indexOf(QStringLiteral("\"minimumIdleDays\"")) < text.indexOf(QStringLiteral("\"sources\"")));
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        QCOMPARE(array.size(), 1);
        const auto decoded = CleanupRule::fromJson(array.at(0));
        QVERIFY(decoded);
        QCOMPARE(*decoded, r);
    }

    // Goes through a missing log, an empty one and one of a single byte. The "x" is not a valid
    // record, so it is the presence of bytes that counts here, not whether they can be parsed.
    void exportHasContentOnlyWithBytesInTheLog()
    {
        test::TempDir dir;
        DeletionLogExport exporter{DeletionLog{dir / "deletions.jsonl"}};
        QVERIFY(!exporter.hasContent());
        dir.writeFile("deletions.jsonl", "");
        QVERIFY(!exporter.hasContent());
        dir.writeFile("deletions.jsonl", "x");
        QVERIFY(exporter.hasContent());
    }

    void exportWritesTheCSVAndLeavesTheDestinationAloneOnAReadError()
    {
        test::TempDir dir;
        const DeletionLog log{dir / "deletions.jsonl"};
        DeletionRecord record;
        record.at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        record.itemID = QStringLiteral("xcode.derivedData");
        record.title = QStringLiteral("Derived data");
        record.bytes = 1234;
        record.kind = QStringLiteral("quarantine");
        QVERIFY(log.append(record));
        const DeletionLogExport exporter{log};
        const auto destination = dir / "export.csv";
        // A successful write returns the number of log lines left out. An error becomes -1 here,
        // which cannot be mistaken for a count.
        QCOMPARE(exporter.write(destination).value_or(-1), qint64(0));
        const QByteArray whole = readAll(destination);
        QCOMPARE(QString::fromUtf8(whole), log.exportCSV()->text);

        // A spoilt line is counted and left out; the record before it is still exported.
        QFile logFile(QString::fromStdString(log.url.string()));
        QVERIFY(logFile.open(QIODevice::Append));
        logFile.write("not json\n");
        logFile.close();
        QCOMPARE(exporter.write(destination).value_or(-1), qint64(1));
        QCOMPARE(readAll(destination), whole);

        // A log that cannot be read leaves an earlier export as it was.
        dir.writeFile("export.csv", "earlier export");
        // A folder at the log's path makes reading fail without relying on file permissions. The
        // file has to go first, because the folder takes over its name.
        std::filesystem::remove(log.url);
        std::filesystem::create_directory(log.url);
        const auto failed = exporter.write(destination);
        QVERIFY(!failed);
        QVERIFY(std::holds_alternative<DeletionLogError>(failed.error()));
        QCOMPARE(readAll(destination), QByteArray("earlier export"));
    }

    // The log exists and is empty, so reading it succeeds and the failure comes from the missing
    // parent folder. The error is then a text, where a log that cannot be read gives a
    // DeletionLogError.
    void exportToAFolderThatCannotHoldItFails()
    {
        test::TempDir dir;
        const DeletionLog log{dir / "deletions.jsonl"};
        dir.writeFile("deletions.jsonl", "");
        const auto failed = DeletionLogExport{log}.write(dir / "missing-folder" / "export.csv");
        QVERIFY(!failed);
        QVERIFY(std::holds_alternative<QString>(failed.error()));
    }
};

SORVALINE_APP_TEST_MAIN(CleanupRuleTextsTest)
#include "CleanupRuleTextsTest.moc"
