/*
 * Checks the way from a key with typed values to the text on screen. A LocalizationValue gives the
 * key and its arguments; Copy::localized looks the key up in the JSON tables of a language, picks
 * a plural form by the count, compares the placeholders and puts the values in once. When a step
 * finds nothing it can use, the English text is shown. Most tests pass their own tables and
 * locale, while the others depend on the locale override of the thread or on the default locale of
 * the process and put these back.
 */
#include "TempDir.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"
#include "texts/PlaceholderFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

// A folder of string tables written by the test, one JSON text per language.
struct Tables {
    // Belongs to the object, so a test keeps the Tables in scope for as long as it uses tables
    // made from them.
    test::TempDir dir;
    // The first text of a pair becomes the file name, so "de_CH" is written to de_CH.json. The
    // second is written unchecked, which lets a test supply a broken table.
    Tables(std::initializer_list<std::pair<const char*, const char*>> files)
    {
        for (const auto& [language, json] : files)
            dir.writeFile(std::string(language) + ".json", json);
    }
    // Makes a new StringTables on the same folder with every call; the tests call it once and
    // share the result.
    StringTables tables() const { return StringTables(QString::fromStdString(dir.path().string())); }
};

} // namespace

TEST(LocalizationValueTest, LiteralPercentSignsAreDoubledOnlyWhenAValueIsInserted)
{
    // The percent sign comes before the value is appended, and the key must still have it doubled.
    // Whether to double therefore depends on the finished value and not on the moment a literal is
    // added.
    const auto withValue = LocalizationValue().appendLiteral(u"100% of ").appendString(u"x"_s).appendLiteral(u" %d");
    // "100% of " becomes "100%% of ", the value becomes %@, and " %d" becomes " %%d", so the
    // literal %d cannot be taken for a second placeholder.
    EXPECT_EQ(withValue.key(), u"100%% of %@ %%d"_s);
    EXPECT_EQ(Copy::localized(withValue), u"100% of x %d"_s);

    const auto literalOnly = LocalizationValue().appendLiteral(u"50% done");
    // Without a value nothing is substituted, so a doubled sign would have nothing to turn it back
    // into one.
    EXPECT_EQ(literalOnly.key(), u"50% done"_s);
    EXPECT_EQ(Copy::localized(literalOnly), u"50% done"_s);

    const auto typed = LocalizationValue().appendInt64(3).appendLiteral(u" of ").appendInt32(4);
    // The width of the integer is part of the key: 64 bits give %lld and 32 bits give %d. A table
    // entry written with the other one would not be found.
    EXPECT_EQ(typed.key(), u"%lld of %d"_s);
    EXPECT_EQ(Copy::localized(typed), u"3 of 4"_s);
}

TEST(CopyLocalizedTest, DoubledPercentAfterAnIntegerReadsAsOnePercentSign)
{
    // In the key "%lld%% of the disk is free." the first part takes the 50 and the %% after it
    // becomes one sign.
    EXPECT_EQ(Copy::diskFreePercent(50), u"50% of the disk is free."_s);
    EXPECT_EQ(Copy::diskFreePercent(-3), u"-3% of the disk is free."_s);
}

TEST(CopyLocalizedTest, ArgumentsThatLookLikeFormatsComeOutVerbatim)
{
    // Holds plain, positional and Qt-style markers, a doubled sign and a lone one at the end. A
    // second pass over the finished text, or QString::arg, would change at least one of them.
    const QString title = u"Evil %@ %1 %1$@ %lld %d %% 100%"_s;
    EXPECT_EQ(Copy::appRunningLock(title), title + u" is running. Close it to clean this up."_s);
    EXPECT_EQ(Copy::prefixedTitle(u"Folder "_s, title), u"Folder "_s + title);
    EXPECT_EQ(Copy::localizedLabel(title), title);
    // A prefix that holds a percent sign is literal text, not a placeholder.
    EXPECT_EQ(Copy::prefixedTitle(u"100% %@ "_s, u"x"_s), u"100% %@ x"_s);
}

