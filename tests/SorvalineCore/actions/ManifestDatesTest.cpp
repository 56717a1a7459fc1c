#include "actions/ManifestJson.h"
#include "model/FileURL.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(ManifestDates, EveryWritableWholeSecondRoundTrips)
{
    for (const QDateTime& date : {utc(1, 1, 1), utc(1, 1, 1, 0, 0, 1), utc(999, 12, 31, 23, 59, 59), utc(1970, 1, 1),
                                  utc(1969, 12, 31, 23, 59, 59), utc(2024, 2, 29, 12), utc(9999, 12, 31, 23, 59, 59)}) {
        const QString text = ManifestJson::dateString(date);
        EXPECT_EQ(ManifestJson::date(text), date) << text.toStdString();
    }
}

TEST(ManifestDates, AnInstantOutsideTheWritableYearsIsNoDate)
{
    // Each has the stored form, but names an instant the writer could not write back.
    for (const char* text : {"9999-12-31T23:00:00-05:00", "0001-01-01T00:30:00+01:00", "0000-12-31T23:59:59Z",
                             "0000-01-01T00:00:00Z"})
        EXPECT_EQ(ManifestJson::date(QString::fromLatin1(text)), std::nullopt) << text;
    // The same instants' neighbours inside the range still read.
    EXPECT_EQ(ManifestJson::date(QStringLiteral("9999-12-31T18:59:59-05:00")), utc(9999, 12, 31, 23, 59, 59));
    EXPECT_EQ(ManifestJson::date(QStringLiteral("0001-01-01T01:00:00+01:00")), utc(1, 1, 1));
}
