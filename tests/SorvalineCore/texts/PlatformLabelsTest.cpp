// The window's texts that name the Mac name what a Linux desktop has there, texts of steps it never reaches
// stay as written, and no other text changes.
#include "texts/Copy.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"
#include "texts/PlaceholderFormat.h"
#include "texts/PlatformLabels.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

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
        {u"Adds coding agents, worktrees, Xcode, simulators, package caches and Docker. Applies to the next scan."_s,
         u"Adds coding agents, worktrees, package caches, build artifacts, editor caches, Android emulators and Docker. "
         u"Applies to the next scan."_s},
        {u"See what is filling your Mac"_s, u"See what is filling your computer"_s},
        {u"The scan only reads sizes. Nothing leaves this Mac."_s, u"The scan only reads sizes. Nothing leaves this computer."_s},
        {u"The server runs on this Mac and talks only through standard input and output."_s,
         u"The server runs on this computer and talks only through standard input and output."_s},
        {u"Some files here could not be read. Grant Full Disk Access to include it."_s, u"Some files here could not be read."_s},
        {u"iPhone and iPad backups that Finder made on this Mac."_s, u"iPhone and iPad backups made on this computer."_s},
        {u"Each permission gets its own short screen, so you know which macOS windows to expect."_s,
         u"No permission screens: the first launch opens on a welcome screen, and no system window asks for access."_s},
        {u"A running Claude Code, Codex, Cursor or Xcode process is using this worktree. Close it to clean this up."_s,
         u"A running Claude Code or Codex process is using this worktree. Close it to clean this up."_s},
        {u"Notifications are off for %@. Alerts still appear in the menu bar."_s,
         u"Notifications are off for %@. Alerts still appear in its tray icon\u2019s menu, on desktops that show a tray."_s},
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
    EXPECT_EQ(Copy::runningClaudeCodeCodex(),
              here(u"A running Claude Code, Codex, Cursor or Xcode process is using this worktree. Close it to clean this up."_s));
#if !defined(__APPLE__)
    EXPECT_EQ(Copy::iPhoneIPadBackupsFinder(), u"iPhone and iPad backups made on this computer."_s);
    EXPECT_EQ(Copy::bucketTitle(Bucket::needs), u"Your computer needs this"_s);
    EXPECT_EQ(Copy::runningClaudeCodeCodex(),
              u"A running Claude Code or Codex process is using this worktree. Close it to clean this up."_s);
    EXPECT_EQ(Copy::localized(LocalizationValue(u"Scan this Mac (%@)"_s, {u"Ctrl+R"_s})), u"Scan this computer (Ctrl+R)"_s);
#endif
}

namespace {

// The names a Linux user has no use for: the Mac itself, its system, its file manager, the places of
// its settings and its menu bar (a Linux desktop keeps a tray, when it has one).
const QRegularExpression macNames(
    uR"(\bMacs?\b|\bMAC\b|macOS|Finder|System Settings|Login Items|Full Disk Access|Privacy & Security|Time Machine|\b[Mm]enu [Bb]ar\b)"_s);

// Every string literal of a source file, adjacent pieces joined as the compiler or QML joins them, with
// their escapes read: C++ prefixes and raw strings, hexadecimal, octal and universal escapes, and in QML
// single quotes and template literals, whose substitutions are read as code of their own.
class LiteralReader {
public:
    LiteralReader(const QString& source, bool qml) : s_(source), qml_(qml) {}

    QStringList read()
    {
        code(false);
        return found_;
    }

private:
    // What a literal's characters become: bytes, read as UTF-8 at the end, for a narrow C++ literal,
    // whose escapes give bytes; code units or points for the others.
    class Text {
    public:
        explicit Text(bool bytes) : bytes_(bytes) {}
        void source(const QString& characters)
        {
            if (bytes_)
                narrow_ += characters.toUtf8();
            else
                wide_ += characters;
        }
        void codePoint(char32_t point)
        {
            const char32_t one[] = {point};
            source(QString::fromUcs4(one, 1));
        }
        void unit(std::uint32_t value)
        {
            if (bytes_)
                narrow_ += char(value & 0xff);
            else
                codePoint(char32_t(value));
        }
        QString done() const { return bytes_ ? QString::fromUtf8(narrow_) : wide_; }

    private:
        bool bytes_;
        QByteArray narrow_;
        QString wide_;
    };

