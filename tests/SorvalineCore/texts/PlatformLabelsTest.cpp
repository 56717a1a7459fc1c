// The window's texts that name the Mac name what a Linux desktop has there, texts of steps it never reaches
// stay as written, and no other text changes.
#include "texts/Copy.h"
#include "texts/CopyEverydaySources.h"
#include "texts/PlaceholderFormat.h"
#include "texts/PlatformLabels.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
        {u"See what is filling your Mac"_s, u"See what is filling your computer"_s},
        {u"The scan only reads sizes. Nothing leaves this Mac."_s, u"The scan only reads sizes. Nothing leaves this computer."_s},
        {u"The server runs on this Mac and talks only through standard input and output."_s,
         u"The server runs on this computer and talks only through standard input and output."_s},
        {u"Some files here could not be read. Grant Full Disk Access to include it."_s, u"Some files here could not be read."_s},
        {u"iPhone and iPad backups that Finder made on this Mac."_s, u"iPhone and iPad backups made on this computer."_s},
    };
    for (const Case& c : replaced) {
        EXPECT_EQ(PlatformLabels::keyHere(c.catalogued, PlatformLabels::linuxDesktop()), c.onLinux);
        EXPECT_EQ(PlatformLabels::keyHere(c.catalogued, PlatformLabels::macOS()), c.catalogued);
    }
    for (const PlatformLabels::Counterpart& counterpart : PlatformLabels::linuxDesktop())
        EXPECT_NE(counterpart.here, counterpart.catalogued);

    // Texts of steps this desktop never reaches, and near misses, stay exactly as written.
    const QString kept[] = {
        u"Waiting for your approval in Login Items."_s,
        u"Full Disk Access is off: some folders could not be counted."_s,
        u"The scan only reads sizes. Nothing leaves this Mac"_s,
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
    EXPECT_EQ(Copy::iPhoneIPadBackupsFinder(), here(u"iPhone and iPad backups that Finder made on this Mac."_s));
#if !defined(__APPLE__)
    EXPECT_EQ(Copy::iPhoneIPadBackupsFinder(), u"iPhone and iPad backups made on this computer."_s);
    EXPECT_EQ(Copy::bucketTitle(Bucket::needs), u"Your computer needs this"_s);
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Scan this Mac (%@)"_s, {u"Ctrl+R"_s})), u"Scan this computer (Ctrl+R)"_s);
#endif
}

namespace {

// The names a Linux user has no use for: the Mac itself, its system, its file manager and the places of
// its settings.
const QRegularExpression macNames(
    uR"(\bMacs?\b|\bMAC\b|macOS|Finder|System Settings|Login Items|Full Disk Access|Privacy & Security|Time Machine)"_s);

// Every string literal of a source file, adjacent pieces joined as the compiler or QML joins them, with
// their escapes read.
QStringList literalsOf(const QString& source, bool qml)
{
    QStringList found;
    QString current;
    bool open = false;
    qsizetype i = 0;
    const auto skipGap = [&](qsizetype from) {
        // Where the next piece of the same text would start: after blanks, and in QML a "+".
        qsizetype j = from;
        bool plus = false;
        while (j < source.size() && (source[j].isSpace() || (qml && !plus && source[j] == u'+'))) {
            plus = plus || source[j] == u'+';
            ++j;
        }
        if (qml && !plus)
            return qsizetype(-1);
        // A C++ literal may carry a prefix: u"…", u8"…".
        qsizetype k = j;
        while (!qml && k < source.size() && (source[k] == u'u' || source[k] == u'8' || source[k] == u'L' || source[k] == u'U'))
            ++k;
        return k < source.size() && source[k] == u'"' ? k : qsizetype(-1);
    };
    while (i < source.size()) {
        const QChar c = source[i];
        if (source.mid(i, 2) == u"//"_s) {
            i = source.indexOf(u'\n', i);
            i = i < 0 ? source.size() : i;
            continue;
        }
        if (source.mid(i, 2) == u"/*"_s) {
            i = source.indexOf(u"*/"_s, i + 2);
            i = i < 0 ? source.size() : i + 2;
            continue;
        }
        if (c == u'\'' && !qml) {
            // A character literal: '"' must not open a text.
            i += source[i + 1] == u'\\' ? 4 : 3;
            continue;
        }
        if (c != u'"' && !(qml && c == u'\'')) {
            ++i;
            continue;
        }
        const QChar quote = c;
        QString piece;
        qsizetype j = i + 1;
        while (j < source.size() && source[j] != quote && source[j] != u'\n') {
            if (source[j] == u'\\' && j + 1 < source.size()) {
                const QChar e = source[j + 1];
                if (e == u'u' && j + 5 < source.size()) {
                    piece += QChar(source.mid(j + 2, 4).toUShort(nullptr, 16));
                    j += 6;
                    continue;
                }
                piece += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
                j += 2;
                continue;
            }
            piece += source[j++];
        }
        current = open ? current + piece : piece;
        open = true;
        i = j + 1;
        if (const qsizetype next = skipGap(i); next >= 0) {
            i = next;
            continue;
        }
        found.append(current);
        open = false;
    }
    return found;
}

struct FoundText {
    QString text;
    QString file;
};

std::vector<FoundText> textsNamingTheMac()
{
    std::vector<FoundText> texts;
    const std::filesystem::path root(SORVALINE_SOURCE_DIR);
    for (const char* tree : {"Sorvaline", "SorvalineCore"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / tree)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".qml"))
                continue;
            // The table itself holds the Mac's texts as its keys.
            if (entry.path().filename() == "PlatformLabels.cpp")
                continue;
            QFile file(QString::fromStdString(entry.path().string()));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            for (const QString& text : literalsOf(source, extension == ".qml"))
                if (text.contains(macNames))
                    texts.push_back({text, QString::fromStdString(entry.path().lexically_relative(root).string())});
        }
    }
    return texts;
}

} // namespace

