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
    // Every character stays where it was; only spaces became line breaks.
    ASSERT_EQ(shown.size(), c.text.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != c.text[i]) {
            EXPECT_TRUE(c.text[i] == u' ' && shown[i] == u'\n') << i;
        }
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
        WrapCase{"existingLinesStayAndIndentIsNoBreak",
                 "{\n  \"command\": \"/a b/c\",\n  \"args\": [\"mcp\"]\n}", 14,
                 "{\n  \"command\":\n\"/a b/c\",\n  \"args\":\n[\"mcp\"]\n}"},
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