    QChar at(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }
    static bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    static bool isOctal(QChar c) { return c >= u'0' && c <= u'7'; }
    static bool isHex(QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

    // Code up to its end, or, in a template's substitution, up to and past the brace that closes it.
    void code(bool substitution)
    {
        int depth = 0;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'/' && at(i_ + 1) == u'/') {
                i_ = s_.indexOf(u'\n', i_);
                i_ = i_ < 0 ? s_.size() : i_;
            } else if (c == u'/' && at(i_ + 1) == u'*') {
                i_ = s_.indexOf(u"*/"_s, i_ + 2);
                i_ = i_ < 0 ? s_.size() : i_ + 2;
            } else if (substitution && (c == u'{' || c == u'}')) {
                ++i_;
                if (c == u'{')
                    ++depth;
                else if (depth-- == 0)
                    return;
            } else if (isWordCharacter(c)) {
                word();
            } else if (c == u'\'' && !qml_) {
                character();
            } else if (c == u'"' || (qml_ && (c == u'\'' || c == u'`'))) {
                text(QString());
            } else {
                ++i_;
            }
        }
    }

    // A name or a number; in C++ a prefix that opens a literal.
    void word()
    {
        const qsizetype from = i_;
        const bool number = s_[i_].isDigit();
        while (i_ < s_.size() && (isWordCharacter(s_[i_]) || (number && (s_[i_] == u'.' || (s_[i_] == u'\'' && isWordCharacter(at(i_ + 1)))))))
            ++i_;
        if (qml_ || number)
            return;
        const QString prefix = s_.mid(from, i_ - from);
        if (at(i_) == u'"' && isLiteralPrefix(prefix))
            text(prefix);
        else if (at(i_) == u'\'' && !prefix.endsWith(u'R') && isLiteralPrefix(prefix))
            character();
    }

    static bool isLiteralPrefix(const QString& word)
    {
        static const QStringList prefixes{u"u"_s, u"u8"_s, u"U"_s, u"L"_s, u"R"_s, u"uR"_s, u"u8R"_s, u"UR"_s, u"LR"_s};
        return prefixes.contains(word);
    }

    // A C++ character literal: a '"' in it must not open a text.
    void character()
    {
        ++i_;
        while (i_ < s_.size() && s_[i_] != u'\'' && s_[i_] != u'\n')
            i_ += s_[i_] == u'\\' ? 2 : 1;
        ++i_;
    }

    // A text from its opening quote (its C++ prefix read already) with the pieces that continue it.
    void text(QString prefix)
    {
        QString joined;
        for (;;) {
            const QChar quote = s_[i_];
            if (prefix.endsWith(u'R'))
                joined += raw();
            else if (quote == u'`')
                joined += templateLiteral();
            else
                joined += quoted(quote, !qml_ && (prefix.isEmpty() || prefix == u"u8"));
            const std::optional<QString> next = continuation();
            if (!next)
                break;
            prefix = *next;
        }
        found_.append(joined);
    }

    // Where the next piece of the same text starts, with its prefix: after blanks, and in QML a "+".
    std::optional<QString> continuation()
    {
        qsizetype j = i_;
        bool plus = false;
        while (j < s_.size() && (s_[j].isSpace() || (qml_ && !plus && s_[j] == u'+'))) {
            plus = plus || s_[j] == u'+';
            ++j;
        }
        if (qml_) {
            if (!plus || !(at(j) == u'"' || at(j) == u'\'' || at(j) == u'`'))
                return std::nullopt;
            i_ = j;
            return QString();
        }
        qsizetype k = j;
        while (k < s_.size() && isWordCharacter(s_[k]))
            ++k;
        const QString prefix = s_.mid(j, k - j);
        if (at(k) != u'"' || !(prefix.isEmpty() || isLiteralPrefix(prefix)))
            return std::nullopt;
        i_ = k;
        return prefix;
    }

    // R"delimiter( … )delimiter": nothing inside is an escape.
    QString raw()
    {
        const qsizetype open = s_.indexOf(u'(', i_);
        if (open < 0) {
            i_ = s_.size();
            return {};
        }
        const QString close = u')' + s_.mid(i_ + 1, open - i_ - 1) + u'"';
        const qsizetype end = s_.indexOf(close, open + 1);
        const QString content = s_.mid(open + 1, (end < 0 ? s_.size() : end) - open - 1);
        i_ = end < 0 ? s_.size() : end + close.size();
        return content;
    }

    // `…${expression}…`: the text as written, its substitutions read as code for their own texts.
    QString templateLiteral()
    {
        Text piece(false);
        ++i_;
        while (i_ < s_.size() && s_[i_] != u'`') {
            if (s_[i_] == u'$' && at(i_ + 1) == u'{') {
                const qsizetype from = i_;
                i_ += 2;
                code(true);
                piece.source(s_.mid(from, i_ - from));
            } else if (s_[i_] == u'\\') {
                escape(piece, true);
            } else {
                piece.source(s_.mid(i_++, 1));
            }
        }
        ++i_;
        return piece.done();
    }