TEST(CopyLocalizedTest, TableTranslationIsUsedWithArgumentsInOnePass)
{
    // The second entry swaps its values with positions, and the last sets a space before the
    // percent sign, as German does.
    Tables files{{"de", R"({"%@ is running. Close it to clean this up.": "%@ läuft. Schließe es.",
                         "%@ grew by %@ in the last 7 days.": "In 7 Tagen um %2$@ gewachsen: %1$@.",
                         "Trash": "Papierkorb",
                         "%lld%% of the disk is free.": "%lld %% frei."})"}};
    const StringTables tables = files.tables();
    const QLocale german(QLocale::German, QLocale::Germany);

    // Hands over tables and locale, so the result depends on neither the built-in tables nor the
    // default locale.
    auto tr = [&](const LocalizationValue& value) { return Copy::localized(value, tables, german); };
    EXPECT_EQ(tr(LocalizationValue(u"Trash"_s)), u"Papierkorb"_s);
    // %2$@ in the name is a well-formed placeholder. It stays because inserted values are not read
    // again.
    EXPECT_EQ(tr(LocalizationValue(u"%@ is running. Close it to clean this up."_s, {u"Cursor %2$@"_s})),
              u"Cursor %2$@ läuft. Schließe es."_s);
    // %2$@ takes the second argument, "3 GB", although it comes first in the German sentence.
    EXPECT_EQ(tr(LocalizationValue(u"%@ grew by %@ in the last 7 days."_s, {u"Xcode"_s, u"3 GB"_s})),
              u"In 7 Tagen um 3 GB gewachsen: Xcode."_s);
    EXPECT_EQ(tr(LocalizationValue(u"%lld%% of the disk is free."_s, {qint64(7)})), u"7 % frei."_s);
    // A key the table lacks shows the English text.
    EXPECT_EQ(tr(LocalizationValue(u"Not used for %lld days."_s, {qint64(9)})), u"Not used for 9 days."_s);
    // English is the key itself, whatever tables exist.
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Trash"_s), tables, QLocale(QLocale::English)), u"Trash"_s);
}

TEST(CopyLocalizedTest, TranslationWhosePlaceholdersDifferFromTheKeyFallsBackToEnglish)
{
    const QString key = u"%lld Claude Code sessions from %@, last changed in %@, with their attachments."_s;
    // The types follow the key: a 64-bit integer and two strings. "%@app" looks like a
    // placeholder, to show that values are left out of the comparison with the translation.
    const std::vector<LocalizationValue::Argument> args = {qint64(4), u"%@app"_s, u"May"_s};
    const QString english = u"4 Claude Code sessions from %@app, last changed in May, with their attachments."_s;

    struct Case {
        const char* name;
        QString translation;
        QString expected;
    };
    // A translation has to use each argument once and with the key's type; the order is free when
    // all of its placeholders carry positions. "%lld %2$@ %3$@" would reach all three values, but
    // mixing both styles is refused. So is a lone percent sign, even where the placeholders are
    // right. A refused translation is dropped whole, so no half-filled sentence is shown.
    const std::vector<Case> cases = {
        {"same placeholders", u"%lld Sitzungen aus %@ (%@)."_s, u"4 Sitzungen aus %@app (May)."_s},
        {"reordered", u"%3$@: %1$lld aus %2$@."_s, u"May: 4 aus %@app."_s},
        {"one placeholder missing", u"%lld Sitzungen aus %@."_s, english},
        {"one placeholder too many", u"%lld aus %@ in %@ %@."_s, english},
        {"wrong integer width", u"%d Sitzungen aus %@ (%@)."_s, english},
        {"string for an integer", u"%@ Sitzungen aus %@ (%@)."_s, english},
        {"stray percent sign", u"%lld Sitzungen aus %@ (%@) 100%."_s, english},
        {"Qt-style marker", u"%1 Sitzungen aus %@ (%@)."_s, english},
        {"positional beyond the arguments", u"%1$lld %2$@ %4$@"_s, english},
        {"plain and positional mixed", u"%lld %2$@ %3$@"_s, english},
    };
    for (const Case& c : cases) {
        // QJsonDocument does the quoting, so a translation may hold any character without breaking
        // the file.
        const std::string json = QJsonDocument(QJsonObject{{key, c.translation}}).toJson().toStdString();
        // A new folder for each case, as all of them write the same fr.json.
        test::TempDir dir;
        dir.writeFile("fr.json", json);
        const StringTables tables(QString::fromStdString(dir.path().string()));
        EXPECT_EQ(Copy::localized(LocalizationValue(key, args), tables, QLocale(QLocale::French)), c.expected) << c.name;
    }
}

