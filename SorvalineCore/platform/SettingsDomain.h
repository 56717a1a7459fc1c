#pragma once
// The settings domain of the bundle identifier: one typed JSON object in a file, written atomically.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>

namespace sorvaline {

class SettingsDomain {
public:
    explicit SettingsDomain(std::filesystem::path file) : file_(std::move(file)) {}

    // The domain file of the product under the platform's settings folder for this user.
    static std::filesystem::path standardFile();
    static std::filesystem::path fileIn(const std::filesystem::path& settingsFolder);

    const std::filesystem::path& file() const { return file_; }

    // Far beyond any real settings file.
    static constexpr std::size_t maxFileBytes = std::size_t(8) * 1024 * 1024;

    // None when the file does not exist, is not a regular file, is larger than maxFileBytes or does not
    // hold a JSON object.
    std::optional<QJsonObject> read() const;
    // Replaces the whole domain; the file is written to a sibling and renamed over the old one. A link
    // at the path is followed, but only a regular file is ever replaced.
    std::expected<void, QString> write(const QJsonObject& domain) const;
    // Sets (or with an undefined value removes) one key, keeping the others. A file that exists but does
    // not read as a JSON object is left as it is and the write refused.
    std::expected<void, QString> setValue(const QString& key, const QJsonValue& value) const;

private:
    std::filesystem::path file_;
};

} // namespace sorvaline
