/*
 * Checks how an item's action is sorted into a bucket, whatever its safety level or lock reason.
 * Each row builds an item, then compares bucket() and isLocalSnapshot() with what the action alone
 * implies. No bucket is a valid answer.
 */
#include "model/ScanItem.h"

#include <gtest/gtest.h>

using namespace sorvaline;

TEST(ScanItemBucket, OnlyTheActionDecides)
{
    struct Case {
        const char* name;
        ActionKind action;
        SafetyLevel safety;
        std::optional<Bucket> expected;
    };
    // Only the first argument is examined, and only "tmutil" or "/usr/bin/tmutil" counts; behind
    // sudo or in another folder it is an ordinary command. An empty argument list must not be
    // indexed.
    const std::vector<Case> cases = {
        {"tmutil alone", ActionKind::command({"tmutil"}), SafetyLevel::green, std::nullopt},
        {"full tmutil path", ActionKind::command({"/usr/bin/tmutil", "deletelocalsnapshots"}), SafetyLevel::yellow, std::nullopt},
        {"empty command", ActionKind::command({}), SafetyLevel::green, Bucket::yourCall},
        {"tmutil elsewhere", ActionKind::command({"/opt/bin/tmutil", "x"}), SafetyLevel::green, Bucket::yourCall},
        {"tmutil later", ActionKind::command({"sudo", "tmutil"}), SafetyLevel::green, Bucket::yourCall},
        {"other command", ActionKind::command({"docker", "image", "rm"}), SafetyLevel::locked, Bucket::yourCall},
        {"unknown pattern", ActionKind::removeRegenerable("appCaches"), SafetyLevel::green, std::nullopt},
        {"comes-back pattern", ActionKind::removeRegenerable("packageCaches.npm"), SafetyLevel::locked, Bucket::comesBack},
        {"safe pattern", ActionKind::removeRegenerable("logs.user"), SafetyLevel::yellow, Bucket::safe},
        {"quarantine locked", ActionKind::quarantine(), SafetyLevel::locked, Bucket::yourCall},
        {"archive", ActionKind::archive(), SafetyLevel::green, Bucket::yourCall},
        {"direct delete", ActionKind::directDelete(), SafetyLevel::green, Bucket::needs},
        {"direct delete locked", ActionKind::directDelete(), SafetyLevel::locked, Bucket::needs},
        {"show only locked", ActionKind::showOnly(), SafetyLevel::locked, Bucket::needs},
    };
    for (const auto& c : cases) {
        ScanItem item;
        item.action = c.action;
        item.safety = c.safety;
        item.lockReason = c.safety == SafetyLevel::locked ? std::optional<QString>("In use") : std::nullopt;
        EXPECT_EQ(item.bucket(), c.expected) << c.name;
        // An unknown removal pattern has no bucket either, so the missing bucket marks a snapshot
        // only when the action is a command.
        EXPECT_EQ(item.isLocalSnapshot(), c.action.is<ActionKind::Command>() && !c.expected) << c.name;
    }
}