TEST(CopyLocalizedTest, TranslationOfAPlainTextIsShownAsWrittenUnlessItAsksForValues)
{
    // "Corbeille 100%" would be refused for a text with values. Without values nothing is
    // substituted, so the lone sign does no harm. "%@" in the other entry asks for a value that
    // does not exist, and the English "Logs" is shown.
    Tables files{{"fr", R"({"Trash": "Corbeille 100%", "Logs": "Journaux %@"})"}};
    const StringTables tables = files.tables();
    const QLocale french(QLocale::French);
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Trash"_s), tables, french), u"Corbeille 100%"_s);
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Logs"_s), tables, french), u"Logs"_s);
}

TEST(StringTablesTest, RegionalTableFirstThenItsLanguageButNeverAnotherLanguage)
{
    // "Trash" stands in two German tables to show which one wins, "Logs" only in the general one,
    // and "Cursor cache" only in French.
    Tables files{{"de", R"({"Trash": "Papierkorb", "Logs": "Protokolle"})"},
                 {"de_CH", R"({"Trash": "Abfall"})"},
                 {"fr", R"({"Cursor cache": "Cache de Cursor"})"},
                 {"it", "this is not JSON"}};
    const StringTables tables = files.tables();
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    EXPECT_EQ(tables.translation(u"Trash"_s, swiss), u"Abfall"_s);
    EXPECT_EQ(tables.translation(u"Logs"_s, swiss), u"Protokolle"_s);
    // The French table has this key, but a Swiss German reader must not get a French text.
    EXPECT_EQ(tables.translation(u"Cursor cache"_s, swiss), std::nullopt);
    // A table that is not valid JSON acts like a missing one: no translation and no exception.
    EXPECT_EQ(tables.translation(u"Trash"_s, QLocale(QLocale::Italian)), std::nullopt);
    EXPECT_EQ(tables.translation(u"Trash"_s, QLocale(QLocale::Japanese)), std::nullopt);
    EXPECT_EQ(StringTables(u"/nonexistent/folder"_s).translation(u"Trash"_s, swiss), std::nullopt);
}

TEST(StringTablesTest, ManyThreadsShareOneTable)
{
    Tables files{{"de", R"({"%@ cache": "%@-Cache"})"}};
    const StringTables tables = files.tables();
    std::vector<std::jthread> threads;
    // One counter per thread, made before the threads start, so they write to separate elements
    // without a lock and the vector does not move under them.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The number t is copied because the loop goes on changing its own; tables and wrong are
        // shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const QString out = Copy::localized(LocalizationValue(u"%@ cache"_s, {QString::number(i)}), tables,
                                                    QLocale(QLocale::German));
                if (out != QString::number(i) + u"-Cache"_s)
                    ++wrong[size_t(t)];
            }
        });
    }
    // Destroying a jthread joins it, so the counters are final when they are compared. It also has
    // to happen before the end of the scope, where `wrong` is destroyed ahead of `threads`.
    threads.clear();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(LocaleOverrideTest, AppliesToItsOwnThreadOnlyAndIsHandedOnExplicitly)
{
    // The checks below mean nothing if an earlier test left an override behind, so the test stops
    // here in that case.
    ASSERT_EQ(Copy::localeOverride(), std::nullopt);
    {
        Copy::LocaleOverride german(QLocale(QLocale::German));
        ASSERT_EQ(Copy::localeOverride(), QLocale(QLocale::German));

        // Starts with a locale, so that the empty result can come only from the worker's own
        // write.
        std::optional<QLocale> seenByPlainWorker = QLocale(QLocale::C);
        std::thread([&] { seenByPlainWorker = Copy::localeOverride(); }).join();
        EXPECT_EQ(seenByPlainWorker, std::nullopt);

        std::optional<QLocale> seenByHandedWorker;
        // Read on this thread and copied into the lambda, because the worker itself would see no
        // override.
        const auto handed = Copy::localeOverride();
        std::thread([&, handed] {
            // Takes the optional as it is, so the caller need not test whether an override was
            // set.
            Copy::LocaleOverride inherit(handed);
            seenByHandedWorker = Copy::localeOverride();
        }).join();
        EXPECT_EQ(seenByHandedWorker, QLocale(QLocale::German));

        {
            Copy::LocaleOverride french(QLocale(QLocale::French));
            EXPECT_EQ(Copy::localeOverride(), QLocale(QLocale::French));
        }
        // The end of the inner scope brings back the outer override and does not clear it.
        EXPECT_EQ(Copy::localeOverride(), QLocale(QLocale::German));
    }
    EXPECT_EQ(Copy::localeOverride(), std::nullopt);
}

