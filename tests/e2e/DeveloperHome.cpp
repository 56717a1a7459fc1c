#include "DeveloperHome.h"

#include <QByteArray>

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

using namespace std::chrono;

// Long enough ago that nothing is locked as recently used.
const sys_seconds monthsAgo = sys_days{2025y / June / 15} + 12h;

bool writeFile(const std::filesystem::path& path, qsizetype bytes, char fill)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const QByteArray content(bytes, fill);
    out.write(content.constData(), content.size());
    return bool(out);
}

} // namespace

std::filesystem::path DeveloperHome::transcript() const
{
    return home / ".claude/projects/-work-shop/0b6c7f8e-1d2a-4c3b-9e5f-6a7b8c9d0e1f.jsonl";
}

bool DeveloperHome::write(QString& error) const
{
    const std::filesystem::path project = transcript().parent_path();
    std::error_code failure;
    for (const auto& folder : {debugLogs(), shellSnapshots(), project, model() / "blobs"})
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
    };
    for (const auto& [path, bytes] : files)
        if (!writeFile(path, bytes, 'x')) {
            error = QString::fromStdString("could not write " + path.string());
            return false;
        }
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
    return true;
}
