// The shared display texts and the sidebar's sections.
#include "AppTestMain.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "vocabulary/SidebarSection.h"

#include <QLocale>

// Checks the display texts for sizes, counts, sources and sidebar sections against exact English
// strings. Several tests are table-driven: a slot ending in _data fills named rows, and Qt Test
// runs the slot of the same name once for each row, fetching the columns by name. The lists of
// scan items travel through those columns as a QVariant, which is why their vector type is
// declared as a metatype here. Small helpers build items with just the fields the size rules look
// at, and the locale is set before the first test.
Q_DECLARE_METATYPE(std::vector<sorvaline::ScanItem>)

using namespace sorvaline;

namespace {

// Builds an item from the fields that decide its size text. The id is the same for each item, so
// tests using this helper must not depend on telling items apart by id.
ScanItem item(std::int64_t size, ActionKind action, bool irreversible = false,
              std::optional<QString> group = std::nullopt)
{
    ScanItem i;
    i.id = QStringLiteral("x");
    i.size = size;
    i.action = std::move(action);
    i.irreversible = irreversible;
    i.alternativeGroup = std::move(group);
    return i;
}

// The combination that reads as unknown: an irreversible command with a size of 0. The rows below
// change one part at a time to show that each is needed.
ScanItem unknownSizeCommand() { return item(0, ActionKind::command({QStringLiteral("/usr/bin/true")}), true); }

} // namespace

class DisplayTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes number and unit formatting to US English before any text is compared, whatever locale
    // the machine uses.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void byteCountsUseTheDecimalFileStyle()
    {
        QCOMPARE(formatByteCount(0), QStringLiteral("0 bytes"));
        QCOMPARE(formatByteCount(999), QStringLiteral("999 bytes"));
        // Units are powers of 1000: 2,000,000,000 bytes is exactly 2 GB, where units of 1024 would
        // give about 1.86.
        QCOMPARE(formatByteCount(2'000'000'000), QStringLiteral("2 GB"));
    }

    void sizeTextOfAList_data()
    {
        // The column names and types must match those in the QFETCH lines of the slot that reads
        // them, or the fetch fails at run time.
        QTest::addColumn<std::vector<ScanItem>>("items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty is the zero text") << std::vector<ScanItem>{} << QStringLiteral("0 bytes");
        QTest::newRow("only unknown size") << std::vector{unknownSizeCommand()} << QStringLiteral("size unknown");
        // Same kind of irreversible command as the unknown one, but with a size of 1, so only a
        // size of 0 is taken as unknown.
        QTest::newRow("one byte is known") << std::vector{item(1, ActionKind::command({QStringLiteral("/bin/x")}), true)}
                                           << QStringLiteral("1 byte");
        // Differs from the unknown item in its source alone: for Docker, a size of 0 is a measured
        // result and not a gap.
        QTest::newRow("a Docker removal of 0 is known") << std::vector{[] {
            ScanItem image = unknownSizeCommand();
            image.source = SourceID::docker;
            return image;
        }()} << QStringLiteral("0 bytes");
        // Irreversible and 0 bytes, but not a command, so the size counts as known.
        QTest::newRow("irreversible quarantine of 0 is known")
            << std::vector{item(0, ActionKind::quarantine(), true)} << QStringLiteral("0 bytes");
        // The known part adds up to 2 GB, and one item of unknown size is enough to turn the sum
        // into a lower bound.
        QTest::newRow("known and unknown") << std::vector{item(2'000'000'000, ActionKind::quarantine()), unknownSizeCommand()}
                                           << QStringLiteral("at least 2 GB");
        // The two items of group "g" are alternatives, so only the larger counts: max(3 GB, 5 GB)
        // = 5 GB. The show-only 9 GB adds nothing. A plain sum would read 17 GB.
        QTest::newRow("alternatives count once, show-only not at all")
            << std::vector{item(3'000'000'000, ActionKind::archive(), false, QStringLiteral("g")),
                           item(5'000'000'000, ActionKind::quarantine(), false, QStringLiteral("g")),
                           item(9'000'000'000, ActionKind::showOnly())}
            << QStringLiteral("5 GB");
    }

    void sizeTextOfAList()
    {
        QFETCH(std::vector<ScanItem>, items);
        QFETCH(QString, expected);
        QCOMPARE(itemsSizeText(items), expected);
    }

    void applySummaryCountsEveryItem()
    {
        // The count includes the two items of unknown size, giving 3, while the amount comes from
        // the one known item of 1,000 bytes and is therefore marked "at least".
        const std::vector items{item(1'000, ActionKind::quarantine()), unknownSizeCommand(), unknownSizeCommand()};
        QCOMPARE(applySummaryText(items), QStringLiteral("Apply to 3 items, at least 1 KB"));
        // One item is named in the singular.
        QCOMPARE(applySummaryText({item(1'000, ActionKind::quarantine())}), QStringLiteral("Apply to 1 item, 1 KB"));
    }

    void constantTexts()
    {
        QCOMPARE(sizeUnknownText(), QStringLiteral("Size unknown"));
        QCOMPARE(nothingSelectedText(), QStringLiteral("Nothing selected"));
    }

    // Every counted text of the application's own catalogue reads in the singular for one; the count
    // comes first, a text where the key has one follows it.
    void theApplicationsCountedTextsReadInTheSingularForOne_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("one");
        // An empty size marks a key that has no %@ placeholder; the test then passes the count as
        // the only argument.
        const QString none;
        const QString size = QStringLiteral("1 KB");
        QTest::newRow("days") << "%lld days" << none << "1 day";
        QTest::newRow("days left") << "%lld days left" << none << "1 day left";
        // The singular may change more than the noun: here "each one" becomes "it", and in the
        // export row below "were" becomes "was". Such texts need a full sentence for one, not just
        // a different word.
        QTest::newRow("not changed") << "%lld items not changed. The reason is shown under each one." << none
                                     << "1 item not changed. The reason is shown under it.";
        QTest::newRow("apply") << "Apply to %lld items, %@" << size << "Apply to 1 item, 1 KB";
        QTest::newRow("backup") << "Last Time Machine backup was %lld days ago." << none
                                << "Last Time Machine backup was 1 day ago.";
        QTest::newRow("selected") << "Selected: %lld items" << none << "Selected: 1 item";
        QTest::newRow("selected with size") << "Selected: %lld items, %@" << size << "Selected: 1 item, 1 KB";
        QTest::newRow("rule, any size") << "Unused for %lld days or more, any size" << none
                                        << "Unused for 1 day or more, any size";
        QTest::newRow("rule, at least") << "Unused for %lld days or more, at least %@" << size
                                        << "Unused for 1 day or more, at least 1 KB";
        QTest::newRow("deletion log export") << "Deletion log saved. %lld lines could not be read and were left out."
                                             << none << "Deletion log saved. 1 line could not be read and was left out.";
    }
    void theApplicationsCountedTextsReadInTheSingularForOne()
    {
        QFETCH(QString, key);
        QFETCH(QString, size);
        QFETCH(QString, one);
        // Builds the argument list in the order of the placeholders, with the count for %lld first
        // and the size for %@ second. The list is made anew for each call because it is moved into
        // the lookup.
        const auto withCount = [&](qint64 count) {
            std::vector<LocalizationValue::Argument> arguments{count};
            if (!size.isEmpty())
                arguments.emplace_back(size);
            return AppText::text(key, std::move(arguments));
        };
        QCOMPARE(withCount(1), one);
        // Two reads as the key itself, filled in.
        QString two = key;
        // For "Apply to %lld items, %@" this gives "Apply to 2 items, 1 KB". A key without %@ is
        // left unchanged by the second replacement.
        two.replace(QStringLiteral("%lld"), QStringLiteral("2")).replace(QStringLiteral("%@"), size);
        QCOMPARE(withCount(2), two);
    }

    void everySourceHasItsTitleAndSymbol()
    {
        QCOMPARE(title(SourceID::appCaches), QStringLiteral("App caches"));
        QCOMPARE(title(SourceID::buildArtifacts), QStringLiteral("Build Artifacts"));
        QCOMPARE(symbolName(SourceID::codex), QStringLiteral("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(symbolName(SourceID::tempFiles), QStringLiteral("clock.arrow.circlepath"));
        // Collects the titles in a set, so two sources sharing a title would make it smaller than
        // the expected 18. A new source changes that number too.
        QSet<QString> titles;
        for (const SourceID source : allSourceIDs) {
            // In English the key is itself the text shown, so the lookup must return it unchanged.
            QCOMPARE(titleKey(source), title(source));
            QVERIFY(symbolName(source) != QStringLiteral("folder"));
            titles.insert(title(source));
        }
        QCOMPARE(titles.size(), 18);
    }

    // Raw values match case-sensitively, and an empty text names no section.
    void sectionsFromRawValuesAreExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::newRow("settings") << QStringLiteral("settings") << true;
        QTest::newRow("developerAgents") << QStringLiteral("developerAgents") << true;
        QTest::newRow("capital S") << QStringLiteral("Settings") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void sectionsFromRawValuesAreExact()
    {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        const auto section = sidebarSectionFromRaw(raw);
        QCOMPARE(section.has_value(), valid);
        // Only a recognised text can be turned back; it must then give exactly the text it came
        // from.
        if (section)
            QCOMPARE(rawValue(*section), raw);
    }

    void sidebarGroupsAndContentSections()
    {
        QCOMPARE(SidebarSections::contentSections.size(), std::size_t(5));
        // Settings is kept apart from the content sections, and it belongs to no sidebar group
        // either.
        QVERIFY(std::ranges::find(SidebarSections::contentSections, SidebarSection::settings)
                == SidebarSections::contentSections.end());
        QCOMPARE(group(SidebarSection::settings), std::nullopt);
        QCOMPARE(group(SidebarSection::systemData), std::optional(SidebarGroup::storage));
        QCOMPARE(group(SidebarSection::quarantine), std::optional(SidebarGroup::cleanUp));
        QCOMPARE(title(SidebarGroup::cleanUp), QStringLiteral("CLEAN UP"));
        QCOMPARE(title(SidebarSection::aiApps), QStringLiteral("Apps and AI"));
        // The flag decides whether developer sources are shown. Without it the developer section
        // is empty rather than an error, and the apps section still has its three sources.
        QCOMPARE(sources(SidebarSection::aiApps, false),
                 (std::vector{SourceID::claudeDesktop, SourceID::cursor, SourceID::localModels}));
        QVERIFY(sources(SidebarSection::developerAgents, false).empty());
        QCOMPARE(sources(SidebarSection::developerAgents, true).size(), std::size_t(8));
    }
};

SORVALINE_APP_TEST_MAIN(DisplayTextsTest)
#include "DisplayTextsTest.moc"
