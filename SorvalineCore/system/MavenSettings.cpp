#include "system/MavenSettings.h"

#include "files/RegularFile.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace sorvaline::MavenSettings {

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t maxSettingsBytes = 1024 * 1024;

Repository unknown()
{
    return {Repository::Kind::unknown};
}

// An absolute path with nothing a shell or Maven would still expand or strip.
Repository plainFolder(const QString& text)
{
    static const QRegularExpression unexpanded(u"[\"'\\\\$~`]"_s);
    if (!text.startsWith(u'/') || text.contains(unexpanded))
        return unknown();
    return {Repository::Kind::folder, std::filesystem::path(text.toStdString())};
}

// As Maven trims a setting's text (Java's String.trim()): code units up to U+0020 at either end, no other
// whitespace.
QString javaTrimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(start, end - start);
}

} // namespace

Repository fromOptions(const QString& options)
{
    static const QLatin1String property("-Dmaven.repo.local=");
    std::optional<QString> value;
    // The mvn script passes the options unquoted: the shell splits them at its default separators only.
    static const QRegularExpression shellSeparators(u"[ \\t\\n]+"_s);
    for (const QString& word : options.split(shellSeparators, Qt::SkipEmptyParts)) {
        if (word.startsWith(property))
            value = word.mid(property.size());
        else if (word.contains(u"maven.repo.local"_s))
            return unknown(); // quoted or spelt otherwise: not a plain option
    }
    if (!value)
        return {};
    return plainFolder(*value);
}

Repository fromSettings(const QByteArray& document, const std::filesystem::path& home)
{
    QXmlStreamReader reader(document);
    std::optional<QString> value;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // Maven's settings declare no entities; a document that does is not read.
            return unknown();
        case QXmlStreamReader::StartElement:
            ++depth;
            // Maven reads names as written: a prefixed element is another element, which it passes over.
            // Under another top element it still reads on, with a warning; such a file is not trusted here.
            if (depth == 1 && reader.qualifiedName() != "settings"_L1)
                return unknown();
            if (depth == 2 && reader.qualifiedName() == "localRepository"_L1) {
                // Maven refuses a settings file that repeats an element, and then runs no build at all.
                if (value)
                    return unknown();
                value = javaTrimmed(reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return unknown();
    if (!value || value->isEmpty())
        return {};
    QString path = *value;
    path.replace(u"${user.home}"_s, QString::fromStdString(home.native()));
    return plainFolder(path);
}

Repository of(const std::optional<QString>& options, const std::filesystem::path& home)
{
    if (options) {
        const Repository fromOption = fromOptions(*options);
        if (fromOption.kind != Repository::Kind::unset)
            return fromOption;
    }
    const auto bytes = readRegularFile(home / ".m2" / "settings.xml", maxSettingsBytes);
    if (!bytes)
        return unknown();
    if (!*bytes)
        return {};
    return fromSettings(**bytes, home);
}

} // namespace sorvaline::MavenSettings
