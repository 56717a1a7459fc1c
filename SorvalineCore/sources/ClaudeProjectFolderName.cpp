/*
 * Maps a project path to a flat folder name by normalizing it and replacing code units one at a
 * time; the temporary-root variant runs the home path through the same mapping to find the prefix
 * it strips.
 */
#include "sources/ClaudeProjectFolderName.h"

namespace sorvaline {

QString claudeProjectCharacter(char16_t unit)
{
    const bool asciiAlphanumeric = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z')
        || (unit >= u'a' && unit <= u'z');
    return asciiAlphanumeric ? QString(QChar(unit)) : QStringLiteral("-");
}

QString claudeProjectFolderName(const QString& path)
{
    const QString composed = path.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (const QChar unit : composed)
        out += claudeProjectCharacter(unit.unicode());
    return out;
}

QString claudeTempProjectName(const QString& folderName, const std::filesystem::path& home)
{
    const QString prefix = claudeProjectFolderName(QString::fromStdString(home.native())) + QLatin1Char('-');
    // A name equal to the prefix stays whole rather than becoming empty. With home "/Users/me",
    // "-Users-me-app" gives "app".
    if (folderName.startsWith(prefix) && folderName.size() > prefix.size())
        return folderName.mid(prefix.size());
    return folderName;
}

} // namespace sorvaline
