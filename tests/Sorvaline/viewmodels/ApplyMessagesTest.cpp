/*
 * Checks the wording and arithmetic that follow a batch of cleaning actions: byte totals by
 * outcome, sentences for success and failure, the backup reminder, the summary line and the
 * simulator note. Each slot builds its own values and calls the function under test directly, so
 * no slot relies on another having run first. Expected texts are spelled out as literals, so a
 * change of wording has to be made here too. Backup ages are counted from a date derived from
 * epoch(), not from the clock, which keeps the results the same on any day.
 */
#include "viewmodels/ActionSummary.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/ConfirmRequest.h"

#include "TestItems.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/Copy.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Sets the size alone, because the worktree cases look at how large the kept entry is or whether
// there is one.
QuarantineEntry entryOf(std::int64_t bytes)
{
    QuarantineEntry entry;
    entry.bytes = bytes;
    return entry;
}

} // namespace

// Qt Test finds the cases through the private slots. A slot whose name ends in _data runs before
// its namesake and supplies its rows.
class ApplyMessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryAddsBytesByOutcome()
    {
        // The item's 100 bytes differ from the 37 in the Deleted outcome, which shows where each
        // figure comes from: Deleted reports its own count, while the other plain outcomes take
        // the item's size.
        const ScanItem item = makeItem("i", 100);
        // adding returns a new summary and leaves this one alone, so each case below starts from
        // zero.
        const ActionSummary empty = ActionSummary::empty();
        QCOMPARE(empty.adding({ActionOutcome::Deleted{37}}, item, true).deleted, std::int64_t(37));
        QCOMPARE(empty.adding({ActionOutcome::CommandRan{}}, item, true).deleted, std::int64_t(100));
        QCOMPARE(empty.adding({ActionOutcome::Quarantined{}}, item, true).quarantined, std::int64_t(100));
        QCOMPARE(empty.adding({ActionOutcome::Archived{}}, item, true).archived, std::int64_t(100));

        // The kept entry claims 500 bytes for a 100-byte item. The quarantined share stops at 100,
        // and the deleted share is what remains, 0 rather than -400.
        const ActionSummary bigKept = empty.adding({ActionOutcome::WorktreeRemoved{entryOf(500), {}}}, item, true);
        QCOMPARE(bigKept.quarantined, std::int64_t(100));
        QCOMPARE(bigKept.deleted, std::int64_t(0));
        // With nothing kept, the whole 100 bytes count as deleted.
        const ActionSummary noKept = empty.adding({ActionOutcome::WorktreeRemoved{std::nullopt, {}}}, item, true);
        QCOMPARE(noKept.quarantined, std::int64_t(0));
        QCOMPARE(noKept.deleted, std::int64_t(100));

        // Not logged: the title once per call, duplicates kept; failures are not counted here.
        const ActionSummary twice = empty.adding({ActionOutcome::Deleted{1}}, item, false)
                                        .adding({ActionOutcome::Deleted{1}}, item, false);
        QCOMPARE(twice.notLogged, std::vector<QString>({item.title, item.title}));
        QCOMPARE(twice.failed, std::int64_t(0));
    }

    void outcomeSentences()
    {
        QCOMPARE(outcomeMessage({ActionOutcome::Quarantined{}}), QStringLiteral("Moved to quarantine."));
        QCOMPARE(outcomeMessage({ActionOutcome::Archived{}}), QStringLiteral("Archived."));
        QCOMPARE(outcomeMessage({ActionOutcome::CommandRan{}}), QStringLiteral("Deleted."));
        // A kept entry selects the longer sentence. Without one, the text is the same as for a
        // finished command.
        QCOMPARE(outcomeMessage({ActionOutcome::WorktreeRemoved{entryOf(1), {}}}),
                 QStringLiteral("Deleted. Files that are not build output moved to quarantine."));
        QCOMPARE(outcomeMessage({ActionOutcome::WorktreeRemoved{std::nullopt, {}}}), QStringLiteral("Deleted."));
    }

    void errorSentences_data()
    {
        // The number is an index into the failures array in errorSentences, so rows and array must
        // be changed together. Passing an index also spares the failure type a metatype
        // declaration.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("locked with empty reason") << 0 << QString();
        QTest::newRow("partly removed") << 1 << QStringLiteral("Part of this was removed. The rest could not be removed.");
        QTest::newRow("admin failed") << 2 << QStringLiteral("The administrator command did not run. Nothing was changed.");
        QTest::newRow("admin cancelled") << 3 << QStringLiteral("The password prompt was closed. Nothing was changed.");
        QTest::newRow("shell") << 4 << QStringLiteral("The command could not start. Nothing was changed.");
        QTest::newRow("store busy") << 5
                                    << QStringLiteral("Another window or command is working on the quarantine or archive. "
                                                      "Try again in a moment.");
        QTest::newRow("other") << 6 << QStringLiteral("The action could not be completed.");
    }
    void errorSentences()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        // Positions 0 to 6 match the rows above, and a row with a larger number would read past
        // the end of the array.
        const ActionFailure failures[] = {
            ActionError::locked(QString()),      ActionError::partiallyRemoved(5),
            AdminError::failed("tool said no"), AdminError::cancelled(),
            ShellError::timedOut("/usr/bin/x"), StoreOperationError::busy(),
            OtherFailure{"?"},
        };
        QCOMPARE(actionErrorMessage(failures[which]), expected);
    }

    void startFailureNamesOnlyStoreReasons()
    {
        QCOMPARE(startFailureMessage(ShellError::launchFailed("x")),
                 QStringLiteral("The actions could not start. Nothing was changed."));
        const QuarantineError quarantine(QuarantineError::Kind::manifestUnreadable);
        // A store failure gives its own description after the opening sentence, where the shell
        // failure above gets the fixed ending.
        QCOMPARE(startFailureMessage(quarantine),
                 QStringLiteral("The actions could not start. ") + quarantine.description());
        // Without this check an empty description would still satisfy the comparison above, and
        // the message would name no reason.
        QVERIFY(!quarantine.description().isEmpty());
    }

    void backupReminderByAge()
    {
        const QDateTime now = epoch().addDays(100);
        const auto configuredAt = [](QDateTime last) { return BackupStatus{true, last, true}; };
        // 604800 seconds is exactly seven days, which is still quiet. One second more brings the
        // reminder, and the age shown is still 7.
        QCOMPARE(backupReminder(configuredAt(now.addSecs(-604800)), now), std::nullopt);
        QCOMPARE(backupReminder(configuredAt(now.addSecs(-604801)), now),
                 std::optional<QString>("Last Time Machine backup was 7 days ago."));
        // 15 days and 3 hours is reported as 15, in whole days.
        QCOMPARE(backupReminder(configuredAt(now.addSecs(-(15 * 86400 + 3 * 3600))), now),
                 std::optional<QString>("Last Time Machine backup was 15 days ago."));
        // Set up but without a date, there is no age to judge, so nothing is said. A status that
        // was not checked stays quiet as well, and does not claim that Time Machine is missing.
        QCOMPARE(backupReminder(BackupStatus{true, std::nullopt, true}, now), std::nullopt);
        QCOMPARE(backupReminder(BackupStatus{false, std::nullopt, true}, now),
                 std::optional<QString>("Time Machine is not set up."));
        QCOMPARE(backupReminder(BackupStatus::notChecked(), now), std::nullopt);
    }

    void summaryLineShowsAllThreeParts()
    {
        // Zero is formatted by the same function the line is compared through, so this pins the
        // layout and not the spelling of zero bytes. Parts with nothing in them are still shown.
        const QString zero = formatByteCount(0);
        QCOMPARE(summaryLine(0, 0, 0),
                 QStringLiteral("Quarantined: ") + zero + QStringLiteral(" \u00B7 Archived: ") + zero
                     + QStringLiteral(" \u00B7 Deleted: ") + zero);
    }

    void simulatorNote()
    {
        const ScanItem simulator = makeItem("s", 1, ActionKind::quarantine(), std::nullopt, SourceID::simulators);
        // One unlocked simulator item among others is enough for the note. Locking that same item
        // removes it.
        QVERIFY(simulatorRestartNote({makeItem("a", 1), simulator}).has_value());
        QCOMPARE(simulatorRestartNote({lockedItem(simulator)}), std::nullopt);
        QCOMPARE(simulatorRestartNote({}), std::nullopt);
    }

    void confirmRequestsCompareItemsInOrder()
    {
        const ScanItem a = makeItem("a", 1);
        const ScanItem b = makeItem("b", 1);
        // Both requests hold the same items and differ in the order of the first list alone. The
        // extra parentheses stop the macro from splitting its argument at the commas inside the
        // braces.
        QVERIFY((ConfirmRequest{"confirm", {a, b}, {a}, std::nullopt}) != (ConfirmRequest{"confirm", {b, a}, {a}, std::nullopt}));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(ApplyMessagesTest)
#include "ApplyMessagesTest.moc"