// Every text of the catalogue that names the Mac either reads in Linux words through the table, or belongs
// to a step this system never reaches; a new text naming the Mac must take one of the two ways.
TEST(PlatformLabelsTest, NoTextTheLinuxWindowCanShowNamesTheMac)
{
    // Texts the Linux build never shows, by why.
    const std::pair<QString, const char*> neverHere[] = {
        // The access probe answers granted here, so the access and folder-prompt pages, the restriction
        // banner and the "not shown without access" reason never come up.
        {u"Full Disk Access is off: some folders could not be counted."_s, "access is always granted"},
        {u"Full Disk Access is on"_s, "access is always granted"},
        {u"macOS will not ask about folders. You can turn it off any time in System Settings."_s, "access is always granted"},
        {u"Allow Full Disk Access"_s, "access is always granted"},
        {u"With it, macOS does not ask you folder by folder, and Mail downloads, Messages attachments and iOS backups are counted too."_s,
         "access is always granted"},
        {u"macOS will ask a few times"_s, "access is always granted"},
        {u"Without Full Disk Access, macOS asks before %@ reads each place below. Each one is only to measure its size. Anything you deny is left out of the total."_s,
         "access is always granted"},
        {u"These windows come from macOS, not from %@. They appear once per place."_s, "access is always granted"},
        {u"System Settings \u203A Privacy & Security"_s, "access is always granted"},
        {u"Full Disk Access"_s, "access is always granted"},
        {u"Full Disk Access list with %@ turned on"_s, "access is always granted"},
        {u"Full Disk Access list with the %@ switch highlighted"_s, "access is always granted"},
        {u"If macOS asks, quit and reopen %@."_s, "access is always granted"},
        {u"Allow Full Disk Access instead"_s, "access is always granted"},
        {u"Up to %@ more with Full Disk Access."_s, "access is always granted"},
        // The backup status is not checked here, so no backup reminder is given.
        {u"Time Machine is not set up."_s, "backup status is not checked"},
        {u"Last Time Machine backup was %lld days ago."_s, "backup status is not checked"},
        {u"Set up a backup disk in System Settings before a large cleanup."_s, "backup status is not checked"},
        // There are no local snapshots here.
        {u"macOS does not report the size of a local snapshot. The space it frees is not counted here."_s, "no snapshots"},
        {u"The snapshot is deleted after macOS asks for your administrator password. Time Machine cannot restore files from it afterwards."_s,
         "no snapshots"},
        {u"remove a local Time Machine snapshot"_s, "no snapshots"},
        // Launch at login is an autostart entry, which waits for nobody's approval.
        {u"Waiting for your approval in Login Items."_s, "an autostart entry needs no approval"},
        // Names in code, not texts: object names, item ids, the Mac's own paths and its mail labels.
        {u"showInFinderButton"_s, "an object name"},
        {u"appCaches.macOS"_s, "an item id"},
        {u"/System/Applications/System Settings.app"_s, "a path of the Mac"},
        {u"macOS"_s, "the Mac's diagnostics label"},
        {u"Mac"_s, "the Mac's diagnostics label"},
        {u"\nFull Disk Access: "_s, "the Mac's diagnostics line"},
    };
    const std::vector<FoundText> texts = textsNamingTheMac();
    ASSERT_FALSE(texts.empty());
    const auto isNeverHere = [&](const QString& text) {
        return std::ranges::any_of(neverHere, [&](const auto& entry) { return entry.first == text; });
    };
    for (const FoundText& found : texts) {
        if (isNeverHere(found.text))
            continue;
        const QString here = PlatformLabels::keyHere(found.text, PlatformLabels::linuxDesktop());
        EXPECT_FALSE(here.contains(macNames)) << qPrintable(found.file) << ": " << qPrintable(here);
    }
    // Neither list holds a text the sources no longer have.
    const auto inSources = [&](const QString& text) {
        return std::ranges::any_of(texts, [&](const FoundText& found) { return found.text == text; });
    };
    for (const auto& [text, why] : neverHere)
        EXPECT_TRUE(inSources(text)) << qPrintable(text) << " (" << why << ") is in no source";
    for (const PlatformLabels::Counterpart& counterpart : PlatformLabels::linuxDesktop()) {
        const QString catalogued = counterpart.catalogued.toString();
        EXPECT_TRUE(inSources(catalogued)) << qPrintable(catalogued) << " is in no source";
        // A counterpart takes the same values in the same places.
        EXPECT_TRUE(PlaceholderFormat::sameArguments(counterpart.catalogued, counterpart.here)) << qPrintable(catalogued);
    }
}

TEST(PlatformLabelsTest, TheSourceReaderFindsEveryShapeOfText)
{
    const QString cpp = uR"(f(u"one Mac"_s); g(QStringLiteral("two "
        "pieces")); char q = '"'; // "a comment"
    /* "another" */ h("\u2019\"x\"");)"_s;
    EXPECT_EQ(literalsOf(cpp, false), (QStringList{u"one Mac"_s, u"two pieces"_s, u"\u2019\"x\""_s}));
    const QString qml = uR"(text: Texts.text("a " +
        "b"); other: 'c'; x: "d" // "e")"_s;
    EXPECT_EQ(literalsOf(qml, true), (QStringList{u"a b"_s, u"c"_s, u"d"_s}));
}
