/*
 * Judges a worktree by running a series of git queries and turning their text output into counts,
 * paths and flags. inspect drives it: repository settings and submodules are checked first and end
 * the inspection if they fail, then status and the index listing are read, and branch,
 * reachability, integration and ignored sizes are filled in. The parsers lean towards caution, so
 * a malformed index record counts as a finding and an undecodable ignored path is counted, not
 * dropped. Paths are kept as bytes once they have been unquoted.
 */
#include "sources/GitStatus.h"

#include "model/FileURL.h"
#include "sources/EntryKind.h"
#include "sources/GitRunner.h"
#include "sources/IntegrationCheck.h"
#include "sources/PathState.h"
#include "sources/SourceHelpers.h"

#include <QStringList>

namespace sorvaline {

namespace {

// Invalid bytes decode to the replacement character, which encodes back to different bytes, so the
// round trip no longer matches.
bool isValidUtf8(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    return QString::fromUtf8(data).toUtf8() == data;
}

} // namespace

std::optional<std::string> unquoteGitPath(const QString& text)
{
    if (!text.startsWith(u'"')) {
        // The runner already replaced bytes that were not UTF-8; the real name is lost.
        if (text.contains(QChar::ReplacementCharacter))
            return std::nullopt;
        std::string plain = text.toStdString();
        if (containsNul(plain))
            return std::nullopt;
        return plain;
    }
    const std::string bytes = text.toStdString();
    // The size check rejects a lone quote, which would otherwise serve as both the opening and the
    // closing one.
    if (bytes.size() < 2 || bytes.back() != '"')
        return std::nullopt;
    std::string out;
    const std::size_t end = bytes.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        const char c = bytes[i];
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // In a text such as "a\" the backslash takes the last quote, so nothing is left to close
        // the path.
        if (++i >= end)
            return std::nullopt;
        const char e = bytes[i];
        switch (e) {
        case 'a': out.push_back('\a'); continue;
        case 'b': out.push_back('\b'); continue;
        case 't': out.push_back('\t'); continue;
        case 'n': out.push_back('\n'); continue;
        case 'v': out.push_back('\v'); continue;
        case 'f': out.push_back('\f'); continue;
        case 'r': out.push_back('\r'); continue;
        case '"': out.push_back('"'); continue;
        case '\\': out.push_back('\\'); continue;
        default: break;
        }
        const auto octal = [](char d) { return d >= '0' && d <= '7'; };
        // Other bytes are written as three octal digits. For \303\251 the values are 3*64+0*8+3 =
        // 195 and 2*64+5*8+1 = 169, the two UTF-8 bytes of é.
        if (i + 2 < end && octal(bytes[i]) && octal(bytes[i + 1]) && octal(bytes[i + 2])) {
            const int value = (bytes[i] - '0') * 64 + (bytes[i + 1] - '0') * 8 + (bytes[i + 2] - '0');
            // Three octal digits reach 511, so \400, which is 256, does not fit a byte.
            if (value > 255)
                return std::nullopt;
            out.push_back(static_cast<char>(value));
            // This moves to the last digit; the loop's own increment then steps past it.
            i += 2;
            continue;
        }
        return std::nullopt;
    }
    // Validity is judged on the whole path, because a multi-byte character arrives as several
    // separate escapes.
    if (!isValidUtf8(out) || containsNul(out))
        return std::nullopt;
    return out;
}

namespace GitStatus {

std::optional<std::string> safeIgnoredPath(const QString& text)
{
    auto path = unquoteGitPath(text);
    if (!path)
        return std::nullopt;
    // Git ends an ignored folder with a slash, so "build/" becomes "build". Only one slash is
    // removed: "a//" still has an empty last part and is refused below.
    if (!path->empty() && path->back() == '/')
        path->pop_back();
    // Joining an absolute path to the worktree with operator/ would discard the worktree and leave
    // the absolute path alone.
    if (path->empty() || path->front() == '/')
        return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path->find('/', start);
        const std::string_view part = std::string_view(*path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Parts are refused, not normalised: "a/../b" gives none even though it would stay inside.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return path;
}

Porcelain parsePorcelain(const QString& output)
{
    Porcelain result;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("!! "))) {
            if (auto path = safeIgnoredPath(line.mid(3)))
                result.ignored.push_back(std::move(*path));
            else
                ++result.unreadable;
        } else if (line.startsWith(QStringLiteral("?? "))) {
            ++result.untracked;
        } else {
            // Every other line counts as modified, including one of an unexpected form, so it
            // still makes isClean() false.
            ++result.modified;
        }
    }
    return result;
}