    QString quoted(QChar quote, bool bytes)
    {
        Text piece(bytes);
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != u'\n') {
            if (s_[i_] == u'\\')
                escape(piece, qml_);
            else
                piece.source(s_.mid(i_++, 1));
        }
        ++i_;
        return piece.done();
    }

    // The escape at the backslash, as C++ or JavaScript reads it.
    void escape(Text& piece, bool script)
    {
        const QChar e = at(i_ + 1);
        i_ += 2;
        const auto digits = [&](auto accepts, int most, int base) {
            std::uint32_t value = 0;
            for (int n = 0; n < most && accepts(at(i_)); ++n)
                value = value * std::uint32_t(base) + std::uint32_t(QString(s_[i_++]).toUInt(nullptr, base));
            return value;
        };
        const auto hex = [](QChar c) { return isHex(c); };
        if (e == u'x') {
            piece.unit(digits(hex, script ? 2 : 1000, 16));
        } else if (e == u'u' && script && at(i_) == u'{') {
            ++i_;
            piece.codePoint(char32_t(digits(hex, 8, 16)));
            ++i_;
        } else if (e == u'u' || e == u'U') {
            const std::uint32_t value = digits(hex, e == u'u' ? 4 : 8, 16);
            if (script)
                piece.unit(value);
            else
                piece.codePoint(char32_t(value));
        } else if (isOctal(e)) {
            // C++ reads up to three digits; JavaScript as many as stay below 256.
            --i_;
            const int most = script && e > u'3' ? 2 : 3;
            piece.unit(digits([](QChar c) { return isOctal(c); }, most, 8));
        } else if (e == u'\n') {
            // A line continued.
        } else {
            static const QString from = u"ntrabfv"_s;
            static const QString to = u"\n\t\r\a\b\f\v"_s;
            const qsizetype simple = from.indexOf(e);
            piece.source(simple >= 0 ? QString(to[simple]) : QString(e));
        }
    }

    const QString& s_;
    const bool qml_;
    qsizetype i_ = 0;
    QStringList found_;
};

QStringList literalsOf(const QString& source, bool qml)
{
    return LiteralReader(source, qml).read();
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
            // Also the Mac's texts that name no Mac but things the table words for Linux.
            for (const QString& text : literalsOf(source, extension == ".qml"))
                if (text.contains(macNames) || PlatformLabels::keyHere(text, PlatformLabels::linuxDesktop()) != text)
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

// A text in any form the compiler or QML reads is read as it will be shown, so a Mac word written in one
// of the less common forms is found all the same.
TEST(PlatformLabelsTest, TheSourceReaderReadsRawStringsEscapesAndTemplates)
{
    const struct {
        const char* form;
        QString source;
        bool qml;
        QStringList texts;
    } rows[] = {
        {"a raw string", uR"--(f(R"x(Show in "Finder" \n)x"); g("next");)--"_s, false,
         {u"Show in \"Finder\" \\n"_s, u"next"_s}},
        {"a raw string over lines, with a prefix, joined to the next piece", uR"--(f(u8R"(Free
on )" u"this Mac"_s);)--"_s, false, {u"Free\non this Mac"_s}},
        {"hexadecimal escapes", uR"(f("Free on this \x4d" "ac");)"_s, false, {u"Free on this Mac"_s}},
        {"hexadecimal escapes of UTF-8 bytes", uR"(f("Your \x4d\x61\x63\xe2\x80\x99s disk");)"_s, false,
         {u"Your Mac\u2019s disk"_s}},
        {"hexadecimal escapes of a wide literal", uR"(f(u"\x46inder\x2019s"_s);)"_s, false, {u"Finder\u2019s"_s}},
        {"octal escapes", uR"(f("Free on this \115ac\0567");)"_s, false, {u"Free on this Mac.7"_s}},
        {"QML hexadecimal escapes", uR"(text: "Show in \x46inder")"_s, true, {u"Show in Finder"_s}},
        {"QML octal escapes", uR"(text: 'Free on this \115ac')"_s, true, {u"Free on this Mac"_s}},
        {"a QML template literal", uR"(text: `Free on
this ${Texts.size("disk")} Mac` + "!"; other: "x")"_s, true,
         {u"disk"_s, u"Free on\nthis ${Texts.size(\"disk\")} Mac!"_s, u"x"_s}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form);
        const QStringList read = literalsOf(row.source, row.qml);
        EXPECT_EQ(read, row.texts) << qPrintable(read.join(u" | "_s));
        EXPECT_TRUE(std::ranges::any_of(read, [](const QString& text) { return text.contains(macNames); }))
            << "no Mac word is found";
    }
}
