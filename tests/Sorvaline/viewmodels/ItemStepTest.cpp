// One item's action as both runs read it: the row it shows and what it hands the accounting, and
// the one case where the list and the card word the executor's answer differently.
#include "viewmodels/ItemStep.h"

#include "TestItems.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"

#include <QTest>

#include <memory>

using namespace sorvaline;
using namespace sorvaline::test;

// addColumn and QFETCH carry values through Qt's meta-type system, so the column types are
// declared to it here. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(sorvaline::ItemStep::Kind)
Q_DECLARE_METATYPE(sorvaline::ItemStep::ChangedRefusal)
Q_DECLARE_METATYPE(sorvaline::RowStatus)
Q_DECLARE_METATYPE(std::vector<sorvaline::FreedPart>)

namespace {

using Result = std::expected<ActionOutcome, ActionFailure>;

// Wraps an error the way the executor's result carries it, so the answers table can mix failures
// with a plain outcome.
Result failing(ActionError error)
{
    return std::unexpected(ActionFailure(std::move(error)));
}

// Spelled out here instead of read from the Copy functions, so a change of wording makes the test
// fail.
const QString changedSentence = QStringLiteral("Changed since the scan. Nothing was removed.");
const QString partlySentence = QStringLiteral("Part of this was removed. The rest could not be removed.");

} // namespace

class ItemStepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachAnswerGivesItsRowAndFreedParts_data()
    {
        using Kind = ItemStep::Kind;
        using Refusal = ItemStep::ChangedRefusal;
        // An index into the answers array built in the test below. Both must stay in the same
        // order.
        QTest::addColumn<int>("answer");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<RowStatus>("row");
        QTest::addColumn<std::vector<FreedPart>>("freed");
        const std::vector<FreedPart> deleted7{{7, FreedDestination::disk, false}};
        const RowStatus deletedRow = RowStatus::done(QStringLiteral("Deleted."));
        QTest::newRow("done") << 0 << Refusal::asAnyFailure << Kind::tookEffect << deletedRow << deleted7;
        // A log failure that carries an outcome still counts as done: the 7 bytes were freed, and
        // the row merely gains a second sentence.
        QTest::newRow("done, not logged")
            << 1 << Refusal::asAnyFailure << Kind::tookEffect
            << RowStatus::done(QStringLiteral("Deleted."), QStringLiteral("Not recorded in the deletion log.")) << deleted7;
        QTest::newRow("partly removed") << 2 << Refusal::asChanged << Kind::partiallyRemoved
                                        << RowStatus::failed(partlySentence)
                                        << std::vector<FreedPart>{{5, FreedDestination::disk, false}};
        // With 0 bytes removed the freed list is empty; it does not hold a part of size 0.
        QTest::newRow("partly removed, nothing") << 3 << Refusal::asChanged << Kind::partiallyRemoved
                                                 << RowStatus::failed(partlySentence) << std::vector<FreedPart>{};
        // This row and the next feed in the same answer, number 4. The refusal argument alone
        // decides whether it becomes changedSinceScan with its own sentence or a plain failure
        // that shows the executor's text.
        QTest::newRow("changed, card") << 4 << Refusal::asChanged << Kind::changedSinceScan
                                       << RowStatus::failed(changedSentence) << std::vector<FreedPart>{};
        QTest::newRow("changed, list") << 4 << Refusal::asAnyFailure << Kind::failed
                                       << RowStatus::failed(Copy::itemChangedSinceScan()) << std::vector<FreedPart>{};
        // The row value is a placeholder: the test does not compare it for answer 5.
        QTest::newRow("log failed without outcome")
            << 5 << Refusal::asChanged << Kind::failed << RowStatus::failed(QString()) << std::vector<FreedPart>{};
    }
    void eachAnswerGivesItsRowAndFreedParts()
    {
        QFETCH(int, answer);
        QFETCH(ItemStep::ChangedRefusal, refusal);
        QFETCH(ItemStep::Kind, kind);
        QFETCH(RowStatus, row);
        QFETCH(std::vector<FreedPart>, freed);
        const ActionOutcome deleted{ActionOutcome::Deleted{7}};
        // Entries 1 and 5 are both log failures. The first holds the outcome of a finished
        // deletion, the last a null pointer, meaning nothing was done.
        const std::vector<Result> answers{
            deleted,
            failing(ActionError::logFailed(std::make_shared<const ActionOutcome>(deleted))),
            failing(ActionError::partiallyRemoved(5)),
            failing(ActionError::partiallyRemoved(0)),
            failing(ActionError::locked(Copy::itemChangedSinceScan())),
            failing(ActionError::logFailed(nullptr)),
        };
        const ItemStep step = ItemStep::from(answers[std::size_t(answer)], refusal);
        QCOMPARE(step.kind, kind);
        if (answer == 5) {
            // Whatever the sentence, a log failure that did nothing is a plain failure with one.
            QVERIFY(step.rowStatus().is<RowStatus::Failed>());
            // The exact wording is left open, but the user must be told something.
            QVERIFY(!step.sentence.isEmpty());
        } else {
            QCOMPARE(step.rowStatus(), row);
        }
        // The item's size is 10, while the expected parts hold 7 or 5, so the freed amount has to
        // come from the answer and not from the item.
        QCOMPARE(step.freedParts(makeItem("a", 10)), freed);
    }
};

QTEST_GUILESS_MAIN(ItemStepTest)
#include "ItemStepTest.moc"
