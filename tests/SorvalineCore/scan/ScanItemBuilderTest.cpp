/*
 * Checks that ScanItemBuilder's chained setters end up in the finished ScanItem, and that a lock
 * reason overrides the safety level.
 */
#include "scan/ScanItemBuilder.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sorvaline;

TEST(ScanItemBuilder, FillsEveryFieldTheSourcesSet)
{
    const QDateTime touched = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const ScanItem built = ScanItemBuilder(SourceID::logs, QStringLiteral("logs.app"), QStringLiteral("App"))
                               .urls({"/a", "/b"})
                               .measured(DirectoryStats{4096, touched, true, false})
                               .safety(SafetyLevel::yellow)
                               .action(ActionKind::command({QStringLiteral("tmutil")}), true)
                               .explanation(QStringLiteral("what"), QStringLiteral("if removed"))
                               .build();

    // Starts from a default item, so fields the chain leaves alone are compared as well. From the
    // measured stats, the byte count and the date are what the expected item takes over.
    ScanItem expected;
    expected.id = QStringLiteral("logs.app");
    expected.source = SourceID::logs;
    expected.title = QStringLiteral("App");
    expected.urls = {"/a", "/b"};
    expected.size = 4096;
    expected.lastTouched = touched;
    expected.safety = SafetyLevel::yellow;
    expected.action = ActionKind::command({QStringLiteral("tmutil")});
    expected.irreversible = true;
    expected.explanation = Explanation{QStringLiteral("what"), QStringLiteral("if removed"), std::nullopt};
    EXPECT_EQ(built, expected);
}

// The reason decides: without one, the safety level given to the builder is kept.
TEST(ScanItemBuilder, OnlyALockReasonLocksTheItem)
{
    // Sets the reason before the safety level, so the first case shows that a later green does not
    // undo the lock.
    const auto make = [](std::optional<QString> reason, SafetyLevel safety) {
        return ScanItemBuilder(SourceID::tempFiles, QStringLiteral("id"), QStringLiteral("t"))
            .lockedBecause(std::move(reason))
            .safety(safety)
            .build();
    };
    const ScanItem locked = make(QStringLiteral("In use."), SafetyLevel::green);
    EXPECT_EQ(locked.safety, SafetyLevel::locked);
    EXPECT_EQ(locked.lockReason, QStringLiteral("In use."));

    const ScanItem open = make(std::nullopt, SafetyLevel::yellow);
    EXPECT_EQ(open.safety, SafetyLevel::yellow);
    EXPECT_EQ(open.lockReason, std::nullopt);
}
