/*
 * Turns the helper's path into pasteable text, with the quoting each reader needs: commandLine()
 * passes it through shellQuoted, cursorJSON() through jsonStringLiteral. Both forms take their
 * arguments from the same list, so the shell commands and the snippet start the helper alike.
 * lines() gathers the results.
 */
#include "vocabulary/AgentSetup.h"

#include "model/ProductIdentity.h"
#include "vocabulary/CommandLineTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace sorvaline {

namespace {

const QStringList serverArguments = {QStringLiteral("mcp")};

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

AgentSetup AgentSetup::forBundle(const std::filesystem::path& bundleURL)
{
    return AgentSetup{CommandLineTool{bundleURL}.helperURL()};
}

QString AgentSetup::title(Agent agent)
{
    switch (agent) {
    case Agent::claudeCode: return QStringLiteral("Claude Code");
    case Agent::codex: return QStringLiteral("Codex");
    case Agent::cursor: return QStringLiteral("Cursor");
    }
    return {};
}

QString AgentSetup::commandLine(const QString& program) const
{
    // The "--" keeps the outer program from reading what follows as its own options. The program
    // name and the server arguments go in unquoted, so they must stay plain shell words.
    return program + QStringLiteral(" mcp add ") + ProductIdentity::commandLineToolName + QStringLiteral(" -- ")
        + shellQuoted(pathText(helperPath)) + QLatin1Char(' ') + serverArguments.join(QLatin1Char(' '));
}

QString AgentSetup::cursorJSON() const
{
    QStringList arguments;
    for (const QString& argument : serverArguments)
        arguments.append(jsonStringLiteral(argument));
    // Written out by hand, "command" stays ahead of "args"; a QJsonObject would sort its keys.
    const QStringList lines = {
        QStringLiteral("{"),
        QStringLiteral("  \"mcpServers\": {"),
        QStringLiteral("    ") + jsonStringLiteral(ProductIdentity::commandLineToolName) + QStringLiteral(": {"),
        QStringLiteral("      \"command\": ") + jsonStringLiteral(pathText(helperPath)) + QLatin1Char(','),
        QStringLiteral("      \"args\": [") + arguments.join(QStringLiteral(", ")) + QLatin1Char(']'),
        QStringLiteral("    }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    };
    return lines.join(QLatin1Char('\n'));
}

std::vector<AgentSetup::Line> AgentSetup::lines() const
{
    return {
        {Agent::claudeCode, commandLine(QStringLiteral("claude"))},
        {Agent::codex, commandLine(QStringLiteral("codex"))},
        {Agent::cursor, cursorJSON()},
    };
}

QString shellQuoted(const QString& text)
{
    QString quoted = text;
    // it's becomes 'it'\''s': the quoted run closes, an escaped quote follows, and a new run
    // opens. Empty text still yields '', one empty word.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString jsonStringLiteral(const QString& text)
{
    // An array of one string is the smallest document the encoder writes; its brackets come off.
    const QByteArray encoded = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Even an empty string encodes to four bytes, [""], so anything shorter is no usable result.
    if (encoded.size() < 4 || !encoded.startsWith("[\"") || !encoded.endsWith("\"]"))
        return QStringLiteral("\"\"");
    // For the text a, the five bytes ["a"] lose one at each end and leave "a".
    return QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
}

} // namespace sorvaline
