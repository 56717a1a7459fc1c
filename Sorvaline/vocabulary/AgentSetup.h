#pragma once
// The texts that connect an AI coding agent to the command-line helper's MCP server: a shell command
// for Claude Code and Codex, a JSON snippet for Cursor. They are shown and copied, never run.
#include <QString>

#include <filesystem>
#include <vector>

namespace sorvaline {

struct AgentSetup {
    // The helper executable the texts name.
    std::filesystem::path helperPath;

    enum class Agent { claudeCode, codex, cursor };

    struct Line {
        Agent agent;
        QString text;
        bool operator==(const Line&) const = default;
    };

    // The helper inside an application bundle ("Contents/Helpers/sorvaline").
    static AgentSetup forBundle(const std::filesystem::path& bundleURL);

    static QString title(Agent agent);

    // "<program> mcp add sorvaline -- '<helper>' mcp"
    QString commandLine(const QString& program) const;
    QString cursorJSON() const;
    // Claude Code, Codex, Cursor.
    std::vector<Line> lines() const;

    bool operator==(const AgentSetup&) const = default;
};

// One word for a POSIX shell: the text between single quotes, each single quote written as '\''.
QString shellQuoted(const QString& text);
// A string as a JSON string literal with its quotes, "/" left as it is; "\"\"" when it cannot be encoded.
QString jsonStringLiteral(const QString& text);

} // namespace sorvaline
