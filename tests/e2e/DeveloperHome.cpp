/*
 * Builds a small home folder on disk for an end-to-end run: first the folders, then the files in
 * them, then one old date on both, and last a git repository with a locked second worktree. Dating
 * has to follow the writing, because creating a file moves its folder's modification time to now.
 * The repository is made after the dating and keeps the current time. The first step that fails
 * puts its reason in `error` and ends the build.
 */
#include "DeveloperHome.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

using namespace std::chrono;

// Long enough ago that nothing is locked as recently used.
const sys_seconds monthsAgo = sys_days{2025y / June / 15} + 12h;

// Replaces a file that is already there. A folder that does not exist makes the open fail, and the
// stream then stays failed through the write, so the result is false.
bool writeFile(const std::filesystem::path& path, qsizetype bytes, char fill)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const QByteArray content(bytes, fill);
    out.write(content.constData(), content.size());
    return bool(out);
}

// Runs git with the temporary home as its home, so no setting of the user's own applies.
bool runGit(const std::filesystem::path& home, const QStringList& arguments, QString& error)
{
    QProcess git;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.native()));
    // HOME does not cover the machine-wide git configuration; this variable makes git skip it.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    git.setProcessEnvironment(environment);
    // A commit needs an author, and the temporary home has no git configuration to name one. These
    // are options of git itself, so they must stand before the subcommand.
    const QStringList identity{QStringLiteral("-c"), QStringLiteral("user.name=Shop"), QStringLiteral("-c"),
                               QStringLiteral("user.email=shop@example.invalid")};
    git.start(QStringLiteral("git"), identity + arguments);
    // The wait is false both when git cannot start and when 60 seconds pass. The exit code means
    // something only after a normal exit, so that is tested first.
    if (!git.waitForFinished(60000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
        error = QStringLiteral("git ") + arguments.join(u' ') + QStringLiteral(": ") +
                QString::fromLocal8Bit(git.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

bool DeveloperHome::writeLockedWorktree(QString& error) const
{
    const std::filesystem::path repository = home / "code/shop";
    std::error_code failure;
    // False alone is no failure: create_directories also returns false for a folder that already
    // exists, and then leaves `failure` clear.
    if (!std::filesystem::create_directories(repository, failure) && failure) {
        error = QString::fromStdString(repository.string() + ": " + failure.message());
        return false;
    }
    if (!writeFile(repository / "README", 32 * 1024, 'r')) {
        error = QStringLiteral("could not write the repository's README");
        return false;
    }
    const QString repo = QString::fromStdString(repository.native());
    const QString worktree = QString::fromStdString((home / "code/shop-feature").native());
    // Each command needs the one before it, since the new branch of the worktree starts from the
    // commit. The chain stops at the first failure, so `error` names that command. Naming the
    // branch main keeps git's default out of it.
    return runGit(home, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main"), repo}, error)
        && runGit(home, {QStringLiteral("-C"), repo, QStringLiteral("add"), QStringLiteral("README")}, error)
        && runGit(home, {QStringLiteral("-C"), repo, QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                         QStringLiteral("Start")}, error)
        && runGit(home, {QStringLiteral("-C"), repo, QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                         QStringLiteral("--lock"), QStringLiteral("-b"), QStringLiteral("feature"), worktree}, error);
}

std::filesystem::path DeveloperHome::model() const
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute XDG_CACHE_HOME counts; unset, empty or relative, it gives way to .cache in
    // the home. With /tmp/c the model lies in /tmp/c/huggingface/hub, outside `home`.
    const std::filesystem::path base = cache && cache[0] == '/' ? std::filesystem::path(cache) : home / ".cache";
    return base / "huggingface/hub/models--acme--tiny-model";
}

std::filesystem::path DeveloperHome::transcript() const
{
    return home / ".claude/projects/-work-shop/0b6c7f8e-1d2a-4c3b-9e5f-6a7b8c9d0e1f.jsonl";
}

bool DeveloperHome::writeDebugLog(const std::string& name, qsizetype bytes) const
{
    // Creates no folder, so write() must have run first. The log keeps the current time, unlike
    // the dated ones.
    return writeFile(debugLogs() / name, bytes, 'x');
}

bool DeveloperHome::write(QString& error) const
{
    const std::filesystem::path project = transcript().parent_path();
    std::error_code failure;
    // Creating "blobs" creates the model's own folder above it too.
    for (const auto& folder : {debugLogs(), shellSnapshots(), project, model() / "blobs", packageCache()})
        if (!std::filesystem::create_directories(folder, failure) && failure) {
            error = QString::fromStdString(folder.string() + ": " + failure.message());
            return false;
        }
    const std::pair<std::filesystem::path, qsizetype> files[] = {
        {debugLogs() / "0b6c7f8e.txt", 96 * 1024},
        {debugLogs() / "latest", 4 * 1024},
        {shellSnapshots() / "snapshot-bash-1718452800000-abc123.sh", 48 * 1024},
        {transcript(), 160 * 1024},
        {model() / "blobs/7d3a9c", 24 * 1024},
        {packageCache() / "9f86d081", 64 * 1024},
    };
    for (const auto& [path, bytes] : files)
        if (!writeFile(path, bytes, 'x')) {
            error = QString::fromStdString("could not write " + path.string());
            return false;
        }
    // Both the model's folder and its "blobs" are dated, as setting the time of one leaves the
    // other alone.
    std::vector<std::filesystem::path> dated{debugLogs(), shellSnapshots(), project, model() / "blobs", model()};
    for (const auto& [path, bytes] : files)
        dated.push_back(path);
    for (const auto& path : dated) {
        std::filesystem::last_write_time(path, file_clock::from_sys(monthsAgo), failure);
        if (failure) {
            error = QString::fromStdString("could not date " + path.string() + ": " + failure.message());
            return false;
        }
    }
    return writeLockedWorktree(error);
}
