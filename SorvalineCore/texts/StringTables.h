#pragma once
// The translations of the catalogue found in one folder: one JSON object per language, named
// after the language ("de.json", "pt_BR.json", "zh_Hans.json"), mapping English keys to texts. A
// counted key may map to an object of plural forms instead, by CLDR category ("one", "few",
// "other", ...; "other" is required). English needs a table only for its plural forms. Tables load
// on first use and are then shared by every thread.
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
    // A key's text in one table: a plain text, or plural forms by category.
    struct Entry {
        QString text;
        QHash<QString, QString> forms;
        bool operator==(const Entry&) const = default;
    };
    using Table = QHash<QString, Entry>;

    // An entry with the name of the table that held it.
    struct Found {
        QString language;
        Entry entry;
    };

    // A folder on disk or in the resource system (":/sorvaline"); a missing folder has no tables.
    explicit StringTables(QString folder);

    // The plain translation of key for the first preferred language of locale that has a table;
    // none when the first match is English or no table holds the key as plain text.
    std::optional<QString> translation(const QString& key, const QLocale& locale) const;

    // The entry of key for the first preferred language of locale that has a table. Where that gives
    // none, the English key is what shows, so the English table's plural forms of it, if any.
    std::optional<Found> entry(const QString& key, const QLocale& locale) const;

    const QString& folder() const { return folder_; }

private:
    std::shared_ptr<const Table> table(const QString& language) const;
    std::optional<Found> preferredEntry(const QString& key, const QLocale& locale) const;

    QString folder_;
    QStringList languages_; // the table names present in the folder, read once
    mutable std::mutex mutex_;
    mutable std::map<QString, std::shared_ptr<const Table>> loaded_;
};

} // namespace sorvaline