TEST(LocaleOverrideTest, LanguageWithoutTableShowsEnglishAndBytesKeepTheProcessLocale)
{
    // Takes the default locale of this moment, so it must stand before the call that changes it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        Copy::LocaleOverride german(QLocale(QLocale::German, QLocale::Germany));
        // There is no German text to show, so the words are English. The size is "1.5 MB" with a
        // point, since it follows the default locale and not the override, which would write a
        // comma.
        EXPECT_EQ(Copy::cleanupMovedBody(2, 1'500'000), u"Moved 2 items (1.5 MB) to quarantine."_s);
    }
    QLocale::setDefault(previous);
}

TEST(PlaceholderFormatTest, ParsesPlainAndPositionalPlaceholders)
{
    using PlaceholderFormat::Placeholder;
    using PlaceholderFormat::Type;
    // Indexes count from 0 and %% takes none, so %@ after "%lld%%" has index 1.
    EXPECT_EQ(PlaceholderFormat::parse(u"%lld%% of %@ and %d"),
              (std::vector<Placeholder>{{0, Type::int64}, {1, Type::string}, {2, Type::int32}}));
    // Positions in the text count from 1 and indexes from 0: %2$d is index 1. The result keeps the
    // order of the text.
    EXPECT_EQ(PlaceholderFormat::parse(u"%2$d then %1$@"),
              (std::vector<Placeholder>{{1, Type::int32}, {0, Type::string}}));
    // There is no position 0; subtracting one would give an index before the first argument.
    EXPECT_EQ(PlaceholderFormat::parse(u"%0$@"), std::nullopt);
    EXPECT_EQ(PlaceholderFormat::parse(u"ends in %"), std::nullopt);
    EXPECT_EQ(PlaceholderFormat::parse(u"%s"), std::nullopt);
}

TEST(PlaceholderFormatTest, SubstitutesOnceAndLeavesWhatItCannotFillAsWritten)
{
    // The first %@ is replaced by a value that reads "%@", and the second has no argument left and
    // stays. Both look alike in the result, and neither is filled again.
    EXPECT_EQ(PlaceholderFormat::substitute(u"%@ and %@", {u"%@"_s}), u"%@ and %@"_s);
    // Two signs inside a value stay two; only %% in the format itself is reduced to one.
    EXPECT_EQ(PlaceholderFormat::substitute(u"%@ and %@", {u"a%"_s, u"%%"_s}), u"a% and %%"_s);
    EXPECT_EQ(PlaceholderFormat::substitute(u"100%", {}), u"100%"_s);
}

