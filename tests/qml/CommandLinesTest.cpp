#include "viewmodels/CommandLines.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// One unit per character, so widths read as character counts.
double characters(QStringView run)
{
    return double(run.size());
}

struct WrapCase {
    const char* name;
    QString text;
    double width;
    QString expected;
};

class CommandLinesWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(CommandLinesWrap, BreaksOnlyBetweenWords)
{
    const WrapCase& c = GetParam();
    const QString shown = CommandLines::wrapped(c.text, c.width, characters);
    EXPECT_EQ(shown.toStdString(), c.expected.toStdString());
    const auto between = [&](qsizetype start, qsizetype end) {
        return CommandLines::textBetween(c.text, c.width, characters, start, end);
    };
    // Only spaces became line breaks, and only indents and breaks came in: the text is all there, in order.
    EXPECT_EQ(between(0, shown.size()).toStdString(), c.text.toStdString());
    // Any stretch of the shown text reads as the text's own characters.
    for (qsizetype start = 0; start <= shown.size(); ++start)
        for (qsizetype end = start; end <= shown.size(); ++end) {
            const QString part = between(start, end);
            ASSERT_TRUE(c.text.contains(part)) << start << " " << end;
            QString asShown = shown.mid(start, end - start);
            asShown.replace(u'\n', u' ');
            EXPECT_EQ(asShown.remove(u' '), QString(part).replace(u'\n', u' ').remove(u' ')) << start << " " << end;
        }
    // A selection cut anywhere in two copies as the two halves of the text: nothing twice, nothing lost.
    for (qsizetype cut = 0; cut <= shown.size(); ++cut)
        EXPECT_EQ((between(0, cut) + between(cut, shown.size())).toStdString(), c.text.toStdString()) << cut;
    // No line is wider than the box, unless not one character of it fits.
    for (const QString& line : shown.split(u'\n'))
        EXPECT_TRUE(characters(line) <= c.width || characters(line.trimmed().left(1)) > c.width) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLinesWrap,
    ::testing::Values(
        WrapCase{"fits", "ls -la /tmp", 11, "ls -la /tmp"},
        WrapCase{"greedy", "aa bb cc dd", 5, "aa bb\ncc dd"},
        WrapCase{"quotedPathWithSpacesStaysWhole", "sudo ln -sf '/Apps/My App/bin/tool' /usr/local/bin/tool", 30,
                 "sudo ln -sf\n'/Apps/My App/bin/tool'\n/usr/local/bin/tool"},
        WrapCase{"escapedSingleQuoteInsideQuotedPath", "x 'it'\\''s a/b' y", 14, "x\n'it'\\''s a/b'\ny"},
        WrapCase{"doubleQuotesWithAnEscapedQuote", "\"a \\\" b\" c d", 9, "\"a \\\" b\"\nc d"},
        // A word wider than the box breaks inside, after a "/" where that fills most of the line.
        WrapCase{"wordWiderThanTheBoxBreaksInside", "ab '/very/long/path' cd", 8, "ab\n'/very/\nlong/\npath' cd"},
        WrapCase{"lastWordWiderThanTheBox", "ab /very/long/path", 6, "ab\n/very/\nlong/\npath"},
        WrapCase{"wordWithoutASlashBreaksWhereTheBoxEnds", "abcdefghij", 4, "abcd\nefgh\nij"},
        WrapCase{"aSlashTooEarlyIsPassedOver", "a/bcdefghij k", 5, "a/bcd\nefghi\nj k"},
        WrapCase{"notOneCharacterFits", "ab c", 0.5, "ab\nc"},
        // The path of an indented JSON line: each line it breaks onto keeps the indent.
        WrapCase{"aPathWiderThanTheBoxKeepsTheIndent",
                 "{\n  \"command\": \"/home/someone/.local/libexec/sorvaline/sorvaline\",\n  \"args\": []\n}", 24,
                 "{\n  \"command\":\n  \"/home/someone/.local/\n  libexec/sorvaline/\n  sorvaline\",\n  \"args\": []\n}"},
        // A word too wide for an indented line, then two spaces: the break takes the last of them.
        WrapCase{"anIndentedWordTooWideThenTwoSpaces", " gaaa  gg", 4, " gaa\n a \n gg"},
        WrapCase{"runOfSpacesBreaksAtItsLastSpace", "aaa   bbb", 6, "aaa  \nbbb"},
        // An indented line keeps its indent where it wraps, and the indent counts in the width.
        WrapCase{"existingLinesStayAndIndentIsKeptWhereALineWraps",
                 "{\n  \"command\": \"/a b/c\",\n  \"args\": [\"mcp\"]\n}", 14,
                 "{\n  \"command\":\n  \"/a b/c\",\n  \"args\":\n  [\"mcp\"]\n}"},
        WrapCase{"indentCountsInTheWidth", "    aa bb cc", 10, "    aa bb\n    cc"},
        // An indent of half the box or more is not repeated: the lines after it would hold almost nothing.
        WrapCase{"wideIndentIsNotRepeated", "      aa bb cc", 10, "      aa\nbb cc"},
        WrapCase{"wideIndentIsNotRepeatedInsideAWord", "      aaaaaaaaaaaa", 10, "      aaaa\naaaaaaaa"},
        WrapCase{"quoteOpenAcrossALineBreak",
                 "git commit -m 'first line\nsecond line of the message here' --author 'A B <a@b>' --no-verify", 30,
                 "git commit -m 'first line\nsecond line of the message \nhere' --author 'A B <a@b>'\n--no-verify"},
        // A word of other blanks than spaces is a word like any other, not an indent: a break may follow it.
        WrapCase{"tabWordStartingALine", "aaaaaaaaaa \t bbbbbbbbbb", 10, "aaaaaaaaaa\n\t\nbbbbbbbbbb"},
        WrapCase{"formFeedWordStartingALine", "aa \f bb", 2, "aa\n\f\nbb"},
        WrapCase{"noBreakSpaceWordStartingALine", "aaaa \u00a0 bbbb", 4, "aaaa\n\u00a0\nbbbb"},
        WrapCase{"indentOfSpacesThenATab", "  \t aaaa", 4, "  \t\naaaa"},
        WrapCase{"empty", "", 4, ""}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// A copy takes the text's characters under the selection: a break that stands for a space is that
// space, and an indent or a break put in is nothing.
TEST(CommandLinesCopy, TakesWhatTheSelectionShows)
{
    struct Row {
        const char* name;
        QString text;
        double width;
        QString selected;
        QString copied;
    };
    const Row rows[] = {
        {"theBreakAndTheIndentAfterATooWideWord", " gaaa  gg", 4, "a\n a \n", "aa  "},
        {"theIndentAndTheTextsOwnSpace", " gaaa  gg", 4, "a \n ", "a  "},
        {"aBreakInsideAWordIsNoSpace", "  \"/aa/bbbb/cc\"", 8, "a/\n  b", "a/b"},
        {"aChosenBreakIsTheSpace", "aa bb cc dd", 5, "bb\ncc", "bb cc"},
    };
    for (const Row& row : rows) {
        const QString shown = CommandLines::wrapped(row.text, row.width, characters);
        const qsizetype at = shown.indexOf(row.selected);
        ASSERT_GE(at, 0) << row.name << ": " << shown.toStdString();
        EXPECT_EQ(CommandLines::textBetween(row.text, row.width, characters, at, at + row.selected.size()).toStdString(),
                  row.copied.toStdString())
            << row.name;
    }
}

} // namespace
} // namespace sorvaline
