#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvaline::test {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    root_ = std::filesystem::path(dir_.path().toStdString());
}

std::filesystem::path TempDir::writeFile(const std::filesystem::path& rel, const std::string& content) const
{
    const auto full = root_ / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + full.string());
    return full;
}

std::filesystem::path TempDir::makeDir(const std::filesystem::path& rel) const
{
    const auto full = root_ / rel;
    std::filesystem::create_directories(full);
    return full;
}

std::string fileContents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace sorvaline::test