TEST(CopyPluralTest, TheCountSelectsTheFormByTheTablesLanguage)
{
    // The raw strings here need the delimiter json: forms such as "%lld dni (few)" contain a
    // bracket followed by a quote, which would end a plain raw string early.
    Tables files{{"en", R"json({"Not used for %lld days.": {"one": "Not used for %lld day.", "other": "Not used for %lld days."},
                          "Trash": "Rubbish"})json"},
                 {"pl", R"json({"Not used for %lld days.": {"one": "%lld dzień", "few": "%lld dni (few)",
                                                        "many": "%lld dni (many)", "other": "%lld dnia"}})json"},
                 {"fr", R"json({"Not used for %lld days.": {"one": "%lld jour", "other": "%lld jours"}})json"},
                 {"ja", R"json({"Not used for %lld days.": {"other": "%lld日"}})json"}};
    const StringTables tables = files.tables();
    const QString key = u"Not used for %lld days."_s;
    struct Case {
        QLocale locale;
        qint64 count;
        QString expected;
    };
    // The rule belongs to the language and not to the number alone. In Polish 3 and 22 take "few",
    // as they end in 2 to 4 and are not 12 to 14, while 5 takes "many". The C locale is treated as
    // English. For Italian the English table supplies both the words and the rule, so 1 still
    // gives "1 day".
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1, u"Not used for 1 day."_s},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, u"Not used for 0 days."_s},
        {QLocale(QLocale::English, QLocale::UnitedStates), 2, u"Not used for 2 days."_s},
        {QLocale::c(), 1, u"Not used for 1 day."_s},
        // French counts 0 as singular, Polish has four forms, Japanese one.
        {QLocale(QLocale::French), 0, u"0 jour"_s},
        {QLocale(QLocale::French), 2, u"2 jours"_s},
        {QLocale(QLocale::Polish), 1, u"1 dzień"_s},
        {QLocale(QLocale::Polish), 3, u"3 dni (few)"_s},
        {QLocale(QLocale::Polish), 5, u"5 dni (many)"_s},
        {QLocale(QLocale::Polish), 22, u"22 dni (few)"_s},
        {QLocale(QLocale::Japanese), 1, u"1日"_s},
        // A language without a table shows English, with English forms.
        {QLocale(QLocale::Italian), 1, u"Not used for 1 day."_s},
        {QLocale(QLocale::Italian), 3, u"Not used for 3 days."_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Copy::localized(LocalizationValue(key, {c.count}), tables, c.locale), c.expected)
            << c.locale.name().toStdString() << " " << c.count;
    }
    // English plain texts stay the keys; a text without arguments is never counted.
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Trash"_s), tables, QLocale(QLocale::English)), u"Trash"_s);
}

TEST(CopyPluralTest, TheFirstCountSelectsAndBrokenFormsFallBack)
{
    // Two entries are sound. In the others, a form lacks %@, "other" is missing, or "other" is a
    // list instead of a text.
    Tables files{{"en", R"json({"%@ has not been used for %lld days.": {"one": "%@ has not been used for %lld day.",
                                                                   "other": "%@ has not been used for %lld days."},
                          "Moved %lld items (%@) to quarantine.": {"one": "Moved %lld item.",
                                                                  "other": "Moved %lld items (%@) to quarantine."},
                          "%lld of %lld files": {"one": "%lld of %lld file", "other": "%lld of %lld files"},
                          "Archived %lld items (%@).": {"one": "Archived %lld item (%@)."},
                          "%lld untracked files": {"one": "%lld untracked file", "other": ["not", "text"]}})json"}};
    const StringTables tables = files.tables();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Passes the English table explicitly, so the plural forms come from the test and not from the
    // built-in table.
    auto tr = [&](const QString& key, std::vector<LocalizationValue::Argument> arguments) {
        return Copy::localized(LocalizationValue(key, std::move(arguments)), tables, english);
    };
    // The name is no count, and a name that looks like a format stays as it is.
    EXPECT_EQ(tr(u"%@ has not been used for %lld days."_s, {u"%lld %@ 1"_s, qint64(1)}),
              u"%lld %@ 1 has not been used for 1 day."_s);
    // The first count decides.
    EXPECT_EQ(tr(u"%lld of %lld files"_s, {qint64(1), qint64(5)}), u"1 of 5 file"_s);
    // With 5 first the plural is taken, although the second count is 1.
    EXPECT_EQ(tr(u"%lld of %lld files"_s, {qint64(5), qint64(1)}), u"5 of 1 files"_s);
    // A form that drops a value is not used: the English key shows instead.
    EXPECT_EQ(tr(u"Moved %lld items (%@) to quarantine."_s, {qint64(1), u"2 GB"_s}), u"Moved 1 items (2 GB) to quarantine."_s);
    // Plural forms without "other", or with a form that is no text, are not read.
    EXPECT_EQ(tr(u"Archived %lld items (%@)."_s, {qint64(1), u"2 GB"_s}), u"Archived 1 items (2 GB)."_s);
    // The form for one is fine by itself, but the broken "other" makes the whole entry unusable,
    // so the key's plural shows even for 1.
    EXPECT_EQ(tr(u"%lld untracked files"_s, {qint64(1)}), u"1 untracked files"_s);
}

