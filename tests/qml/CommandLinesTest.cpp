#include "viewmodels/CommandLines.h"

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
    // Only spaces became line breaks, and only indents came after them: the text is all there, in order.
    EXPECT_EQ(CommandLines::textBetween(c.text, shown, 0, shown.size()).toStdString(), c.text.toStdString());
    // Any stretch of the shown text reads as the text's own characters.
    for (qsizetype start = 0; start <= shown.size(); ++start)
        for (qsizetype end = start; end <= shown.size(); ++end) {
            const QString part = CommandLines::textBetween(c.text, shown, start, end);
            ASSERT_TRUE(c.text.contains(part)) << start << " " << end;
            QString asShown = shown.mid(start, end - start);
            asShown.replace(u'\n', u' ');
            EXPECT_EQ(asShown.remove(u' '), QString(part).replace(u'\n', u' ').remove(u' ')) << start << " " << end;
        }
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
        WrapCase{"wordWiderThanTheBoxGetsItsOwnLine", "ab '/very/long/path' cd", 5, "ab\n'/very/long/path'\ncd"},
        WrapCase{"lastWordWiderThanTheBox", "ab /very/long/path", 5, "ab\n/very/long/path"},
        WrapCase{"runOfSpacesBreaksAtItsLastSpace", "aaa   bbb", 6, "aaa  \nbbb"},
        // An indented line keeps its indent where it wraps, and the indent counts in the width.
        WrapCase{"existingLinesStayAndIndentIsKeptWhereALineWraps",
                 "{\n  \"command\": \"/a b/c\",\n  \"args\": [\"mcp\"]\n}", 14,
                 "{\n  \"command\":\n  \"/a b/c\",\n  \"args\":\n  [\"mcp\"]\n}"},
        WrapCase{"indentCountsInTheWidth", "    aa bb cc", 10, "    aa bb\n    cc"},
        // An indent of half the box or more is not repeated: the lines after it would hold almost nothing.
        WrapCase{"wideIndentIsNotRepeated", "      aa bb cc", 10, "      aa\nbb cc"},
        WrapCase{"quoteOpenAcrossALineBreak",
                 "git commit -m 'first line\nsecond line of the message here' --author 'A B <a@b>' --no-verify", 30,
                 "git commit -m 'first line\nsecond line of the message here'\n--author 'A B <a@b>'\n--no-verify"},
        // A word of other blanks than spaces is a word like any other, not an indent: a break may follow it.
        WrapCase{"tabWordStartingALine", "aaaaaaaaaa \t bbbbbbbbbb", 10, "aaaaaaaaaa\n\t\nbbbbbbbbbb"},
        WrapCase{"formFeedWordStartingALine", "aa \f bb", 2, "aa\n\f\nbb"},
        WrapCase{"noBreakSpaceWordStartingALine", "aaaa \u00a0 bbbb", 4, "aaaa\n\u00a0\nbbbb"},
        WrapCase{"indentOfSpacesThenATab", "  \t aaaa", 4, "  \t\naaaa"},
        WrapCase{"empty", "", 4, ""}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sorvaline
