/*
 * Tests a settings file that holds one JSON object and is changed one key at a time, and the paths
 * the platform layouts give. Reads must answer nothing, and must not block, for a pipe, a device,
 * an oversized file or content that is not an object. Writes must refuse such files too and leave
 * them alone, which is checked by comparing a fingerprint of the folder from before and after. A
 * link is followed for both as long as it ends at a regular file.
 */
#include "platform/SettingsDomain.h"
#include "system/PlatformLayout.h"

#include "HostileFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sorvaline;

TEST(SettingsDomain, WritesAtomicallyAndKeepsValueKinds)
{
    test::TempDir dir;
    const SettingsDomain settings(dir / "config/com.marrowfield.sorvaline.json");
    // Neither the config folder nor the file exists yet; the first setValue has to make both.
    EXPECT_FALSE(settings.read());

    ASSERT_TRUE(settings.setValue("idleDays", 45));
    ASSERT_TRUE(settings.setValue("githubMergeCheck", false));
    // The text looks like a JSON array but must stay a string, which the kind check below shows.
    ASSERT_TRUE(settings.setValue("cleanupRules", "[]"));
    const auto domain = settings.read();
    ASSERT_TRUE(domain);
    // JSON has one kind of number, so the integer 45 reads back as a double.
    EXPECT_TRUE((*domain)["idleDays"].isDouble());
    EXPECT_EQ((*domain)["idleDays"].toInt(), 45);
    EXPECT_TRUE((*domain)["githubMergeCheck"].isBool());
    EXPECT_TRUE((*domain)["cleanupRules"].isString());

    // Undefined takes the key out of the file, and the other keys stay.
    ASSERT_TRUE(settings.setValue("idleDays", QJsonValue::Undefined));
    EXPECT_FALSE(settings.read()->contains("idleDays"));
    EXPECT_TRUE(settings.read()->contains("githubMergeCheck"));
}

TEST(SettingsDomain, UnreadableOrForeignContentReadsAsNoDomain)
{
    test::TempDir dir;
    // This is valid JSON, yet an array has no keys to read settings from.
    const SettingsDomain settings(dir.writeFile("d.json", "[1, 2]"));
    EXPECT_FALSE(settings.read());
    dir.writeFile("d.json", "\x01garbage");
    EXPECT_FALSE(settings.read());
}