// Every counted text of the catalogue that can count one has its singular in the compiled English table.
TEST(CopyPluralTest, TheCataloguesCountedTextsReadInTheSingularForOne)
{
    // Has to stand before the table of cases, because the texts are made while that table is being
    // filled.
    const Copy::LocaleOverride english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        QString one;
        QString two;
        QString expectedOne;
    };
    // Expected sizes come from Copy::formatBytes(0), since the override does not reach the way
    // sizes are written and a fixed "0 bytes" would tie the test to the default locale. Texts with
    // two counts get 1 for both, so each noun has to be singular: "1 changed tracked file and 1
    // untracked file".
    const Case cases[] = {
        {Copy::notUsedForDays(1), Copy::notUsedForDays(2), u"Not used for 1 day."_s},
        {Copy::restoredFoldersRecreated(1), Copy::restoredFoldersRecreated(2),
         u"Restored. 1 folder that was no longer there was created again."_s},
        {Copy::staleWorktreeRecordsTitle(1, u"app"_s), Copy::staleWorktreeRecordsTitle(2, u"app"_s),
         u"1 stale worktree record in app"_s},
        {Copy::untouchedLargeBody(u"Xcode"_s, 1), Copy::untouchedLargeBody(u"Xcode"_s, 2),
         u"Xcode has not been used for 1 day."_s},
        {Copy::lastTimeMachineBackup(1), Copy::lastTimeMachineBackup(2), u"Last Time Machine backup was 1 day ago."_s},
        {Copy::worktreeChangedRecently(1), Copy::worktreeChangedRecently(2),
         u"Changed in the last 1 day. It becomes available once it stays unchanged that long."_s},
        {Copy::snapshotsPurgeableLine(1, 0), Copy::snapshotsPurgeableLine(2, 0),
         u"1 snapshot \u00B7 part of "_s + Copy::formatBytes(0) + u" purgeable space"_s},
        {Copy::cleanupMovedBody(1, 0), Copy::cleanupMovedBody(2, 0),
         u"Moved 1 item ("_s + Copy::formatBytes(0) + u") to quarantine."_s},
        {Copy::cleanupArchivedBody(1, 0), Copy::cleanupArchivedBody(2, 0),
         u"Archived 1 item ("_s + Copy::formatBytes(0) + u")."_s},
        {Copy::claudeSessionGroupWhat(1, u"p"_s, u"May"_s), Copy::claudeSessionGroupWhat(2, u"p"_s, u"May"_s),
         u"1 Claude Code session from p, last changed in May, with its attachments."_s},
        {Copy::archiveSavedHoldsFull(1), Copy::archiveSavedHoldsFull(2),
         u"The archive is saved and holds a full copy. 1 location is still on disk, in full or in part. You can keep "
         u"it. To restore from the archive later, first move it out of this location."_s},
        {Copy::archiveSavedHoldsFullCopy(1), Copy::archiveSavedHoldsFullCopy(2),
         u"The archive is saved and holds a full copy. Nothing was deleted, and 1 location is still on disk. You can "
         u"keep it. To restore from the archive later, first move it out of this location."_s},
        {Copy::worktreeUncommittedLock(1, 1), Copy::worktreeUncommittedLock(2, 2),
         u"1 changed tracked file and 1 untracked file are not committed. Commit them to make this worktree available."_s},
        {Copy::worktreeArtifactsFate(1, 1, 0), Copy::worktreeArtifactsFate(2, 2, 0),
         u"1 file that is not build output (like .env) goes to quarantine for 7 days. Build output (1 item, "_s +
             Copy::formatBytes(0) + u") is deleted."_s},
        {Copy::worktreeIfRemoved(std::nullopt, false, Integration{}, 1, 0, 0),
         Copy::worktreeIfRemoved(std::nullopt, false, Integration{}, 2, 0, 0),
         u"git worktree remove deletes this folder directly, without quarantine. No branch is checked out here. 1 "
         u"ignored file or folder ("_s + Copy::formatBytes(0) + u") is deleted with it."_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.one, c.expectedOne);
        // Two takes the key's own text, not the singular.
        EXPECT_NE(c.two, c.one);
        // A text that differs from the singular could still have lost its number, so the 2 itself
        // must be there.
        EXPECT_TRUE(c.two.contains(u'2')) << c.two.toStdString();
    }
}
