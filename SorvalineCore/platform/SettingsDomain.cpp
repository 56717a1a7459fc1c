#include "platform/SettingsDomain.h"

#include "model/ProductIdentity.h"
#include "system/PlatformLayout.h"
#include "files/RegularFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdlib>

namespace sorvaline {

std::filesystem::path SettingsDomain::fileIn(const std::filesystem::path& settingsFolder)
{
    return settingsFolder / (ProductIdentity::bundleIdentifier.toStdString() + ".json");
}

std::filesystem::path SettingsDomain::standardFile()
{
    const char* home = std::getenv("HOME");
    const std::filesystem::path homePath = home ? home : QDir::homePath().toStdString();
    return fileIn(PlatformLayout::current(homePath).settingsFolder);
}

std::optional<QJsonObject> SettingsDomain::read() const
{
    const auto bytes = readRegularFile(file_, maxFileBytes);
    if (!bytes || !*bytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(**bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::expected<void, QString> SettingsDomain::write(const QJsonObject& domain) const
{
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec)
        return std::unexpected(QString::fromStdString(ec.message()));
    QSaveFile f(QString::fromStdString(file_.string()));
    if (!f.open(QIODevice::WriteOnly))
        return std::unexpected(f.errorString());
    f.write(QJsonDocument(domain).toJson(QJsonDocument::Indented));
    if (!f.commit())
        return std::unexpected(f.errorString());
    return {};
}

std::expected<void, QString> SettingsDomain::setValue(const QString& key, const QJsonValue& value) const
{
    QJsonObject domain = read().value_or(QJsonObject{});
    if (value.isUndefined())
        domain.remove(key);
    else
        domain.insert(key, value);
    return write(domain);
}

} // namespace sorvaline
