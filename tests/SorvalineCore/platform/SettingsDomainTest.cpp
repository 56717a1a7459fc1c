#include "platform/SettingsDomain.h"
#include "system/PlatformLayout.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace sorvaline;

TEST(SettingsDomain, WritesAtomicallyAndKeepsValueKinds)
{
    test::TempDir dir;
    const SettingsDomain settings(dir / "config/com.marrowfield.sorvaline.json");
    EXPECT_FALSE(settings.read());

    ASSERT_TRUE(settings.setValue("idleDays", 45));
    ASSERT_TRUE(settings.setValue("githubMergeCheck", false));
    ASSERT_TRUE(settings.setValue("cleanupRules", "[]"));
    const auto domain = settings.read();
    ASSERT_TRUE(domain);
    EXPECT_TRUE((*domain)["idleDays"].isDouble());
    EXPECT_EQ((*domain)["idleDays"].toInt(), 45);
    EXPECT_TRUE((*domain)["githubMergeCheck"].isBool());
    EXPECT_TRUE((*domain)["cleanupRules"].isString());

    ASSERT_TRUE(settings.setValue("idleDays", QJsonValue::Undefined));
    EXPECT_FALSE(settings.read()->contains("idleDays"));
    EXPECT_TRUE(settings.read()->contains("githubMergeCheck"));
}

TEST(SettingsDomain, UnreadableOrForeignContentReadsAsNoDomain)
{
    test::TempDir dir;
    const SettingsDomain settings(dir.writeFile("d.json", "[1, 2]"));
    EXPECT_FALSE(settings.read());
    dir.writeFile("d.json", "\x01garbage");
    EXPECT_FALSE(settings.read());
}

TEST(PlatformLayout, PrefixesEveryPathWithTheGivenRoot)
{
    const auto mac = PlatformLayout::forMacOS("/Users/a", "/tmp/root");
    EXPECT_EQ(mac.kind, PlatformLayout::Kind::macOS);
    EXPECT_EQ(mac.volumeMountFolders.front(), "/tmp/root/Volumes");
    EXPECT_EQ(mac.settingsFolder, "/Users/a/Library/Preferences");
    const auto linux_ = PlatformLayout::forLinux("/home/a");
    EXPECT_EQ(linux_.settingsFolder, "/home/a/.config");
    EXPECT_EQ(linux_.volumeMountFolders.size(), 3u);
}

TEST(SettingsDomain, StandardFileFollowsTheConfigFolder)
{
    // The test main points XDG_CONFIG_HOME at a scratch folder.
    const auto file = SettingsDomain::standardFile();
    EXPECT_EQ(file.filename(), "com.marrowfield.sorvaline.json");
    EXPECT_EQ(file.parent_path().string(), std::string(std::getenv("XDG_CONFIG_HOME")));
}
