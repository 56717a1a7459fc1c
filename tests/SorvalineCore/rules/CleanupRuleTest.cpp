/*
 * Tests cleanup rules from their creation to their effect. The first half checks the limits that
 * make() enforces and that JSON decoding holds to the same limits, with an exact error text for
 * each kind of broken input. The second half builds scan reports from small made-up items and
 * checks which of them CleanupSelection picks for given rules at a fixed point in time, so no
 * result depends on the clock.
 */
#include "rules/CleanupRule.h"
#include "rules/CleanupSelection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

const QUuid ruleID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

// Idle days run from 7 to 365 with both ends allowed, the byte minimum may be zero but not
// negative, and at least one source is required. Each refused case breaks just one of these.
TEST(CleanupRule, MakeKeepsTheLimits)
{
    const struct {
        std::set<SourceID> sources;
        std::int64_t days;
        std::int64_t bytes;
        bool valid;
    } cases[] = {
        {{SourceID::logs}, 7, 0, true},
        {{SourceID::logs}, 365, 1, true},
        {{SourceID::logs}, 6, 0, false},
        {{SourceID::logs}, 366, 0, false},
        {{}, 30, 0, false},
        {{SourceID::logs}, 30, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupRule::make(ruleID, c.sources, c.days, c.bytes).has_value(), c.valid)
            << c.days << " days, " << c.bytes << " bytes, " << c.sources.size() << " sources";
}

TEST(CleanupRule, CodingRoundTripsAndUsesTheFourKeys)
{
    // The byte minimum is far above what 32 bits hold, so the round trip also shows that large
    // sizes survive JSON numbers.
    const auto rule = CleanupRule::make(ruleID, {SourceID::tempFiles, SourceID::codex}, 30, 1'000'000'000'000);
    ASSERT_TRUE(rule);
    const QJsonObject json = rule->toJson();
    EXPECT_EQ(json.keys(), (QStringList{"id", "minimumBytes", "minimumIdleDays", "sources"}));
    // The ID is written in capitals without braces, unlike QUuid::toString(), which by default
    // gives small letters in braces.
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(json.value("sources").toArray().size(), 2);
    const QByteArray text = QJsonDocument(json).toJson();
    EXPECT_EQ(CleanupRule::fromJson(QJsonDocument::fromJson(text).object()), *rule);
}

TEST(CleanupRule, DecodingRefusesBrokenRules)
{
    const auto decode = [](const char* text) {
        return CleanupRule::fromJson(QJsonDocument::fromJson(QByteArray(text)).object());
    };
    // Small letters here, capitals in what toJson() writes: decoding takes either case.
    const char* const id = R"("id":"6f9619ff-8b86-d011-b42d-00c04fc964ff")";
    const auto object = [&](const char* rest) { return QByteArray("{") + id + "," + rest + "}"; };

    // A source named twice is accepted, as the sources form a set.
    EXPECT_TRUE(decode(object(R"("sources":["logs","logs"],"minimumIdleDays":7,"minimumBytes":0)")));
    // Well-formed values outside the limits share one general message, while a missing key, a
    // wrong type, an unknown source and a malformed ID each have their own. Numbers aren't
    // converted: the string "30" and the fraction 7.5 are both refused. An ID in braces is refused
    // too, although QUuid itself could parse it.
    const struct {
        QByteArray text;
        QString error;
    } cases[] = {
        {object(R"("sources":[],"minimumIdleDays":30,"minimumBytes":0)"), "Invalid cleanup rule"},
        {object(R"("sources":["logs"],"minimumIdleDays":400,"minimumBytes":0)"), "Invalid cleanup rule"},
        {object(R"("sources":["logs"],"minimumIdleDays":30,"minimumBytes":-5)"), "Invalid cleanup rule"},
        {object(R"("sources":["logs"],"minimumIdleDays":30)"), R"(No value associated with key "minimumBytes".)"},
        {object(R"("sources":["logs"],"minimumIdleDays":"30","minimumBytes":0)"),
         R"(Expected to decode an integer for key "minimumIdleDays" but found another value.)"},
        {object(R"("sources":["logs"],"minimumIdleDays":7.5,"minimumBytes":0)"),
         R"(Expected to decode an integer for key "minimumIdleDays" but found another value.)"},
        {object(R"("sources":["nope"],"minimumIdleDays":30,"minimumBytes":0)"),
         "Cannot initialize SourceID from invalid String value nope"},
        {R"({"id":"{6f9619ff-8b86-d011-b42d-00c04fc964ff}","sources":["logs"],"minimumIdleDays":30,"minimumBytes":0})",
         "Attempted to decode UUID from invalid UUID string."},
    };
    // The assertion has to come first, because error() may only be read once decoding has failed.
    for (const auto& c : cases) {
        const auto decoded = decode(c.text.constData());
        ASSERT_FALSE(decoded) << c.text.toStdString();
        EXPECT_EQ(decoded.error(), c.error) << c.text.toStdString();
    }
}

// ---- Selection ----------------------------------------------------------------------------------

const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
constexpr qint64 day = 86400;

// Builds an item that passes every check except those on source, age and size, so a test changes
// only what it is about. No idle time leaves lastTouched unset, and a negative one puts it after
// `now`.
ScanItem item(const char* id, SourceID source, std::int64_t size, std::optional<qint64> idleSeconds)
{
    ScanItem i;
    i.id = id;
    i.source = source;
    i.size = size;
    if (idleSeconds)
        i.lastTouched = now.addSecs(-*idleSeconds);
    i.action = ActionKind::quarantine();
    return i;
}

// Groups the items by source. Order within a source is kept, but order between sources is the
// report's own, not that of the input.
ScanReport reportOf(const std::vector<ScanItem>& items)
{
    ScanReport report;
    for (const ScanItem& i : items)
        report.results[i.source].items.push_back(i);
    return report;
}

std::vector<QString> idsOf(const std::vector<ScanItem>& items)
{
    std::vector<QString> out;
    for (const ScanItem& i : items)
        out.push_back(i.id);
    return out;
}

// Dereferences the result of make() unchecked, so callers must pass values within its limits.
CleanupRule rule(std::set<SourceID> sources, std::int64_t days, std::int64_t bytes)
{
    return *CleanupRule::make(QUuid::createUuid(), std::move(sources), days, bytes);
}

TEST(CleanupSelection, MatchesAgeAndSizeAtTheirLimits)
{
    // With a minimum of 7 days, 604800 idle seconds match and 604799 don't, so days aren't
    // rounded. A size of 0 meets a minimum of 0 bytes. An item without a date never matches, and
    // one dated a day ahead has a negative idle time and falls short.
    const std::vector<ScanItem> items{
        item("logs.exactly7", SourceID::logs, 100, 7 * day),
        item("logs.secondShort", SourceID::logs, 100, 7 * day - 1),
        item("logs.empty", SourceID::logs, 0, 30 * day),
        item("logs.noDate", SourceID::logs, 100, std::nullopt),
        item("logs.future", SourceID::logs, 100, -day),
        item("codex.otherSource", SourceID::codex, 100, 30 * day),
    };
    EXPECT_EQ(idsOf(CleanupSelection::eligibleItems(reportOf(items), {rule({SourceID::logs}, 7, 0)}, now)),
              (std::vector<QString>{"logs.exactly7", "logs.empty"}));

    // Both items are old enough at 8 days, so size alone decides: 500 bytes meet the limit of 500
    // and 499 don't.
    const std::vector<ScanItem> sized{item("logs.atLimit", SourceID::logs, 500, 8 * day),
                                      item("logs.byteShort", SourceID::logs, 499, 8 * day)};
    EXPECT_EQ(idsOf(CleanupSelection::eligibleItems(reportOf(sized), {rule({SourceID::logs}, 7, 500)}, now)),
              (std::vector<QString>{"logs.atLimit"}));
}

TEST(CleanupSelection, OnlyUnlockedReversibleQuarantineOrArchiveItems)
{
    std::vector<ScanItem> items;
    // Each item starts out eligible at 40 idle days and gets one change, so a missing ID in the
    // result points to that change alone.
    const auto add = [&](const char* id, auto change) {
        ScanItem i = item(id, SourceID::tempFiles, 100, 40 * day);
        change(i);
        items.push_back(i);
    };
    add("tempFiles.yellow", [](ScanItem& i) { i.safety = SafetyLevel::yellow; });
    add("tempFiles.archive", [](ScanItem& i) { i.action = ActionKind::archive(); });
    add("tempFiles.locked", [](ScanItem& i) { i.safety = SafetyLevel::locked; });
    // A lock reason that is set locks the item even when its text is null; the safety level stays
    // untouched here.
    add("tempFiles.reason", [](ScanItem& i) { i.lockReason = QString(); });
    add("tempFiles.irreversible", [](ScanItem& i) { i.irreversible = true; });
    add("tempFiles.command", [](ScanItem& i) { i.action = ActionKind::command({"/usr/bin/true"}); });
    add("tempFiles.regenerable", [](ScanItem& i) { i.action = ActionKind::removeRegenerable("node_modules"); });
    add("tempFiles.direct", [](ScanItem& i) { i.action = ActionKind::directDelete(); });
    add("tempFiles.showOnly", [](ScanItem& i) { i.action = ActionKind::showOnly(); });
    EXPECT_EQ(idsOf(CleanupSelection::eligibleItems(reportOf(items), {rule({SourceID::tempFiles}, 7, 0)}, now)),
              (std::vector<QString>{"tempFiles.yellow", "tempFiles.archive"}));
}

TEST(CleanupSelection, EachItemOnceInReportOrderWhateverTheRuleOrder)
{
    const std::vector<ScanItem> items{item("tempFiles.a", SourceID::tempFiles, 100, 40 * day),
                                      item("claudeCode.b", SourceID::claudeCode, 100, 40 * day)};
    // The temp item, idle for 40 days, meets both rules (7 and 30 days) yet may appear only once.
    // The Claude Code item comes first in the result though it was added second, since the
    // report's source order decides, not the order of rules or input.
    const CleanupRule both = rule({SourceID::tempFiles, SourceID::claudeCode}, 7, 0);
    const CleanupRule temp = rule({SourceID::tempFiles}, 30, 0);
    const std::vector<QString> expected{"claudeCode.b", "tempFiles.a"};
    EXPECT_EQ(idsOf(CleanupSelection::eligibleItems(reportOf(items), {both, temp}, now)), expected);
    EXPECT_EQ(idsOf(CleanupSelection::eligibleItems(reportOf(items), {temp, both}, now)), expected);
    // Without rules nothing is eligible; an empty list doesn't mean "no restriction".
    EXPECT_TRUE(CleanupSelection::eligibleItems(reportOf(items), {}, now).empty());
}

} // namespace
} // namespace sorvaline
