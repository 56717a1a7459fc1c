// Maven's repository setting, read from its options and its settings document without trusting either.
#include "system/MavenSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sorvaline;
using namespace Qt::StringLiterals;
using Repository = MavenSettings::Repository;
using Kind = Repository::Kind;
namespace fs = std::filesystem;

namespace {

// Builds the expected result for a repository whose path is known. The rows below that expect
// `{Kind::unknown}` name no path, so a refused setting has to compare equal with its path left at
// the default.
Repository folder(const char* path)
{
    return {Kind::folder, path};
}

} // namespace

// Three answers are told apart here: no repository set (`{}`), a folder taken literally, and
// `unknown`, where the option is there but its value can't be settled from the text alone. A
// caller can fall back to another source on the first, but must not do so on the last.
TEST(MavenSettings, OnlyAPlainAbsoluteRepositoryOptionIsTaken)
{
    // When the option is repeated the last one wins, so `/srv/a` followed by `/srv/b` gives
    // `/srv/b`. Quotes, `~`, `$` and backslashes would be rewritten by a shell, and a relative
    // path depends on the working directory, so each gives `unknown`. The no-break space row is
    // one shell word that starts with `-Xmx1g` yet contains the option's name; it must come out as
    // `unknown`, not as unset.
    const struct {
        QString options;
        Repository expected;
    } cases[] = {
        {u""_s, {}},
        {u"-Xmx2g -Dfile.encoding=UTF-8"_s, {}},
        {u"-Dmaven.repo.local=/srv/m2"_s, folder("/srv/m2")},
        {u"  -Xmx2g\t-Dmaven.repo.local=/srv/m2  -Dx=1 "_s, folder("/srv/m2")},
        {u"-Dmaven.repo.local=/srv/a -Dmaven.repo.local=/srv/b"_s, folder("/srv/b")},
        {u"-Dmaven.repo.local=m2"_s, {Kind::unknown}},
        {u"-Dmaven.repo.local="_s, {Kind::unknown}},
        {u"-Dmaven.repo.local=~/m2"_s, {Kind::unknown}},
        {u"-Dmaven.repo.local=$HOME/m2"_s, {Kind::unknown}},
        {u"-Dmaven.repo.local=\"/srv/my m2\""_s, {Kind::unknown}},
        {u"\"-Dmaven.repo.local=/srv/m2\""_s, {Kind::unknown}},
        {u"-Dmaven.repo.local=/srv/my\\ m2"_s, {Kind::unknown}},
        // The shell splits at space, tab and line feed only; any other whitespace is part of a word.
        {u"-Xmx1g\n-Dmaven.repo.local=/srv/m2"_s, folder("/srv/m2")},
        {u"-Dmaven.repo.local=/srv/m2\r"_s, folder("/srv/m2\r")},
        {u"-Dmaven.repo.local=/srv/m2\v-Dx=1"_s, folder("/srv/m2\v-Dx=1")},
        {u"-Dmaven.repo.local=/srv/m2\f"_s, folder("/srv/m2\f")},
        {u"-Xmx1g\u00a0-Dmaven.repo.local=/srv/m2"_s, {Kind::unknown}},
        {u"-Xmx1g\u2003-Dmaven.repo.local=/srv/m2"_s, {Kind::unknown}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MavenSettings::fromOptions(c.options), c.expected) << c.options.toStdString();
}

// The settings text and the home folder are both passed in, so these rows need no file and no
// environment.
TEST(MavenSettings, TheSettingsDocumentsTopLevelRepositoryWithOnlyTheUsersHomeExpanded)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Declares Maven's namespace as the default one, so plain elements after it belong to that
    // namespace. The prefix rows write their own top element without a default, which shows that a
    // plain `localRepository` in no namespace is accepted too.
    const std::string open = "<settings xmlns=\"http://maven.apache.org/SETTINGS/1.0.0\">";
    // An empty element counts as unset, unlike an empty value in the options, which is `unknown`.
    // In the row "not closed" the repository element itself is complete, but the document ends
    // early: a value already read must not be returned until the whole document has parsed.
    // Whitespace that isn't trimmed has different effects by position: after the path it stays
    // part of the folder's name, before it the value no longer starts with a slash and is refused.
    const struct {
        const char* name;
        std::string document;
        Repository expected;
    } cases[] = {
        {"absolute", head + open + "<localRepository>/srv/m2</localRepository></settings>", folder("/srv/m2")},
        {"spaces around", open + "<localRepository>\n   /srv/m2\n</localRepository></settings>", folder("/srv/m2")},
        // Trimmed as Java trims: code points up to U+0020, never other whitespace.
        {"tabs and line ends around", open + "<localRepository>\t\r\n/srv/m2 \t</localRepository></settings>", folder("/srv/m2")},
        {"a no-break space before", open + "<localRepository>\u00a0/srv/m2</localRepository></settings>", {Kind::unknown}},
        {"an em space after", open + "<localRepository>/srv/m2\u2003</localRepository></settings>", folder("/srv/m2\u2003")},
        {"a next line after", open + "<localRepository>/srv/m2\u0085</localRepository></settings>", folder("/srv/m2\u0085")},
        {"the user's home", open + "<localRepository>${user.home}/repo</localRepository></settings>", folder("/home/u/repo")},
        {"none", open + "<offline>true</offline></settings>", {}},
        {"empty", open + "<localRepository/></settings>", {}},
        {"nested, not Maven's", open + "<profiles><profile><localRepository>/srv/x</localRepository></profile></profiles></settings>", {}},
        {"another property", open + "<localRepository>${env.HOME}/repo</localRepository></settings>", {Kind::unknown}},
        {"a property unknown", open + "<localRepository>${repo.dir}</localRepository></settings>", {Kind::unknown}},
        {"relative", open + "<localRepository>repo</localRepository></settings>", {Kind::unknown}},
        {"an element inside", open + "<localRepository>/srv/<b>m2</b></localRepository></settings>", {Kind::unknown}},
        {"not closed", open + "<localRepository>/srv/m2</localRepository>", {Kind::unknown}},
        {"garbage", "\x01\x02 not xml at all {}", {Kind::unknown}},
        {"another document", "<project><localRepository>/srv/m2</localRepository></project>", {Kind::unknown}},
        {"entities", head + "<!DOCTYPE settings [<!ENTITY a \"/srv/m2\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" + open +
                         "<localRepository>&b;</localRepository></settings>",
         {Kind::unknown}},
        {"an entity not declared", open + "<localRepository>&home;/repo</localRepository></settings>", {Kind::unknown}},
        // Maven (3.8.7) passes over an element with a prefix as one it does not know, and keeps its default.
        {"with a namespace prefix",
         "<settings xmlns:s=\"http://maven.apache.org/SETTINGS/1.0.0\"><s:localRepository>/srv/m2</s:localRepository></settings>",
         {}},
        {"with a prefix, beside a plain one",
         "<settings xmlns:s=\"http://maven.apache.org/SETTINGS/1.0.0\"><s:localRepository>/srv/x</s:localRepository>"
         "<localRepository>/srv/m2</localRepository></settings>",
         folder("/srv/m2")},
        {"the top element with a prefix",
         "<s:settings xmlns:s=\"http://maven.apache.org/SETTINGS/1.0.0\"><s:localRepository>/srv/m2</s:localRepository></s:settings>",
         {Kind::unknown}},
        // Maven refuses a file that repeats the element ("Duplicated tag") and runs nothing.
        {"repeated", open + "<localRepository>/srv/a</localRepository><localRepository>/srv/b</localRepository></settings>",
         {Kind::unknown}},
        {"repeated, the same", open + "<localRepository>/srv/a</localRepository><localRepository>/srv/a</localRepository></settings>",
         {Kind::unknown}},
        {"the user's home as the repository", open + "<localRepository>${user.home}/.m2</localRepository></settings>",
         folder("/home/u/.m2")},
    };
    // With `/home/u` as the home, `${user.home}/repo` becomes `/home/u/repo`. The row's name is
    // printed on failure, since the documents are long and look alike.
    for (const auto& c : cases)
        EXPECT_EQ(MavenSettings::fromSettings(QByteArray::fromStdString(c.document), "/home/u"), c.expected) << c.name;
}

