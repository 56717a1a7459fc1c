/*
 * Checks that scan items, their actions and their source ids survive the trip to JSON and back,
 * and that damaged input is refused. Most tests encode a sample item, change one key and decode it
 * again, so a failure points to that key. Required fields are strict, while an optional one may be
 * absent or null. Decoding returns either the value or an error text.
 */
#include "model/FileURL.h"
#include "model/ScanItem.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

using namespace sorvaline;

namespace {

// Builds an item with none of its optional fields set, so a test adds just those it needs.
ScanItem sampleItem(ActionKind action)
{
    ScanItem item;
    item.id = "browserCaches.safari";
    item.source = SourceID::browserCaches;
    item.title = "Safari cache";
    // The second path ends in bytes that aren't valid UTF-8, so it survives only if paths are
    // written in an escaped form.
    item.urls = {"/Users/a/Library/Caches/com.apple.Safari", "/tmp/odd name/\xff\xfe"};
    // This size is larger than 32 bits can hold, which would expose a narrowing conversion.
    item.size = 1234567890123;
    item.safety = SafetyLevel::green;
    item.action = std::move(action);
    item.irreversible = false;
    item.explanation = {"What", "If removed", std::nullopt};
    return item;
}

} // namespace

TEST(ScanItemCoding, ItemWithoutOptionalsHasNineKeysAndRoundTrips)
{
    const ScanItem item = sampleItem(ActionKind::quarantine());
    const QJsonObject json = item.toJson();
    // Nine are the fields set in sampleItem. An unset optional is left out of the object, not
    // written as null.
    EXPECT_EQ(json.size(), 9);
    EXPECT_FALSE(json.contains("lockReason"));
    const auto decoded = ScanItem::fromJson(json);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, item);
}

TEST(ScanItemCoding, EveryActionRoundTripsIncludingEmptyCommand)
{
    // The command without arguments has to come back as an empty command, not as a missing
    // payload, which ActionKindCoding shows to be an error.
    const std::vector<ActionKind> actions = {
        ActionKind::quarantine(), ActionKind::archive(), ActionKind::directDelete(),
        ActionKind::command({}), ActionKind::command({"/usr/bin/tmutil", "deletelocalsnapshots", "x"}),
        ActionKind::showOnly(), ActionKind::removeRegenerable("appCaches")};
    for (const auto& action : actions) {
        ScanItem item = sampleItem(action);
        item.lastTouched = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        item.lockReason = "Busy";
        item.alternativeGroup = "group";
        item.origin = WorktreeOrigin::codex;
        // Through text, as a file would hold it.
        const auto text = QJsonDocument(item.toJson()).toJson();
        const auto decoded = ScanItem::fromJson(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(decoded) << action.caseName().toStdString() << ": " << decoded.error().toStdString();
        EXPECT_EQ(*decoded, item) << action.caseName().toStdString();
    }
}

TEST(ScanItemCoding, DecodingFailuresAndLenientOptionals)
{
    QJsonObject json = sampleItem(ActionKind::archive()).toJson();

    QJsonObject noIrreversible = json;
    noIrreversible.remove("irreversible");
    EXPECT_FALSE(ScanItem::fromJson(noIrreversible));

    QJsonObject nullLock = json;
    // Null reads like an absent key, and an unknown key is skipped.
    nullLock.insert("lockReason", QJsonValue::Null);
    nullLock.insert("unknownKey", 5);
    const auto lenient = ScanItem::fromJson(nullLock);
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->lockReason.has_value());

    QJsonObject badSource = json;
    // Raw values are case-sensitive; the valid spelling is "claudeCode".
    badSource.insert("source", "claudecode");
    EXPECT_FALSE(ScanItem::fromJson(badSource));

    QJsonObject badSize = json;
    // The string "12" is not converted to a number, so the whole item fails.
    badSize.insert("size", "12");
    EXPECT_FALSE(ScanItem::fromJson(badSize));
}

