/*
 * Checks how scan options and app flags are read from the settings domain, first from JSON objects
 * in memory and then from the file SettingsDomain writes. A number outside its range moves to the
 * nearest end, a value of the wrong kind gives that key's default, and the other keys are left
 * alone. The last test covers where a ScanContext gets its roots.
 */
#include "platform/SettingsDomain.h"
#include "rules/RegenerableRoots.h"
#include "scan/ScanContext.h"
#include "scan/ScanOptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace sorvaline;

TEST(ScanOptions, ReadsClampsAndFallsBackPerKey)
{
    // Expected values are idleDays, worktreeStaleDays and githubMergeCheck in that order, with
    // defaults 30, 7 and true. So idleDays 3 becomes 7 and 1000 becomes 365, while 40.5 is no
    // whole number and gives 30.
    struct Case {
        QJsonObject domain;
        ScanOptions expected;
    };
    const std::vector<Case> cases = {
        {{{"idleDays", 3}}, {7, 7, true}},
        {{{"idleDays", 1000}}, {365, 7, true}},
        {{{"idleDays", "30"}, {"worktreeStaleDays", 12}}, {30, 12, true}},
        {{{"idleDays", 40.5}}, {30, 7, true}},
        {{{"worktreeStaleDays", 0}}, {30, 1, true}},
        {{{"worktreeStaleDays", 120}}, {30, 90, true}},
        {{{"githubMergeCheck", false}}, {30, 7, false}},
        {{{"githubMergeCheck", "false"}}, {30, 7, true}},
        {{{"idleDays", true}}, {30, 7, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanOptions::fromAppDefaultsDomain(c.domain), c.expected);
    EXPECT_EQ(ScanOptions::fromAppDefaultsDomain(std::nullopt), ScanOptions::standard());
    EXPECT_EQ(ScanOptions::make(7, 90, false), (ScanOptions{7, 90, false}));
}

TEST(ScanOptions, AppFlagsNeedATrueBoolean)
{
    // The text "true" is not the boolean, so that flag stays off.
    const QJsonObject domain{{"mcpCleanEnabled", true}, {"claudeAutoTidy", "true"}};
    EXPECT_TRUE(isAppFlagEnabledInDomain(domain, AppFlag::mcpCleanEnabled));
    EXPECT_FALSE(isAppFlagEnabledInDomain(domain, AppFlag::claudeAutoTidy));
    EXPECT_FALSE(isAppFlagEnabledInDomain(std::nullopt, AppFlag::mcpCleanEnabled));
}

TEST(ScanOptions, ReadsTheDomainFileWrittenBySettings)
{
    test::TempDir dir;
    const SettingsDomain settings(SettingsDomain::fileIn(dir / "config"));
    // Nothing has been written yet; a missing file gives the standard options.
    EXPECT_EQ(ScanOptions::loadFromAppDefaults(settings.file()), ScanOptions::standard());
    ASSERT_TRUE(settings.setValue("idleDays", 90));
    ASSERT_TRUE(settings.setValue("mcpCleanEnabled", true));
    EXPECT_EQ(ScanOptions::loadFromAppDefaults(settings.file()).idleDays, 90);
    EXPECT_TRUE(isAppFlagEnabled(AppFlag::mcpCleanEnabled, settings.file()));

    // Text that does not parse drops the stored 90 as well.
    dir.writeFile("config/com.marrowfield.sorvaline.json", "{ not json");
    EXPECT_EQ(ScanOptions::loadFromAppDefaults(settings.file()), ScanOptions::standard());
}

TEST(ScanContext, RootsFromHomeUnlessGiven)
{
    const auto built = ScanContext::make("/home/a", nullptr, nullptr, QDateTime::currentDateTimeUtc(), false, {});
    EXPECT_EQ(built.roots.home, "/home/a");
    RegenerableRoots other;
    other.home = "/home/b";
    const auto given = ScanContext::make("/home/a", nullptr, nullptr, QDateTime::currentDateTimeUtc(), false, {}, other);
    EXPECT_EQ(given.roots, other);
}
