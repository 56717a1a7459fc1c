/*
 * Reads and writes one JSON object of settings kept in a per-user file. setValue() loads the
 * object, changes one key and hands the result to write(), which finds the real file behind links
 * and replaces it whole. read() answers none for an absent, unreadable or malformed file alike,
 * while setValue() tells these apart and refuses with a message unless the file is absent or holds
 * an object.
 */
#include "platform/SettingsDomain.h"

#include "files/RegularFile.h"
#include "model/ProductIdentity.h"
#include "system/PlatformLayout.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace sorvaline {

namespace {

QString displayed(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

QString notChanged(const std::filesystem::path& file, const QString& reason)
{
    return QStringLiteral("The settings file %1 %2. Nothing was changed.").arg(displayed(file), reason);
}

QString reasonFor(int error)
{
    switch (error) {
    case EINVAL: return QStringLiteral("is not a regular file");
    case EFBIG: return QStringLiteral("is too large to be settings");
    default:
        return QStringLiteral("could not be read (%1)")
            .arg(QString::fromStdString(std::error_code(error, std::generic_category()).message()));
    }
}

// The path the new file is renamed to: a link is followed (settings may be kept with other dotfiles),
// but only a regular file, or nothing, is ever replaced.
std::expected<std::filesystem::path, int> replaceablePath(std::filesystem::path path)
{
    // Bounded to 40 steps, so two links that point at each other end in ELOOP instead of looping
    // forever.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        // lstat looks at the link itself, where stat would skip to its target. ENOENT is a good
        // result: the file, or the target of a dangling link, is yet to be created.
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? std::expected<std::filesystem::path, int>(path) : std::unexpected(errno);
        if (S_ISREG(st.st_mode))
            return path;
        if (!S_ISLNK(st.st_mode))
            return std::unexpected(EINVAL);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec)
            return std::unexpected(ec.value());
        // A relative target counts from the link's own folder: /h/s.json pointing to d/s.json
        // becomes /h/d/s.json.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::unexpected(ELOOP);
}

} // namespace

std::filesystem::path SettingsDomain::fileIn(const std::filesystem::path& settingsFolder)
{
    // Appended as text, because replace_extension() would cut an identifier a.b.c to a.b.json.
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
    // Only the folder of file_ is created; if a link leads into a folder that does not exist,
    // opening the new file fails.
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec)
        return std::unexpected(QString::fromStdString(ec.message()));
    const auto target = replaceablePath(file_);
    if (!target)
        return std::unexpected(notChanged(file_, reasonFor(target.error())));
    QSaveFile f(QString::fromStdString(target->string()));
    if (!f.open(QIODevice::WriteOnly))
        return std::unexpected(f.errorString());
    // The result of write() needs no test here: QSaveFile remembers a write error and commit()
    // then fails, leaving the old file in place.
    f.write(QJsonDocument(domain).toJson(QJsonDocument::Indented));
    if (!f.commit())
        return std::unexpected(f.errorString());
    return {};
}

std::expected<void, QString> SettingsDomain::setValue(const QString& key, const QJsonValue& value) const
{
    // A file that is there but does not read as settings is kept as it is: the one key written over it
    // would drop every other value.
    const auto bytes = readRegularFile(file_, maxFileBytes);
    if (!bytes)
        return std::unexpected(notChanged(file_, reasonFor(bytes.error().error)));
    QJsonObject domain;
    // No file yet means starting from an empty object.
    if (*bytes) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(**bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::unexpected(notChanged(file_, QStringLiteral("does not hold settings")));
        domain = doc.object();
    }
    // Undefined is the request to remove the key; a JSON null is stored as a value.
    if (value.isUndefined())
        domain.remove(key);
    else
        domain.insert(key, value);
    return write(domain);
}

} // namespace sorvaline
