#pragma once
// The translations of the catalogue found in one folder: one JSON object per language, named
// after the language ("de.json", "pt_BR.json", "zh_Hans.json"), mapping English keys to texts.
// English needs no table. Tables load on first use and are then shared by every thread.
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace sorvaline {

class StringTables {
public:
    using Table = QHash<QString, QString>;

    // A folder on disk or in the resource system (":/sorvaline"); a missing folder has no tables.
    explicit StringTables(QString folder);

    // The translation of key for the first preferred language of locale that has a table;
    // none when the first match is English or no table holds the key.
    std::optional<QString> translation(const QString& key, const QLocale& locale) const;

    const QString& folder() const { return folder_; }

private:
    std::shared_ptr<const Table> table(const QString& language) const;

    QString folder_;
    QStringList languages_; // the table names present in the folder, read once
    mutable std::mutex mutex_;
    mutable std::map<QString, std::shared_ptr<const Table>> loaded_;
};

} // namespace sorvaline
