// Relative dates: the locale's own wording and plural forms, also under the C locale.
#include "AppTestMain.h"

#include "vocabulary/RelativeDateText.h"

#include <QLocale>
#include <QTimeZone>

using namespace sorvaline;

// Runs relativeDateText over a table of locales and ages and compares the exact wording. The
// function takes no locale argument, so each row sets the process-wide default before the call,
// and cleanup() puts the C locale back after each row.
class RelativeDateTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void countsTakeTheLocalesPluralForms_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        const QLocale c = QLocale::c();
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("C, one minute") << c << qint64(60) << QStringLiteral("1 minute ago");
        QTest::newRow("C, two minutes") << c << qint64(120) << QStringLiteral("2 minutes ago");
        QTest::newRow("C, one hour") << c << qint64(3600) << QStringLiteral("1 hour ago");
        // Exactly 7 days, 604800 seconds, gets a phrase of its own, while 21 days is counted as 3
        // weeks.
        QTest::newRow("C, one week") << c << qint64(7 * 86400) << QStringLiteral("last week");
        QTest::newRow("C, three weeks") << c << qint64(21 * 86400) << QStringLiteral("3 weeks ago");
        // 90 seconds is a minute and a half and still reads as 1 minute: the part left over is
        // dropped.
        QTest::newRow("US, one minute") << us << qint64(90) << QStringLiteral("1 minute ago");
        QTest::newRow("US, one day") << us << qint64(86400) << QStringLiteral("yesterday");
        QTest::newRow("German, one minute") << german << qint64(60) << QStringLiteral("vor 1 Minute");
        QTest::newRow("German, five minutes") << german << qint64(300) << QStringLiteral("vor 5 Minuten");
    }

    void countsTakeTheLocalesPluralForms()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        // A fixed UTC instant keeps the result independent of the clock and the time zone; 90
        // seconds ago is 11:58:30.
        const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
        QCOMPARE(relativeDateText(now.addSecs(-secondsAgo), now), expected);
    }
};

SORVALINE_APP_TEST_MAIN(RelativeDateTextTest)
#include "RelativeDateTextTest.moc"