TEST(MavenSettings, TheSettingsFileIsReadOnlyWhenItIsASmallFile)
{
    const struct {
        const char* name;
        // Puts something, or nothing, at the path. Each writer's stream is closed by the time it
        // returns, so the text is on disk before the settings are read.
        std::function<void(const fs::path&)> write; // given the settings file's path
        Repository expected;
    } cases[] = {
        {"missing", [](const fs::path&) {}, {}},
        {"a small file",
         [](const fs::path& file) { std::ofstream(file) << "<settings><localRepository>/srv/m2</localRepository></settings>"; },
         folder("/srv/m2")},
        {"a huge file",
         [](const fs::path& file) {
             std::ofstream out(file);
             // The repository comes ahead of the filler, so a reader that looked only at the
             // beginning of the file would find `/srv/m2` and fail this row.
             out << "<settings><localRepository>/srv/m2</localRepository>";
             // 300000 elements of 9 bytes make about 2.7 MB. The document stays well formed and
             // its repository is a plain absolute path, so its size is what has to turn the answer
             // into `unknown`.
             for (int i = 0; i < 300000; ++i)
                 out << "<mirror/>";
             out << "</settings>";
         },
         {Kind::unknown}},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, {Kind::unknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each row, so that no settings file or folder from an earlier row is
        // found.
        test::TempDir home;
        fs::create_directory(home / ".m2");
        c.write(home / ".m2/settings.xml");
        EXPECT_EQ(MavenSettings::of(std::nullopt, home.path()), c.expected);
        // Options that set the repository come first; options that do not leave it to the file.
        EXPECT_EQ(MavenSettings::of(u"-Dmaven.repo.local=/srv/opt"_s, home.path()), folder("/srv/opt"));
        // The file's answer comes through unchanged, `unknown` included: options that say nothing
        // about the repository must not turn a refused file into an unset one.
        EXPECT_EQ(MavenSettings::of(u"-Xmx1g"_s, home.path()), c.expected);
    }
}
