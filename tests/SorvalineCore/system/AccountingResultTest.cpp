/*
 * Checks how AccountingResult::derive turns disk space, measured parts and ledger totals into one
 * result. Used space comes first, the measured parts are taken from it to give systemData, and the
 * ledger's figures are then set against that remainder: what they leave goes to notShown, what
 * they exceed goes to overcount. The last test covers the raw and JSON forms of NotShownReason.
 */
#include "system/AccountingResult.h"

#include <QJsonValue>
#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

AccountingInputs workedExampleInputs(std::map<Bucket, std::int64_t> byBucket)
{
    AccountingInputs inputs;
    // The order is total, available, available for important use, so used is 1000 - 400 = 600 and
    // purgeable is 400 - 300 = 100.
    inputs.space = DiskSpace{1000, 300, 400};
    inputs.macOS = 100;
    inputs.apps = 150;
    inputs.yourFiles = 200;
    inputs.totals = LedgerTotals{std::move(byBucket), 10, 5, {"/ignored"}};
    inputs.reasons = {NotShownReason::recoveryNotMeasured, NotShownReason::overheadAndCopies};
    inputs.snapshotCount = 3;
    inputs.partial = true;
    return inputs;
}

} // namespace

TEST(AccountingResult, WorkedExample)
{
    // System data is 600 - 100 - 150 - 200 = 150. The two buckets hold 80, yet notShown is 65 and
    // not 70, because the ledger's quarantine and overcount enter the sum too, which makes 85
    // explained. Buckets missing from the ledger appear with 0.
    const auto result = AccountingResult::derive(workedExampleInputs({{Bucket::needs, 60}, {Bucket::safe, 20}}));
    const AccountingResult expected{1000, 600, 400, 100, 100, 150, 200, 150,
                                    {{Bucket::needs, 60}, {Bucket::safe, 20}, {Bucket::comesBack, 0},
                                     {Bucket::yourCall, 0}, {Bucket::notShown, 65}},
                                    10, 5,
                                    {NotShownReason::recoveryNotMeasured, NotShownReason::overheadAndCopies},
                                    3, true};
    EXPECT_EQ(result, expected);
}

TEST(AccountingResult, WorkedExampleWhereTheRegionsExplainMoreThanTheSystemData)
{
    // By the same sum 205 is now explained against 150 of system data, so notShown stops at 0. The
    // excess of 55 joins the ledger's own overcount of 5 and gives 60.
    const auto result = AccountingResult::derive(workedExampleInputs({{Bucket::needs, 180}, {Bucket::safe, 20}}));
    EXPECT_EQ(result.buckets, (std::map<Bucket, std::int64_t>{{Bucket::needs, 180}, {Bucket::safe, 20},
                                                               {Bucket::comesBack, 0}, {Bucket::yourCall, 0},
                                                               {Bucket::notShown, 0}}));
    EXPECT_EQ(result.overcount, 60);
    EXPECT_EQ(result.systemData, 150);
}

TEST(AccountingResult, FloorsAtZero)
{
    struct Case {
        const char* name;
        DiskSpace space;
        std::int64_t parts; // macOS + apps + yourFiles, all in macOS
        std::int64_t used, free, purgeable, systemData;
    };
    // The differences that would go negative are, row by row, used (100 - 150), purgeable (400 -
    // 500) and systemData (600 - 700). Free is not capped at the total, as the 150 in the first
    // row shows.
    const Case cases[] = {
        {"important-use above total", {100, 50, 150}, 0, 0, 150, 100, 0},
        {"available above important-use", {1000, 500, 400}, 0, 600, 400, 0, 600},
        {"parts above used", {1000, 400, 400}, 700, 600, 400, 0, 0},
    };
    for (const auto& c : cases) {
        AccountingInputs inputs;
        inputs.space = c.space;
        inputs.macOS = c.parts;
        inputs.totals.byBucket = {{Bucket::needs, 30}};
        const auto r = AccountingResult::derive(inputs);
        EXPECT_EQ(r.used, c.used) << c.name;
        EXPECT_EQ(r.free, c.free) << c.name;
        EXPECT_EQ(r.purgeable, c.purgeable) << c.name;
        EXPECT_EQ(r.systemData, c.systemData) << c.name;
        EXPECT_GE(r.buckets.at(Bucket::notShown), 0) << c.name;
        if (c.systemData == 0) {
            // Every byte the ledger explains beyond nothing is overcount, and notShown adds nothing.
            EXPECT_EQ(r.overcount, 30) << c.name;
            EXPECT_EQ(r.buckets.at(Bucket::notShown), 0) << c.name;
        }
    }
}

TEST(AccountingResult, EmptyLedgerLeavesAllSystemDataNotShown)
{
    AccountingInputs inputs;
    inputs.space = DiskSpace{1000, 200, 200};
    inputs.macOS = 300;
    // Used is 1000 - 200 = 800, and taking off 300 leaves 500 that no bucket explains.
    const auto r = AccountingResult::derive(inputs);
    EXPECT_EQ(r.buckets, (std::map<Bucket, std::int64_t>{{Bucket::needs, 0}, {Bucket::safe, 0}, {Bucket::comesBack, 0},
                                                          {Bucket::yourCall, 0}, {Bucket::notShown, 500}}));
    EXPECT_EQ(r.overcount, 0);
}

TEST(AccountingResult, LedgerNotShownBytesStayAndTheRestIsAddedOnTop)
{
    AccountingInputs inputs;
    inputs.space = DiskSpace{1000, 0, 0};
    inputs.totals.byBucket = {{Bucket::notShown, 100}, {Bucket::needs, 400}};
    const auto r = AccountingResult::derive(inputs);
    // System data is 1000 and the ledger accounts for 500 of it, its own notShown included. The
    // other 500 joins the 100 already there, so the buckets add up to 1000 again.
    EXPECT_EQ(r.buckets.at(Bucket::notShown), 600);
    EXPECT_EQ(r.buckets.size(), 5u);
}

TEST(NotShownReason, RawValuesAndCoding)
{
    for (NotShownReason reason : allNotShownReasons) {
        EXPECT_EQ(notShownReasonFromRaw(rawValue(reason)), reason);
        EXPECT_EQ(notShownReasonFromJson(toJson(reason)), reason);
    }
    EXPECT_EQ(rawValue(NotShownReason::fullDiskAccessOff), QStringLiteral("fullDiskAccessOff"));
    // The lookup is case-sensitive, and a null string gives no reason. From JSON a string is
    // required, so the number 4 is not read as an index.
    EXPECT_EQ(notShownReasonFromRaw(QStringLiteral("FullDiskAccessOff")), std::nullopt);
    EXPECT_EQ(notShownReasonFromRaw(QString()), std::nullopt);
    EXPECT_FALSE(notShownReasonFromJson(QJsonValue(QStringLiteral("otherusers"))).has_value());
    EXPECT_FALSE(notShownReasonFromJson(QJsonValue(4)).has_value());
}