// Reads `ls-files -s -z` records, which look like "100644 <hash> 0<tab>path". Mode 160000 marks a
// gitlink, the index entry of a submodule. A record that lacks the separators or a six-digit octal
// mode also answers true, which makes checkSubmodules refuse the worktree.
bool indexHasGitlinks(const QString& output)
{
    for (const QString& record : output.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        if (!record.contains(u'\t') || !record.contains(u' '))
            return true;
        const QString mode = record.left(record.indexOf(u' '));
        if (mode.size() != 6 || mode == u"160000")
            return true;
        for (const QChar c : mode)
            if (c < u'0' || c > u'7')
                return true;
    }
    return false;
}

// Reads `ls-files -v -z` records such as "h src/a.c": a tag, a space, then the path. S marks a
// skip-worktree file and a lower-case tag an assume-unchanged one, whose edits status may not
// report. Content is not compared: such a file merely being there is enough. A missing one is
// passed over, as sparse checkouts leave files out.
bool detectHiddenEdits(const QString& lsFilesOutput, const std::filesystem::path& worktree)
{
    for (const QString& record : lsFilesOutput.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        if (record.size() <= 2 || record[1] != u' ')
            return true;
        const QChar tag = record[0];
        const bool candidate = tag == u'S' || (tag >= u'a' && tag <= u'z');
        if (candidate && entryKind(worktree / record.mid(2).toStdString()) != EntryKind::missing)
            return true;
    }
    return false;
}

std::expected<void, GitError> checkRepositorySettings(const std::filesystem::path& folder, const ShellRunning& shell)
{
    // These settings can name programs for git to run or pull in further configuration files.
    static const QString pattern =
        QStringLiteral("^(filter|diff|merge|include|includeif)\\..*|^core\\.(fsmonitor|sshcommand|pager|editor|askpass)$");
    for (const QString& scope : {QStringLiteral("--local"), QStringLiteral("--worktree")}) {
        const auto result = runGit(folder, {QStringLiteral("config"), scope, QStringLiteral("--get-regexp"), pattern}, shell);
        if (!result)
            return std::unexpected(result.error());
        const bool empty = result->stdout_.trimmed().isEmpty();
        // Older git refuses the worktree scope with 128 in a linked worktree when the worktreeConfig
        // extension is off; then no per-worktree configuration is read at all. The key name in the
        // message is never translated.
        const bool worktreeScopeOff = scope == u"--worktree"
            && (result->status == 129
                || (result->status == 128 && result->stderr_.contains(QStringLiteral("worktreeConfig"))));
        // `config --get-regexp` exits with 1 when nothing matches, so empty output alone is not
        // enough: a status that signals a real error must not pass as a lack of matches. Status
        // 129 is git's usage error, given when it does not know the option.
        const bool passes = empty && (result->status == 1 || worktreeScopeOff);
        if (!passes)
            return std::unexpected(GitError::runsRepoCommands);
    }
    return {};
}

std::expected<void, GitError> checkSubmodules(const std::filesystem::path& worktree, const ShellRunning& shell)
{
    // Any state other than missing refuses the worktree. The index is still read afterwards, since
    // a gitlink can exist without this file.
    if (pathState(worktree / ".gitmodules") != PathState::missing)
        return std::unexpected(GitError::hasSubmodules);
    const auto result = runGit(worktree, {QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("-z")}, shell);
    if (!result)
        return std::unexpected(result.error());
    if (result->status != 0)
        return std::unexpected(GitError::failed);
    if (indexHasGitlinks(result->stdout_))
        return std::unexpected(GitError::hasSubmodules);
    return {};
}