TEST(SettingsDomain, APipeADeviceOrAnOversizedFileReadsAsNoDomainWithoutBlocking)
{
    test::TempDir dir;
    const auto fifo = dir / "fifo.json";
    // A plain open of a pipe for reading waits until someone opens it for writing, and here nobody
    // does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = dir.writeFile("big.json", "{}");
    // One byte over the cap, with zero bytes after the braces.
    std::filesystem::resize_file(big, SettingsDomain::maxFileBytes + 1);
    std::vector<std::filesystem::path> paths{fifo, big};
    const auto device = dir / "device.json";
    // Making a device node may be refused to the test; then that path alone is left out.
    if (test::makeHostile(device, test::HostileShape::characterDevice, 0))
        paths.push_back(device);
    else
        ASSERT_TRUE(test::deviceNodeRefused(test::HostileShape::characterDevice)) << std::strerror(errno);

    for (const auto& path : paths) {
        // The future of std::async waits for its thread when it is destroyed. A read stuck on the
        // pipe must therefore be let go before FAIL returns, or the test would hang instead of
        // failing.
        auto reading = std::async(std::launch::async, [&] { return SettingsDomain(path).read(); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Lets a reader stuck on the pipe go before failing.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            FAIL() << "blocked on " << path;
        }
        EXPECT_EQ(reading.get(), std::nullopt) << path;
    }

    // A link to a regular file is still followed, as a settings file kept with other dotfiles may be.
    dir.writeFile("real.json", R"({"idleDays": 7})");
    std::filesystem::create_symlink(dir / "real.json", dir / "linked.json");
    const auto linked = SettingsDomain(dir / "linked.json").read();
    ASSERT_TRUE(linked);
    EXPECT_EQ((*linked)["idleDays"].toInt(), 7);
}

TEST(SettingsDomain, SettingAValueNeverReplacesAFileThatIsNotSettings)
{
    // In the first case one comma too many spoils otherwise good settings. A writer that took them
    // for empty would lose idleDays and monitoringEnabled when it stores its own key.
    const struct {
        const char* name;
        std::string content;
        std::uint64_t size; // 0: as written
    } cases[] = {
        {"a trailing comma", R"({"idleDays": 40, "monitoringEnabled": true,})", 0},
        {"an array", R"([{"idleDays": 40}])", 0},
        {"garbage", "\x01\xfeidleDays=40", 0},
        {"over the size cap", R"({"idleDays": 40})", SettingsDomain::maxFileBytes + 1},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto file = dir.writeFile("settings.json", c.content);
        if (c.size)
            std::filesystem::resize_file(file, c.size);
        // Taken after the resize, so that the only change it could reveal is one made by setValue.
        const auto before = test::fingerprint(dir.path());
        const auto written = SettingsDomain(file).setValue("githubMergeCheck", false);
        ASSERT_FALSE(written) << c.name;
        // The message must also tell the user that the file is as it was.
        EXPECT_TRUE(written.error().endsWith("Nothing was changed.")) << c.name;
        EXPECT_EQ(test::fingerprint(dir.path()), before) << c.name;
    }
}

TEST(SettingsDomain, AWriteFollowsALinkOnlyToARegularFile)
{
    using test::HostileShape;
    const struct {
        const char* name;
        HostileShape shape;
        // When set, the shape is made at `target` and the settings path is a link to it; otherwise
        // the shape sits at the settings path itself.
        bool throughLink;
    } cases[] = {
        {"a link to a character device", HostileShape::characterDevice, true},
        {"a link to a fifo", HostileShape::fifo, true},
        {"a link to a folder", HostileShape::directory, true},
        {"a character device", HostileShape::characterDevice, false},
        {"a fifo", HostileShape::fifo, false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto file = dir / "settings.json";
        if (!test::makeHostile(c.throughLink ? dir / "target" : file, c.shape, 0)) {
            ASSERT_TRUE(test::deviceNodeRefused(c.shape)) << c.name << ": " << std::strerror(errno);
            continue;
        }
        if (c.throughLink)
            std::filesystem::create_symlink(dir / "target", file);
        // The link is part of this state, so replacing it with a regular file would show as well.
        const auto before = test::fingerprint(dir.path());
        // Both ways of writing are tried, changing one key and replacing the whole object, and
        // neither may alter the folder.
        EXPECT_FALSE(SettingsDomain(file).setValue("idleDays", 30)) << c.name;
        EXPECT_FALSE(SettingsDomain(file).write(QJsonObject{{"idleDays", 30}})) << c.name;
        EXPECT_EQ(test::fingerprint(dir.path()), before) << c.name;
    }

    // A settings file kept with other dotfiles is written where it is, and the link stays.
    test::TempDir dir;
    const auto real = dir.writeFile("dotfiles/settings.json", R"({"idleDays": 7})");
    const auto file = dir / "config" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    // A relative target counts from the folder of the link, so from config it leads up and over to
    // dotfiles.
    std::filesystem::create_symlink("../dotfiles/settings.json", file);
    ASSERT_TRUE(SettingsDomain(file).setValue("githubMergeCheck", false));
    // A new file renamed over the settings path itself would have put a regular file where the
    // link was.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // Read at the real path, to show that the new key arrived there beside the old one.
    const auto domain = SettingsDomain(real).read();
    ASSERT_TRUE(domain);
    EXPECT_EQ((*domain)["idleDays"].toInt(), 7);
    EXPECT_EQ((*domain)["githubMergeCheck"], QJsonValue(false));
}

TEST(PlatformLayout, PrefixesEveryPathWithTheGivenRoot)
{
    // The root goes before the system's mount folder, while the settings folder follows the home
    // folder as given, without the root.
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
    // The file lies directly in the config folder, with no folder of its own in between.
    EXPECT_EQ(file.parent_path().string(), std::string(std::getenv("XDG_CONFIG_HOME")));
}