TEST(ActionKindCoding, OneCaseKeyRequired)
{
    // An action is an object whose single known key names the case. Two known keys are ambiguous,
    // and none leaves nothing to decode.
    const QJsonObject both{{"quarantine", QJsonObject{}}, {"archive", QJsonObject{}}};
    const auto twoKeys = ActionKind::fromJson(both);
    ASSERT_FALSE(twoKeys);
    EXPECT_EQ(twoKeys.error(), "Invalid number of keys found, expected one.");
    EXPECT_FALSE(ActionKind::fromJson(QJsonObject{}));

    // Unknown keys are left out of the count, so quarantine is still the only case here.
    const QJsonObject withUnknown{{"quarantine", QJsonObject{}}, {"explode", 1}};
    const auto decoded = ActionKind::fromJson(withUnknown);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, ActionKind::quarantine());

    // The payload must be an object even for a case without values, and where a value is needed it
    // sits under "_0" with the right type.
    EXPECT_FALSE(ActionKind::fromJson(QJsonObject{{"quarantine", true}}));
    EXPECT_FALSE(ActionKind::fromJson(QJsonObject{{"command", QJsonObject{}}}));
    EXPECT_FALSE(ActionKind::fromJson(QJsonObject{{"removeRegenerable", QJsonObject{{"_0", 3}}}}));

    const QJsonObject coded = ActionKind::command({"a", "b"}).toJson();
    EXPECT_EQ(QJsonDocument(coded).toJson(QJsonDocument::Compact), R"({"command":{"_0":["a","b"]}})");
    // Argument order is part of a command's identity.
    EXPECT_NE(ActionKind::command({"a", "b"}), ActionKind::command({"b", "a"}));
}

TEST(SourceIDs, AllCasesInDeclarationOrderAndRawValues)
{
    // A source added or removed changes this count, and the loop below then checks that its raw
    // value maps back to the same id.
    ASSERT_EQ(allSourceIDs.size(), 18u);
    EXPECT_EQ(rawValue(allSourceIDs.front()), "claudeCode");
    EXPECT_EQ(rawValue(allSourceIDs.back()), "tempFiles");
    for (SourceID id : allSourceIDs)
        EXPECT_EQ(sourceIDFromRaw(rawValue(id)), id);
    EXPECT_FALSE(sourceIDFromRaw("ClaudeCode"));
}

TEST(ScanItemCoding, ANegativeSizeMakesTheItemInvalid)
{
    const QJsonObject json = sampleItem(ActionKind::quarantine()).toJson();
    // The lowest value is halved to -2^62, far out of range yet still exact if JSON numbers are
    // held as doubles.
    for (const qint64 size : {qint64(-1), qint64(-4096), std::numeric_limits<qint64>::min() / 2}) {
        QJsonObject negative = json;
        negative.insert("size", size);
        EXPECT_FALSE(ScanItem::fromJson(negative)) << size;
    }
    // Zero is the smallest size accepted, so the check must refuse only values below it.
    QJsonObject zero = json;
    zero.insert("size", 0);
    const auto decoded = ScanItem::fromJson(zero);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, 0);
}

TEST(ScanItemCoding, ALastTouchedDateOutsideTheWritableYearsMakesTheItemInvalid)
{
    const QJsonObject json = sampleItem(ActionKind::quarantine()).toJson();
    // The first two dates carry a permitted year but leave the range once converted to UTC: 00:30
    // at +01:00 on the first day of year 1 is 23:30 the day before.
    for (const char* date : {"9999-12-31T23:00:00-05:00", "0001-01-01T00:30:00+01:00", "+10000-01-01T00:00:00Z",
                             "0000-06-01T00:00:00Z"}) {
        QJsonObject item = json;
        item.insert("lastTouched", date);
        EXPECT_FALSE(ScanItem::fromJson(item)) << date;
    }
    QJsonObject edge = json;
    // Adding the five hours gives 23:59:59.999 UTC, the very last millisecond that is accepted.
    edge.insert("lastTouched", "9999-12-31T18:59:59.999-05:00");
    const auto decoded = ScanItem::fromJson(edge);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->lastTouched, QDateTime::fromMSecsSinceEpoch(latestWritableMSecs, Qt::UTC));
}