std::expected<std::optional<QString>, GitError> currentBranch(const std::filesystem::path& worktree, const ShellRunning& shell)
{
    const auto result = runGit(worktree, {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}, shell);
    if (!result)
        return std::unexpected(result.error());
    if (result->status != 0)
        return std::nullopt;
    const QString name = result->stdout_.trimmed();
    // With a detached HEAD, git prints the word HEAD instead of a branch name. That and a non-zero
    // status both mean no branch; an error is returned only when runGit itself fails.
    if (name.isEmpty() || name == u"HEAD")
        return std::nullopt;
    return name;
}

// One branch, remote branch or tag that contains HEAD is enough, so git may stop at the first. A
// failed query answers false, the same as a commit no ref holds.
bool headIsReachable(const std::filesystem::path& worktree, const ShellRunning& shell)
{
    const auto result = runGit(worktree, {QStringLiteral("for-each-ref"), QStringLiteral("--contains"), QStringLiteral("HEAD"),
                                          QStringLiteral("--count=1"), QStringLiteral("--format=%(refname)"),
                                          QStringLiteral("refs/heads"), QStringLiteral("refs/remotes"), QStringLiteral("refs/tags")},
                               shell);
    return result && result->status == 0 && !result->stdout_.trimmed().isEmpty();
}

DirectoryStats measureIgnored(const std::vector<std::filesystem::path>& urls, const Measuring& measuring)
{
    std::vector<std::filesystem::path> measured;
    // Ignored entries that are links themselves are not measured, though inspect still lists them
    // in ignoredURLs.
    for (const auto& url : urls)
        if (entryKind(url) != EntryKind::symlink)
            measured.push_back(url);
    return measureItem(measured, measuring);
}

std::expected<WorktreeStatus, GitError> inspect(const std::filesystem::path& worktree,
                                                const std::optional<QString>& defaultBranch, const ShellRunning& shell,
                                                const Measuring& measuring)
{
    // This has to precede status, which can run filter programs named in the configuration.
    if (auto settings = checkRepositorySettings(worktree, shell); !settings)
        return std::unexpected(settings.error());
    if (auto submodules = checkSubmodules(worktree, shell); !submodules)
        return std::unexpected(submodules.error());

    // In normal mode an untracked folder is one line however many files it holds, so the count is
    // of entries, not files. Submodules can be ignored here because checkSubmodules has already
    // refused worktrees with them.
    const auto status = runGit(worktree, {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("--ignored=matching"),
                                          QStringLiteral("--untracked-files=normal"), QStringLiteral("--ignore-submodules=all")},
                               shell);
    if (!status)
        return std::unexpected(status.error());
    if (status->status != 0)
        return std::unexpected(GitError::failed);
    const Porcelain porcelain = parsePorcelain(status->stdout_);

    const auto listing = runGit(worktree, {QStringLiteral("ls-files"), QStringLiteral("-v"), QStringLiteral("-z")}, shell);
    if (!listing)
        return std::unexpected(listing.error());
    if (listing->status != 0)
        return std::unexpected(GitError::failed);

    WorktreeStatus result;
    result.path = worktree;
    const auto branch = currentBranch(worktree, shell);
    if (!branch)
        return std::unexpected(branch.error());
    result.branch = *branch;
    // A commit on a named branch is held by that branch, so refs are searched only when there is
    // none.
    result.isHeadReachable = result.branch.has_value() || headIsReachable(worktree, shell);
    result.integration = IntegrationCheck::evaluate(worktree, result.branch, defaultBranch, shell);
    for (const auto& relative : porcelain.ignored)
        result.ignoredURLs.push_back(worktree / relative);
    result.ignoredStats = measureIgnored(result.ignoredURLs, measuring);
    result.hasHiddenEdits = detectHiddenEdits(listing->stdout_, worktree);
    result.modifiedTracked = porcelain.modified;
    result.untrackedNotIgnored = porcelain.untracked;
    result.unreadableEntries = porcelain.unreadable;
    return result;
}

} // namespace GitStatus

} // namespace sorvaline
