#include "ToolHome.h"

#include "system/ChildProcess.h"

#include <fstream>
#include <system_error>
#include <unistd.h>

namespace sorvaline::test {

namespace {

// Where scripts/setup.sh installs the tools the npm registry brings (pnpm), since Debian has none.
const std::filesystem::path npmTools = std::filesystem::path(SORVALINE_SOURCE_DIR) / "build/npm-tools/node_modules/.bin";

std::string lastLines(const QByteArray& output, int count)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    std::string text;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - count); i < lines.size(); ++i)
        text += "\n    " + lines[i].toStdString();
    return text;
}

// Gives the tree and everything in it to `uid`, links themselves and not what they lead to.
void giveTree(const std::filesystem::path& tree, uid_t uid, gid_t gid)
{
    static_cast<void>(::lchown(tree.c_str(), uid, gid));
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(tree, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        static_cast<void>(::lchown(entry->path().c_str(), uid, gid));
}

} // namespace

ToolHome::ToolHome(BaseFolders baseFolders, bool homeThroughLink) : home_(root_ / "home"), baseFolders_(baseFolders)
{
    for (const auto& folder : {homeThroughLink ? root_ / "disk/home" : home_, scratch(), root_ / "tmp"})
        std::filesystem::create_directories(folder);
    if (homeThroughLink)
        std::filesystem::create_directory_symlink("disk/home", home_);
    // Tools run as the test runs; a run as root still keeps the home private, as a user's is.
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
    settings_ = {
        {"HOME", home_.native()},
        {"PATH", npmTools.native() + ":/usr/local/bin:/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
        {"TMPDIR", (root_ / "tmp").native()},
        {"USER", "tester"},
        // No network and nothing asked of the user: every tool works from what lies on disk.
        {"npm_config_update_notifier", "false"},
        {"npm_config_audit", "false"},
        {"npm_config_fund", "false"},
        {"GOPROXY", "off"},
        {"GOFLAGS", "-mod=mod"},
        {"GOTOOLCHAIN", "local"},
        {"GOTELEMETRY", "off"},
        {"CGO_ENABLED", "0"},
        {"CARGO_NET_OFFLINE", "true"},
        {"PIP_NO_INDEX", "1"},
        {"PIP_DISABLE_PIP_VERSION_CHECK", "1"},
        {"PIP_BREAK_SYSTEM_PACKAGES", "1"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
    };
    if (baseFolders_ == BaseFolders::moved) {
        settings_["XDG_CACHE_HOME"] = (root_ / "xdg/cache").native();
        settings_["XDG_DATA_HOME"] = (root_ / "xdg/data").native();
        settings_["XDG_CONFIG_HOME"] = (root_ / "xdg/config").native();
        settings_["XDG_STATE_HOME"] = (root_ / "xdg/state").native();
    }
}

void ToolHome::set(const std::string& name, const std::filesystem::path& value)
{
    settings_[name] = value.native();
}

std::filesystem::path ToolHome::realHome() const
{
    return std::filesystem::canonical(home_);
}

std::filesystem::path ToolHome::baseFolder(const std::string& variable, const std::filesystem::path& unset) const
{
    const auto set = settings_.find(variable);
    return set != settings_.end() ? std::filesystem::path(set->second) : home_ / unset;
}

std::filesystem::path ToolHome::cacheHome() const
{
    return baseFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path ToolHome::dataHome() const
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path ToolHome::configHome() const
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path ToolHome::stateHome() const
{
    return baseFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path ToolHome::find(const std::string& program) const
{
    if (program.starts_with('/'))
        return ::access(program.c_str(), X_OK) == 0 ? std::filesystem::path(program) : std::filesystem::path();
    const std::string& path = settings_.at("PATH");
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::filesystem::path candidate = std::filesystem::path(path.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string ToolHome::run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, std::chrono::seconds limit) const
{
    const std::filesystem::path executable = find(program);
    if (executable.empty())
        return "skip: " + program + " is not installed here (scripts/setup.sh installs it)";
    ChildProcess::Request request;
    request.executable = executable.native();
    request.argv = {program};
    if (::geteuid() == 0) {
        // A fresh user's tools run as a user: as root some keep their data elsewhere than in the home
        // (yarn 1 in /usr/local/share). They run as nobody, owning the whole temporary folder, able to
        // search and read every folder so that they reach the tools' build folder wherever the clone lies.
        giveTree(root_.path(), nobody, nobody);
        request.executable = "/usr/bin/setpriv";
        request.argv = {"setpriv", "--reuid=" + std::to_string(nobody), "--regid=" + std::to_string(nobody),
                        "--clear-groups", "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search", "--",
                        executable.native()};
    }
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.workingDirectory = folder;
    request.limit = limit;
    request.environment.emplace();
    for (const auto& [name, value] : settings_)
        request.environment->push_back(name + "=" + value);
    std::string command = program;
    for (const auto& argument : arguments)
        command += " " + argument;
    const auto finished = ChildProcess::run(request);
    if (!finished) {
        if (finished.error().kind == ChildProcess::Failure::Kind::timedOut)
            return command + " did not end within " + std::to_string(limit.count()) + " s";
        return command + " could not run";
    }
    if (finished->signalled || finished->status != 0)
        return command + " ended with " + (finished->signalled ? "signal " : "status ") +
               std::to_string(finished->status) + ":" + lastLines(finished->standardError, 15) +
               lastLines(finished->standardOutput, 5);
    return {};
}

void ToolHome::handBack() const
{
    if (::geteuid() == 0)
        giveTree(root_.path(), ::geteuid(), ::getegid());
}

PlatformLayout ToolHome::layout() const
{
    // The program reads the same variables from its own environment; only this home's count here, not
    // what the test runner's environment may set.
    PlatformLayout::Environment environment(settings_.begin(), settings_.end());
    environment.erase("HOME");
    environment.erase("PATH");
    PlatformLayout layout = PlatformLayout::forLinux(home_, "/", environment);
    layout.userTempCandidate = settings_.at("TMPDIR");
    return layout;
}

void ToolHome::write(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

} // namespace sorvaline::test
