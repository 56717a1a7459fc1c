// What an item row says of an item: its last use is never in the future.
#include "viewmodels/ItemTexts.h"

#include "AppTestMain.h"
#include "TestItems.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

class ItemTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Offsets are relative to the present: positive ones lie in the future and must all read as
    // now, however far away they are.
    void theLastUseReadsAsNowWhenItsDateIsAfterTheClock_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next week") << qint64(7 * 86400) << QStringLiteral("Last used now");
        QTest::newRow("next year") << qint64(400 * 86400) << QStringLiteral("Last used now");
        QTest::newRow("in two hours") << qint64(2 * 3600) << QStringLiteral("Last used now");
        QTest::newRow("three days ago") << qint64(-3 * 86400) << QStringLiteral("Last used 3 days ago");
    }
    void theLastUseReadsAsNowWhenItsDateIsAfterTheClock()
    {
        QFETCH(qint64, secondsFromNow);
        QFETCH(QString, expected);
        ScanItem item = makeItem(QStringLiteral("cache"), 1000);
        // Uses the real clock, as describe is given no reference time. The moment that passes
        // before the call makes a past date slightly older, so three days still reads as 3.
        item.lastTouched = QDateTime::currentDateTimeUtc().addSecs(secondsFromNow);
        const ItemTexts texts;
        QCOMPARE(texts.describe(QVariant::fromValue(item)).value(QStringLiteral("lastUsedText")).toString(), expected);
    }

    // A missing key and an empty text both satisfy this check, since an invalid QVariant converts
    // to an empty string.
    void anItemWithoutADateHasNoLastUse()
    {
        const ItemTexts texts;
        QCOMPARE(texts.describe(QVariant::fromValue(makeItem(QStringLiteral("cache"), 1000)))
                     .value(QStringLiteral("lastUsedText"))
                     .toString(),
                 QString());
    }
};

SORVALINE_APP_TEST_MAIN(ItemTextsTest)
#include "ItemTextsTest.moc"
