/*
 * Runs a command as administrator by wrapping it in one AppleScript line and giving that line to
 * osascript through the shared shell. The command passes through two layers of quoting, shell
 * first and AppleScript second, because osascript undoes the outer layer before a shell sees the
 * inner one. A non-zero exit is read back from the error text, which is how a dismissed password
 * dialog is told apart from a command that failed.
 */
#include "platform/macos/AppleScriptAdminRunner.h"

#include "texts/Copy.h"

#include <QRegularExpression>

namespace sorvaline {

namespace {

QString shellQuoted(const QString& word)
{
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each one closes the quoting, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString appleScriptEscaped(const QString& text)
{
    QString escaped = text;
    // Backslashes must be doubled first; done second, this would also double the ones put before
    // the double quotes and end the string literal early.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return escaped;
}

} // namespace

AppleScriptAdminRunner::AppleScriptAdminRunner(std::shared_ptr<const ShellRunning> shell, QString purpose)
    : shell_(std::move(shell)), purpose_(std::move(purpose))
{
}

QString AppleScriptAdminRunner::script(const QString& program, const QStringList& arguments, const QString& prompt)
{
    QStringList words{shellQuoted(program)};
    for (const auto& argument : arguments)
        words.append(shellQuoted(argument));
    return QStringLiteral("do shell script \"") + appleScriptEscaped(words.join(u' '))
        + QStringLiteral("\" with administrator privileges with prompt \"") + appleScriptEscaped(prompt) + u'"';
}

AdminError AppleScriptAdminRunner::errorFromOutput(std::int32_t status, const QString& standardError)
{
    const QString trimmed = standardError.trimmed();
    // The number has to end the text, hence the trimming. "execution error: User canceled. (-128)"
    // gives the message "User canceled." and the number -128, which means cancelled.
    static const QRegularExpression pattern(QStringLiteral(R"(execution error: (?<message>.*) \((?<number>-?\d+)\)$)"));
    const auto match = pattern.match(trimmed);
    if (match.hasMatch()) {
        bool ok = false;
        const qlonglong number = match.captured(u"number").toLongLong(&ok);
        // A number too large for 64 bits falls through to the whole error text.
        if (ok)
            return number == -128 ? AdminError::cancelled() : AdminError::failed(match.captured(u"message"));
    }
    if (!trimmed.isEmpty())
        return AdminError::failed(trimmed);
    return AdminError::failed(QStringLiteral("osascript exited with status ") + QString::number(status));
}

std::expected<ShellResult, AdminError> AppleScriptAdminRunner::run(const QString& program,
                                                                    const QStringList& arguments) const
{
    const QString prompt = Copy::adminPrompt(purpose_);
    const auto outcome = shell_->run(QStringLiteral("/usr/bin/osascript"),
                                     {QStringLiteral("-e"), script(program, arguments, prompt)});
    if (!outcome)
        return std::unexpected(AdminError::failed(QStringLiteral("osascript could not start")));
    if (outcome->status != 0)
        return std::unexpected(errorFromOutput(outcome->status, outcome->stderr_));
    QString output = outcome->stdout_;
    // A final CR LF is one line break to osascript's caller and stays as it is.
    if (output.endsWith(u'\n') && !output.endsWith(QStringLiteral("\r\n")))
        output.chop(1);
    return ShellResult{0, output, {}};
}

} // namespace sorvaline
