/*
 * Looks up a key's text in the JSON tables of one folder. The constructor records just the table
 * names; table() reads a file when a lookup first needs it and keeps the result under the mutex.
 * Both public lookups go through preferredEntry, which walks the names candidateNames derives from
 * the locale and settles on one language. They then differ in what they accept: translation wants
 * plain text in a language other than English, while entry also takes plural forms and can fall
 * back to the English ones.
 */
#include "texts/StringTables.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcStringTables, "sorvaline.texts")

namespace sorvaline {
namespace {

QString primaryLanguage(const QString& name) { return name.section(u'_', 0, 0); }

// The locale's preferred languages as table names, grouped by language in order of preference;
// each group ends with the shorter forms of its names ("de_Latn_CH" also tries "de_Latn", "de").
QStringList candidateNames(const QLocale& locale)
{
    // A vector keeps the languages in order of first appearance. The preferences de_CH, fr_FR,
    // de_DE become de_CH, de_DE, de, fr_FR, fr, so every German table is tried before a French
    // one.
    std::vector<std::pair<QString, QStringList>> groups;
    for (QString name : locale.uiLanguages()) {
        name.replace(u'-', u'_');
        const QString primary = primaryLanguage(name);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == primary; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {primary, {}});
        if (!group->second.contains(name))
            group->second.append(name);
    }
    QStringList out;
    for (auto& [primary, names] : groups) {
        // The count is taken before shorter forms are appended, so they follow all the full names
        // and are not shortened again themselves.
        const qsizetype full = names.size();
        for (qsizetype i = 0; i < full; ++i) {
            QString shorter = names[i];
            while (shorter.contains(u'_')) {
                shorter.truncate(shorter.lastIndexOf(u'_'));
                if (!names.contains(shorter))
                    names.append(shorter);
            }
        }
        out += names;
    }
    return out;
}

StringTables::Table readTable(const QString& path)
{
    StringTables::Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStringTables) << "String table could not be opened:" << path;
        return table;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcStringTables) << "String table is not a JSON object, English is shown:" << path
                                  << error.errorString();
        return table;
    }
    static const QStringList categories = {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                                           QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("other")};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            table.insert(it.key(), {it.value().toString(), {}});
            continue;
        }
        if (!it.value().isObject())
            continue;
        StringTables::Entry entry;
        const QJsonObject forms = it.value().toObject();
        for (auto form = forms.begin(); form != forms.end(); ++form) {
            if (categories.contains(form.key()) && form.value().isString())
                entry.forms.insert(form.key(), form.value().toString());
        }
        // Callers can rely on this: an entry that has any forms has "other" among them.
        if (entry.forms.contains(QStringLiteral("other")))
            table.insert(it.key(), entry);
        else
            qCWarning(lcStringTables) << "Plural forms without \"other\" are ignored:" << it.key() << "in" << path;
    }
    return table;
}

} // namespace

StringTables::StringTables(QString folder) : folder_(std::move(folder))
{
    const QDir dir(folder_);
    // Chopping 5 characters removes ".json", which leaves the table name that lookups compare
    // with.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable))
        languages_.append(name.chopped(5));
}

std::shared_ptr<const StringTables::Table> StringTables::table(const QString& language) const
{
    // The lock is held through the file read, so threads asking for the same language load it
    // once. A file that fails to read leaves an empty table in the slot, and it is not tried
    // again.
    std::lock_guard lock(mutex_);
    auto& slot = loaded_[language];
    if (!slot)
        slot = std::make_shared<const Table>(readTable(folder_ + u'/' + language + QStringLiteral(".json")));
    return slot;
}

std::optional<StringTables::Found> StringTables::preferredEntry(const QString& key, const QLocale& locale) const
{
    if (languages_.isEmpty())
        return std::nullopt;
    // Like a bundle's preferred localization: the first preferred language with a table wins, and
    // only its regional variants are tried after it; English is the key itself.
    std::optional<QString> matched;
    // The first table found fixes the language, even if it lacks the key. With tables pt_BR and
    // fr, a key missing from pt_BR is looked for in pt at most, not in fr, so a reader does not
    // get texts in mixed languages.
    for (const QString& candidate : candidateNames(locale)) {
        const QString primary = primaryLanguage(candidate);
        if (matched && primary != *matched)
            break;
        if (languages_.contains(candidate)) {
            matched = primary;
            const auto found = table(candidate);
            if (auto it = found->constFind(key); it != found->constEnd())
                return Found{candidate, *it};
        } else if (!matched && primary == u"en") {
            // English is preferred here and has no table, so the key itself is the right text.
            // Going on would show a language the user ranks lower.
            break;
        }
    }
    return std::nullopt;
}

std::optional<QString> StringTables::translation(const QString& key, const QLocale& locale) const
{
    const auto found = preferredEntry(key, locale);
    // Plural forms are refused because choosing one needs a count, which this lookup does not
    // have; entry() returns them instead.
    if (!found || !found->entry.forms.isEmpty() || primaryLanguage(found->language) == u"en")
        return std::nullopt;
    return found->entry.text;
}

std::optional<StringTables::Found> StringTables::entry(const QString& key, const QLocale& locale) const
{
    auto found = preferredEntry(key, locale);
    // An English table holds plural forms only: its plain texts are the keys themselves.
    if (found && primaryLanguage(found->language) == u"en" && found->entry.forms.isEmpty())
        found.reset();
    if (found || !languages_.contains(QStringLiteral("en")))
        return found;
    const auto english = table(QStringLiteral("en"));
    // Reached when the preferred language gave nothing usable, so the result may name "en" for a
    // locale of another language. Plural rules should follow that name, not the locale.
    if (auto it = english->constFind(key); it != english->constEnd() && !it->forms.isEmpty())
        return Found{QStringLiteral("en"), *it};
    return std::nullopt;
}

} // namespace sorvaline
