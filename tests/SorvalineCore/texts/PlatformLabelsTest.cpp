// The window's labels that name a place of the Mac name the Linux desktop's own place there, and no other
// text changes.
#include "texts/Copy.h"
#include "texts/CopyEverydaySources.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace Qt::StringLiterals;

TEST(PlatformLabelsTest, TheLinuxDesktopNamesItsOwnPlacesAndMacOSKeepsTheCatalogues)
{
    struct Case {
        QString catalogued;
        QString onLinux;
    };
    const Case replaced[] = {
        {u"Show in Finder"_s, u"Show in Folder"_s},
        {u"Scan this Mac (%@)"_s, u"Scan this computer (%@)"_s},
        {u"FREE ON THIS MAC"_s, u"FREE ON THIS COMPUTER"_s},
        {u"Free on this Mac"_s, u"Free on this computer"_s},
        {u"Your Mac needs this"_s, u"Your computer needs this"_s},
        {u"Not shown by macOS"_s, u"Not shown by the system"_s},
        {u"macOS and your apps use this. Shown, never offered."_s, u"The system and your apps use this. Shown, never offered."_s},
        {u"Space macOS does not let apps measure."_s, u"Space the system does not let apps measure."_s},
        {u"Appears in System Settings > General > Login Items."_s, u"Appears in your desktop\u2019s startup applications."_s},
    };
    for (const Case& c : replaced) {
        EXPECT_EQ(PlatformLabels::keyHere(c.catalogued, PlatformLabels::linuxDesktop()), c.onLinux);
        EXPECT_EQ(PlatformLabels::keyHere(c.catalogued, PlatformLabels::macOS()), c.catalogued);
    }
    EXPECT_EQ(PlatformLabels::linuxDesktop().size(), std::size(replaced));

    // Item descriptions, other texts that mention the Mac, and near misses stay exactly as written.
    const QString kept[] = {
        u"iPhone and iPad backups that Finder made on this Mac."_s,
        u"The scan only reads sizes. Nothing leaves this Mac."_s,
        u"Waiting for your approval in Login Items."_s,
        u"Show in finder"_s,
        u"Scan this Mac"_s,
        u"Safe to remove"_s,
        u""_s,
    };
    for (const QString& text : kept)
        EXPECT_EQ(PlatformLabels::keyHere(text, PlatformLabels::linuxDesktop()), text);
}

// The catalogue shows the table of the platform it was built for, through every path a text takes: a
// text of the core, a key given as it stands, and a key with a value inserted.
TEST(PlatformLabelsTest, TheCatalogueShowsThisPlatformsLabels)
{
    const Copy::LocaleOverride english(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto here = [](const QString& key) { return PlatformLabels::keyHere(key); };
    EXPECT_EQ(Copy::bucketTitle(Bucket::needs), here(u"Your Mac needs this"_s));
    EXPECT_EQ(Copy::bucketDetail(Bucket::notShown), here(u"Space macOS does not let apps measure."_s));
    EXPECT_EQ(Copy::localizedLabel(u"Show in Finder"_s), here(u"Show in Finder"_s));
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Scan this Mac (%@)"_s, {u"Ctrl+R"_s})),
              here(u"Scan this Mac (%@)"_s).replace(u"%@"_s, u"Ctrl+R"_s));
    EXPECT_EQ(Copy::iPhoneIPadBackupsFinder(), u"iPhone and iPad backups that Finder made on this Mac."_s);
#if !defined(__APPLE__)
    EXPECT_EQ(Copy::bucketTitle(Bucket::needs), u"Your computer needs this"_s);
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Scan this Mac (%@)"_s, {u"Ctrl+R"_s})), u"Scan this computer (Ctrl+R)"_s);
#endif
}
