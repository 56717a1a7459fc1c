#pragma once
// A scratch folder for one test, removed afterwards, with small helpers to lay out fixtures.
#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace sorvaline::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return root_ / rel; }

    // Creates parent folders as needed; returns the file's path.
    std::filesystem::path writeFile(const std::filesystem::path& rel, const std::string& content = {}) const;
    std::filesystem::path makeDir(const std::filesystem::path& rel) const;

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

// Removes a scratch tree whatever a test left in it: folders without rights (they are opened up first),
// names that are not UTF-8. Empty when all is gone, else why not.
std::string removeScratch(const std::filesystem::path& tree);

// The whole file as bytes; empty when it cannot be read.
std::string fileContents(const std::filesystem::path& path);

} // namespace sorvaline::test
