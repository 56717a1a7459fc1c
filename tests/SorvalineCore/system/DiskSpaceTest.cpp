/*
 * Checks how volume figures become a disk space result or an error, how the access probe reaches
 * its answer from two folders, and which protected locations apply to a macOS version. Figures are
 * passed straight to the conversion in one test and read from a scratch folder in the next, with
 * df as the independent reference. The probe accepts a folder lister as an argument, which lets
 * the tests record whom it asks and in what order.
 */
#include "system/DiskSpaceReader.h"
#include "system/FullDiskAccessProbe.h"
#include "system/ProtectedLocation.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace sorvaline;

TEST(DiskSpaceReader, AMissingFigureIsAnErrorNotAZero)
{
    const VolumeCapacities noImportant{1000, 400, std::nullopt};
    EXPECT_EQ(DiskSpaceReader::diskSpace(noImportant, "/Users/u"), std::unexpected(DiskSpaceError{"/Users/u"}));
    EXPECT_EQ(DiskSpaceReader::diskSpace({1000, 400, 300}, "/Users/u"), (DiskSpace{1000, 400, 300}));
    // The administrator's reserve is read where the platform has one; without it, none.
    EXPECT_EQ(DiskSpaceReader::diskSpace({1000, 400, 400, 50}, "/home/u"), (DiskSpace{1000, 400, 400, 50}));

    // A total that was read as 0 must stay distinct from a figure that was never read.
    EXPECT_EQ(VolumeCapacities{}, VolumeCapacities{});
    EXPECT_NE((VolumeCapacities{0, std::nullopt, std::nullopt}), VolumeCapacities{});
}

TEST(DiskSpaceReader, ReadsTheVolumeOfAFolder)
{
    test::TempDir dir;
    const auto space = DiskSpaceReader::read(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_LE(space->available, space->total);
    EXPECT_EQ(space->availableForImportantUsage, space->available);

    // The reserve is what df leaves out of both Used and Avail, read by df itself.
    QProcess df;
    df.start(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size,used,avail"),
                                    QString::fromStdString(dir.path().native())});
    ASSERT_TRUE(df.waitForFinished(30000));
    ASSERT_EQ(df.exitCode(), 0) << df.readAllStandardError().toStdString();
    const QStringList figures = QString::fromUtf8(df.readAllStandardOutput()).split(QLatin1Char('\n')).value(1)
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(figures.size(), 3);
    EXPECT_EQ(space->total, figures[0].toLongLong());
    // With size 1000, used 550 and avail 400 the reserve is 50. Bytes written between the two
    // reads move from avail to used and leave the difference unchanged.
    EXPECT_EQ(space->reserved, figures[0].toLongLong() - figures[1].toLongLong() - figures[2].toLongLong());
    EXPECT_GE(space->reserved, 0);

    const auto missing = DiskSpaceReader::read(dir / "missing");
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<SystemCallError>(missing.error()));
    EXPECT_EQ(std::get<SystemCallError>(missing.error()), (SystemCallError{"statvfs", ENOENT}));
}

TEST(FullDiskAccessProbe, FirstListableFolderAnswers)
{
    const auto macOS = PlatformLayout::forMacOS("/Users/u");
    struct Case {
        const char* name;
        bool safari, mail;
        bool expected;
        // Expected folders in the order asked, so a needless look at Mail fails the case even when
        // the answer is right.
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"Safari listable: Mail untouched", true, true, true, {"Library/Safari"}},
        {"Safari refused, Mail listable", false, true, true, {"Library/Safari", "Library/Mail"}},
        {"both refused", false, false, false, {"Library/Safari", "Library/Mail"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const auto lister = [&](const std::filesystem::path& folder) {
            const auto rel = folder.lexically_relative("/Users/u").string();
            asked.push_back(rel);
            return rel == "Library/Safari" ? c.safari : c.mail;
        };
        EXPECT_EQ(FullDiskAccessProbe::hasFullDiskAccess(macOS, "/Users/u", lister), c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(FullDiskAccessProbe, RealListingOfAHome)
{
    test::TempDir home;
    const auto macOS = PlatformLayout::forMacOS(home.path());
    EXPECT_FALSE(FullDiskAccessProbe::hasFullDiskAccess(macOS, home.path()));
    // A plain file cannot be listed as a folder, so it counts as a refusal and the probe moves on
    // to Mail, whose empty folder is enough for a yes.
    home.writeFile("Library/Safari", "a file, not a folder");
    EXPECT_FALSE(FullDiskAccessProbe::hasFullDiskAccess(macOS, home.path()));
    home.makeDir("Library/Mail");
    EXPECT_TRUE(FullDiskAccessProbe::hasFullDiskAccess(macOS, home.path()));
}

TEST(FullDiskAccessProbe, LinuxHasNoSuchGate)
{
    bool asked = false;
    // The comma expression notes the call and answers false, so a true result cannot have come
    // from the lister.
    const auto lister = [&](const std::filesystem::path&) { return asked = true, false; };
    EXPECT_TRUE(FullDiskAccessProbe::hasFullDiskAccess(PlatformLayout::forLinux("/home/u"), "/home/u", lister));
    EXPECT_FALSE(asked);
}

TEST(ProtectedLocation, ApplicableByMacOSVersion)
{
    const auto ids = [](int version) {
        QStringList out;
        for (const auto& location : ProtectedLocation::applicable(version))
            out << location.id;
        return out;
    };
    const QStringList three = {"desktop", "documents", "downloads"};
    EXPECT_EQ(ids(0), three);
    // 13 and 14 sit on either side of the boundary: the fourth location first appears at 14.
    EXPECT_EQ(ids(13), three);
    EXPECT_EQ(ids(14), three + QStringList{"otherAppsData"});
    EXPECT_EQ(ids(15), three + QStringList{"otherAppsData"});
    EXPECT_EQ(ProtectedLocation::all().back().relativePaths,
              (QStringList{"Library/Containers", "Library/Group Containers"}));
}
