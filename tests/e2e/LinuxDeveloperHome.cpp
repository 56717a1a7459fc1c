/*
 * Fills a home folder with files of fixed sizes and one old modification time, so that a scan has
 * known amounts to find. The three folder lookups turn an environment variable or a default under
 * the home into a base path, and the writer builds its list of paths from them. Nothing is cached:
 * each lookup reads the environment again, so the variables must stay the same between writing and
 * any later lookup.
 */
#include "LinuxDeveloperHome.h"

#include <QByteArray>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono;

// Long enough ago that nothing counts as just used.
const sys_seconds monthsAgo = sys_days{2025y / May / 10} + 9h;

// The base folder a variable names when it names an absolute one, else its default in the home.
std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& fallback)
{
    // Unset, empty and relative values all take the fallback: with XDG_CACHE_HOME as "/tmp/c" the
    // result is /tmp/c, with "c" it is .cache in the home.
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::filesystem::path(value) : fallback;
}

} // namespace

std::filesystem::path LinuxDeveloperHome::cacheFolder() const
{
    return baseFolder("XDG_CACHE_HOME", home / ".cache");
}

std::filesystem::path LinuxDeveloperHome::dataFolder() const
{
    return baseFolder("XDG_DATA_HOME", home / ".local/share");
}

std::filesystem::path LinuxDeveloperHome::stateFolder() const
{
    return baseFolder("XDG_STATE_HOME", home / ".local/state");
}

// Stops at the first failure and leaves the files already written in place; on success `error` is
// not touched.
bool LinuxDeveloperHome::write(QString& error) const
{
    const std::filesystem::path cache = cacheFolder();
    // Sizes are in bytes, and a folder's files add up: pip gets 300 * 1024 + 200 * 1024 = 512000.
    // Paths built on `home` ignore the variables.
    const std::vector<std::pair<std::filesystem::path, qsizetype>> files = {
        // Claude Code's folder, which makes developer mode the first choice.
        {home / ".claude/settings.json", 64},
        {cache / "pip/wheels/3a/df/c1/tinypy-0.1-py3-none-any.whl", 300 * 1024},
        {cache / "pip/http-v2/a/b/c/d/e/abcdef0123", 200 * 1024},
        {cache / "go-build/3f/3f57d9401f8d42f9-d", 700 * 1024},
        {cache / "go-build/trim.txt", 16},
        {cache / "yarn/v6/npm-left-pad-1.3.0-5b8a3a7765dfe001261dde915589e782f8c94d1e-integrity/node_modules/left-pad/index.js", 120 * 1024},
        {dataFolder() / "pnpm/store/v3/files/00/0a1b2c3d4e", 260 * 1024},
        {cache / "huggingface/hub/models--acme--linux-model/blobs/9e1f7a", 90 * 1024},
        {cache / "huggingface/hub/models--acme--linux-model/refs/main", 40},
        {cache / "google-chrome/Default/Cache/Cache_Data/data_1", 1200 * 1024},
        {cache / "google-chrome/Profile 1/Cache/Cache_Data/data_1", 400 * 1024},
        {cache / "mozilla/firefox/k9wu3w26.default-release/cache2/entries/0A1B2C", 800 * 1024},
        {home / ".config/mozilla/firefox/k9wu3w26.default-release/prefs.js", 2 * 1024},
        {cache / "someapp/data/cache.bin", 1500 * 1024},
        {stateFolder() / "someapp/logs/someapp.log", 350 * 1024},
        {dataFolder() / "Trash/files/old-report.pdf", 500 * 1024},
        {dataFolder() / "Trash/info/old-report.pdf.trashinfo", 64},
    };
    std::error_code failure;
    for (const auto& [path, bytes] : files) {
        // False without an error code only means the folder was already there, as for the second
        // file in go-build.
        if (!std::filesystem::create_directories(path.parent_path(), failure) && failure) {
            error = QString::fromStdString(path.parent_path().string() + ": " + failure.message());
            return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const QByteArray content(bytes, 'l');
        out.write(content.constData(), content.size());
        out.close();
        // Checked after closing, so a failed open, write or final flush all end up here.
        if (!out) {
            error = QString::fromStdString("could not write " + path.string());
            return false;
        }
        // Dated last, since writing to the file would set its time to now again.
        std::filesystem::last_write_time(path, file_clock::from_sys(monthsAgo), failure);
        if (failure) {
            error = QString::fromStdString("could not date " + path.string() + ": " + failure.message());
            return false;
        }
    }
    return true;
}
